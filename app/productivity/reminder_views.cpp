/*
 * Turns the reminder service's state into values that QML can show: one model for the quick entry
 * field, one for the rows due today. Neither keeps reminders of its own; texts, colours and due
 * times are worked out on each read from the service, the clock and the contrast setting. The
 * service's signals are passed on as a general changed signal that makes QML read again. No timer
 * runs here, so wording that depends on the time is renewed by such a signal or by redraw.
 */
#include "app/productivity/reminder_views.h"

#include "app/shell/notch_look.h"
#include "app/shell/notch_services.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/l10n.h"
#include "kit/reminders/reminder_agenda.h"

#include <QDateTime>
#include <QVariantMap>

namespace orbly {

namespace {

// Shared by both models, so the field and the rows fade their secondary parts equally.
double secondaryFor(bool increaseContrast) { return increaseContrast ? 0.8 : 0.56; }

}  // namespace

ReminderViewTime ReminderViewTime::system() {
    // The clock and calendar are asked at each call, while the locale is the one in force when
    // this object was made.
    return {[] { return secondsSinceReferenceDate(SystemClock::shared()->now()); }, [] { return Calendar::current(); },
            QLocale::system()};
}

// MARK: the quick field

QuickReminderFieldModel::QuickReminderFieldModel(ReminderService& service, ReminderViewTime time, QObject* parent)
    : QObject(parent), service_(&service), time_(std::move(time)) {
    connect(&service, &ReminderService::accessChanged, this, &QuickReminderFieldModel::changed);
    connect(&service, &ReminderService::statusChanged, this, &QuickReminderFieldModel::changed);
    connect(&service, &ReminderService::addFinished, this, [this](const QString& title, bool added) {
        // The service announces adds from any source, and the title is the one thing in the signal
        // to match them by.
        if (!submitted_ || submitted_->title != title) {
            return;
        }
        // Saved: the field empties, unless the user has typed on meanwhile. Anything else
        // keeps what they typed.
        if (added && text_ == submitted_->text) {
            setText(QString());
        }
        // Cleared after a failure too; otherwise submit would keep refusing the same text and the
        // user could not try again.
        submitted_.reset();
    });
    connect(&NotchLook::shared(), &NotchLook::increaseContrastChanged, this, &QuickReminderFieldModel::changed);
}

std::optional<ParsedReminder> QuickReminderFieldModel::parse(QStringView text, double now, const Calendar& calendar) {
    QuickReminderParser parser(calendar);
    // Nine agrees with the 09:00 that AppReminderService::reminderItem gives date-only tasks;
    // change one and the two disagree.
    parser.defaultHour = 9;
    parser.tonightHour = 20;
    return parser.parse(text, now);
}

QString QuickReminderFieldModel::unavailableText() {
    return L10n::string("Reminders need Evolution Data Server, which isn't running.");
}

void QuickReminderFieldModel::setText(const QString& text) {
    // Stops an unchanged value that QML writes back from setting off another round of signals. A
    // real change emits both, because the due preview depends on the text.
    if (text == text_) {
        return;
    }
    text_ = text;
    Q_EMIT textChanged();
    Q_EMIT changed();
}

QString QuickReminderFieldModel::placeholder() { return L10n::string("Remind me… “Call Sam in 30m”"); }

QString QuickReminderFieldModel::accessibleName() { return L10n::string("New reminder"); }

QString QuickReminderFieldModel::accessibleHint() {
    return L10n::string("Type what and when, like call Sam in 30 minutes, then press Return.");
}

// Empty in two cases: the text gives no reminder, or it gives one without a due time.
std::optional<double> QuickReminderFieldModel::previewDue() const {
    const auto parsed = parse(text_, time_.now(), time_.calendar());
    return parsed ? parsed->due : std::nullopt;
}

QString QuickReminderFieldModel::trailing() const {
    if (!service_) {
        return QString();
    }
    // The order sets the priority: the access note hides a status message, and a status message
    // hides the preview until the service clears it.
    if (service_->access() == ReminderAccess::denied) {
        return QStringLiteral("unavailable");
    }
    if (service_->status()) {
        return QStringLiteral("status");
    }
    return previewDue() ? QStringLiteral("preview") : QString();
}

QString QuickReminderFieldModel::trailingText() const {
    const QString kind = trailing();
    if (kind == QLatin1String("unavailable")) {
        return unavailableText();
    }
    if (kind == QLatin1String("status")) {
        // Both dereferences rest on trailing(), which answers "status" just when the service
        // exists and holds a message.
        return *service_->status();
    }
    if (kind == QLatin1String("preview")) {
        return ReminderAgenda::dueText(*previewDue(), time_.now(), time_.calendar(), time_.locale, true);
    }
    return QString();
}

QString QuickReminderFieldModel::trailingAccessibleName() const {
    // A bare due time needs the word "Due" to make sense when read aloud; the other texts are
    // whole messages already.
    if (trailing() == QLatin1String("preview")) {
        return L10n::format(QStringLiteral("Due %@"), {trailingText()});
    }
    return trailingText();
}

double QuickReminderFieldModel::secondaryOpacity() { return secondaryFor(NotchLook::shared().increaseContrast()); }

void QuickReminderFieldModel::submit() {
    // Read afresh, so a relative time counts from Return and not from the typing: "Call Sam in
    // 30m" previewed at 10:00 as 10:30 becomes 10:35 when sent at 10:05.
    const auto parsed = parse(text_, time_.now(), time_.calendar());
    if (!parsed) {
        return;
    }
    // One add at a time for the field's text: a second Return waits for the first's outcome.
    if (!service_ || (submitted_ && submitted_->text == text_)) {
        return;
    }
    // Recorded before the call because add emits addFinished at once when access is refused; set
    // afterwards, the record would miss that signal and block the text.
    submitted_ = Submitted{text_, parsed->title};
    service_->add(*parsed);
}

// MARK: the rows

ReminderRowsModel::ReminderRowsModel(ReminderService& service, ReminderViewTime time, QObject* parent)
    : QObject(parent), service_(&service), time_(std::move(time)) {
    // The upcoming list is not watched, since the rows are formed from dueToday() alone.
    connect(&service, &ReminderService::dueTodayChanged, this, &ReminderRowsModel::changed);
    connect(&NotchLook::shared(), &NotchLook::increaseContrastChanged, this, &ReminderRowsModel::changed);
}

QColor ReminderRowsModel::circleColor(const ReminderItem& item) {
    if (item.color) {
        // The parts are already between 0 and 1, the range fromRgbF expects.
        return QColor::fromRgbF(static_cast<float>(item.color->red), static_cast<float>(item.color->green),
                                static_cast<float>(item.color->blue));
    }
    QColor secondary(Qt::white);
    secondary.setAlphaF(static_cast<float>(secondaryOpacity()));
    return secondary;
}

QString ReminderRowsModel::accessibleName(const ReminderItem& item, double now) {
    // Not localised.
    return item.isOverdue(now) ? QStringLiteral("Overdue: ") + item.title : item.title;
}

QVariantList ReminderRowsModel::rows() const {
    QVariantList rows;
    if (!service_) {
        return rows;
    }
    // Time and calendar are read once for the whole pass, so all rows are judged against the same
    // moment.
    const double now = time_.now();
    const Calendar calendar = time_.calendar();
    for (const ReminderItem& item : service_->dueToday()) {
        const bool overdue = item.isOverdue(now);
        // A reminder without a due time still gets its row, with an empty dueText.
        rows.append(QVariantMap{
            {QStringLiteral("id"), item.id},
            {QStringLiteral("title"), item.title},
            {QStringLiteral("dueText"),
             item.due ? ReminderAgenda::dueText(*item.due, now, calendar, time_.locale, false) : QString()},
            {QStringLiteral("overdue"), overdue},
            {QStringLiteral("circleColor"), circleColor(item)},
            {QStringLiteral("accessibleName"), accessibleName(item, now)},
            {QStringLiteral("completeName"), L10n::format(QStringLiteral("Complete %@"), {item.title})},
        });
    }
    return rows;
}

double ReminderRowsModel::secondaryOpacity() { return secondaryFor(NotchLook::shared().increaseContrast()); }

QString ReminderRowsModel::completeTip() { return L10n::string("Complete"); }

void ReminderRowsModel::complete(const QString& id) {
    if (!service_) {
        return;
    }
    // The loop runs over a copy of the list, so the item stays valid while the service erases its
    // own. An id that is no longer listed, as after a second click, does nothing.
    for (const ReminderItem& item : service_->dueToday()) {
        if (item.id == id) {
            service_->complete(item);
            return;
        }
    }
}

}  // namespace orbly
