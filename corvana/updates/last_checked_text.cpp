/*
 * Words the time of the last update check for display, with ICU doing the locale's formatting. A
 * missing or invalid date reads as never, and if ICU yields no formatter the ISO form is used.
 */
#include "corvana/updates/last_checked_text.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>

namespace corvana {

QString lastCheckedText(const std::optional<QDateTime>& date, const QByteArray& icuLocale, const QTimeZone& zone) {
    if (!date || !date->isValid()) {
        return QStringLiteral("Last checked: never");
    }
    const icu::Locale locale = icuLocale.isEmpty() ? icu::Locale::getDefault() : icu::Locale(icuLocale.constData());
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, locale));
    if (!format) {
        return QStringLiteral("Last checked: ") + date->toString(Qt::ISODate);
    }
    if (zone.isValid()) {
        const QByteArray id = zone.id();
        // The formatter takes ownership of the zone, so it is not freed here.
        format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id.constData())));
    }
    icu::UnicodeString text;
    format->format(static_cast<UDate>(date->toMSecsSinceEpoch()), text);
    // Both strings are UTF-16; the length is passed because ICU's buffer need not end in a null.
    return QStringLiteral("Last checked: ") +
           QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

}  // namespace corvana
