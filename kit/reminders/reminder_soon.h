#pragma once

#include "kit/activities/live_activity.h"
#include "kit/reminders/reminder_item.h"

#include <QString>

#include <optional>
#include <vector>

namespace orbly {

// The window around a reminder's due time in which the notch shows it: from `lead`
// seconds before until `grace` seconds after. Times are seconds since 2001.
struct ReminderSoon {
    double lead = 0;
    double grace = 0;

    // The open reminder whose window holds now, the earliest due first.
    std::optional<ReminderItem> next(const std::vector<ReminderItem>& items, double now) const;
    // That reminder as the `reminder` live activity.
    std::optional<LiveActivity> activity(const std::vector<ReminderItem>& items, double now) const;
    // The open reminders due in (after, through], earliest first.
    std::vector<ReminderItem> newlyDue(const std::vector<ReminderItem>& items, double after, double through) const;
    // The next moment after now at which a window opens, a reminder comes due or a window
    // closes.
    std::optional<double> nextChange(const std::vector<ReminderItem>& items, double now) const;

    bool operator==(const ReminderSoon&) const = default;
};

// The remaining-time texts of the activity views.
namespace ReminderSoonText {

// A focus phase or a running meeting: the countdown to its end; anything else its ear value.
QString remainingText(const LiveActivity& activity, double now);
// The countdown to `due`, or "due" from 30 s before it on.
QString dueCountdownText(double due, double now);

}  // namespace ReminderSoonText

}  // namespace orbly
