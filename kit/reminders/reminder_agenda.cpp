#include "kit/reminders/reminder_agenda.h"

#include "kit/foundation/l10n.h"

#include <QCollator>

#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <string>

namespace orbly::ReminderAgenda {

namespace {

bool orderWith(const QCollator& collator, const ReminderItem& a, const ReminderItem& b) {
    const bool sameDue = (!a.due && !b.due) || (a.due && b.due && *a.due == *b.due);
    if (sameDue) {
        return collator.compare(a.title, b.title) < 0;
    }
    constexpr double distantFuture = std::numeric_limits<double>::infinity();
    return a.due.value_or(distantFuture) < b.due.value_or(distantFuture);
}

QCollator titleCollator() {
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// Qt has no formats built from a skeleton ("jmm", "EEE", "MMMd"); ICU's pattern
// generator picks the locale's own form of each. Patterns are kept per thread.
icu::UnicodeString patternFor(const icu::Locale& locale, const char* skeleton) {
    thread_local std::map<std::string, icu::UnicodeString> cache;
    const std::string cacheKey = std::string(locale.getName()) + '|' + skeleton;
    if (const auto it = cache.find(cacheKey); it != cache.end()) {
        return it->second;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    icu::UnicodeString pattern;
    if (U_SUCCESS(status) && generator) {
        pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    }
    if (U_FAILURE(status) || pattern.isEmpty()) {
        pattern = icu::UnicodeString(skeleton);
    }
    cache.emplace(cacheKey, pattern);
    return pattern;
}

// The wall time of `time` in the calendar's zone, formatted from the skeleton. ICU
// formats the wall time in GMT, so zones Qt knows and ICU does not give the same text.
QString formatted(double time, const Calendar& calendar, const QLocale& qtLocale, const char* skeleton) {
    const auto local = calendar.localTime(time);
    if (!local) {
        return {};
    }
    const double wallSeconds = static_cast<double>(local->date.toJulianDay() - 2440588) * 86400.0 +
                               local->hour * 3600.0 + local->minute * 60.0 + local->second;
    const icu::Locale locale(qtLocale.name().toLatin1().constData());
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(patternFor(locale, skeleton), locale, status);
    if (U_FAILURE(status)) {
        return {};
    }
    auto* gregorian = new icu::GregorianCalendar(icu::TimeZone::getGMT()->clone(), locale, status);
    if (U_FAILURE(status)) {
        delete gregorian;
        return {};
    }
    format.adoptCalendar(gregorian);
    icu::UnicodeString text;
    format.format(wallSeconds * 1000.0, text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

}  // namespace

std::vector<ReminderItem> split(const std::vector<ReminderItem>& items, double now, const Calendar& calendar) {
    double end = now;
    if (const auto start = calendar.startOfDay(now)) {
        end = calendar.addingDays(1, *start).value_or(now);
    }
    std::vector<ReminderItem> today;
    for (const ReminderItem& item : items) {
        if (!item.isCompleted && item.due && *item.due < end) {
            today.push_back(item);
        }
    }
    const QCollator collator = titleCollator();
    std::stable_sort(today.begin(), today.end(),
                     [&](const ReminderItem& a, const ReminderItem& b) { return orderWith(collator, a, b); });
    return today;
}

bool order(const ReminderItem& a, const ReminderItem& b) {
    return orderWith(titleCollator(), a, b);
}

QString dueText(double due, double now, const Calendar& calendar, const QLocale& locale, bool showOverdue) {
    const QString time = formatted(due, calendar, locale, "jmm");
    const std::int64_t days = calendar.daysBetween(now, due).value_or(0);
    auto overdue = [&] { return L10n::format(QStringLiteral("Overdue \u00b7 %@"), {time}); };
    if (days == 1) {
        return L10n::format(QStringLiteral("Tomorrow %@"), {time});
    }
    if (days >= 2 && days <= 6) {
        return formatted(due, calendar, locale, "EEE") + u' ' + time;
    }
    if (days >= 7) {
        return formatted(due, calendar, locale, "MMMd") + u' ' + time;
    }
    if (days < 0) {
        return showOverdue ? overdue() : time;
    }
    return due < now && showOverdue ? overdue() : time;
}

}  // namespace orbly::ReminderAgenda
