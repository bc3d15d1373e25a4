#pragma once

#include "kit/timers/calendar.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace orbly {

// What a quick reminder line says: a title and, when one was understood, a due time
// (seconds since 2001-01-01 00:00:00 UTC).
struct ParsedReminder {
    QString title;
    std::optional<double> due;

    bool operator==(const ParsedReminder&) const = default;
};

// Reads one typed or dictated line such as "tomorrow at 3pm call mum": relative spans
// ("in 20 min", "in half an hour", "in 3d"), day words ("tonight", "next friday") and
// clock times ("at 9", "5:30pm", "noon"), in English. The words it used leave the
// title; the due time is resolved in the parser's calendar.
struct QuickReminderParser {
    Calendar calendar;
    std::int64_t defaultHour = 9;   // a day named without a time
    std::int64_t tonightHour = 20;  // "tonight" without a time

    explicit QuickReminderParser(Calendar calendar) : calendar(std::move(calendar)) {}

    // Nothing for a text without words or with nothing left for the title.
    std::optional<ParsedReminder> parse(QStringView text, double now) const;
};

}  // namespace orbly
