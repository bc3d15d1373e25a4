#pragma once

#include "kit/reminders/reminder_item.h"
#include "kit/timers/calendar.h"

#include <QLocale>
#include <QString>

#include <vector>

namespace orbly {

// Which reminders are due today, in which order, and the due text of a row.
namespace ReminderAgenda {

// The open reminders due before tomorrow (overdue ones included), earliest first.
std::vector<ReminderItem> split(const std::vector<ReminderItem>& items, double now, const Calendar& calendar);
// Whether a comes before b: by due date (undated last), equal dates by title in the
// user's locale, ignoring case.
bool order(const ReminderItem& a, const ReminderItem& b);
// "16:00", "Tomorrow 09:00", "Sat 09:00", "17 Jun 09:00" or "Overdue · 09:00", in the
// calendar's time zone and the locale's formats.
QString dueText(double due, double now, const Calendar& calendar, const QLocale& locale, bool showOverdue);

}  // namespace ReminderAgenda

}  // namespace orbly
