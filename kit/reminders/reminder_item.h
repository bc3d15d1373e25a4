#pragma once

#include "kit/calls/event_color.h"

#include <QString>

#include <optional>

namespace orbly {

// One reminder as the app holds it. `due` is seconds since 2001-01-01 00:00:00 UTC.
struct ReminderItem {
    QString id;  // the calendar store's identifier
    QString title;
    std::optional<double> due;
    bool isCompleted = false;
    std::optional<EventColor> color;  // carried along, never read here

    // Open, dated and due before now.
    bool isOverdue(double now) const { return !isCompleted && due && *due < now; }

    bool operator==(const ReminderItem&) const = default;
};

}  // namespace orbly
