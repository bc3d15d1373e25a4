#pragma once

#include <QObject>

namespace orbly {

// The reminders the calendar tab lists above its events. The calendar service holds one
// and refreshes it first in each of its refreshes; until the reminders feature fills the
// slot there is none, and the tab shows no reminders and no quick-add field.
class CalendarReminders : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void refresh() = 0;
    // Reminders are due today.
    virtual bool hasDueToday() const = 0;

Q_SIGNALS:
    void dueTodayChanged();
};

}  // namespace orbly
