#pragma once

#include <QDate>
#include <QTimeZone>

#include <cstdint>
#include <optional>

namespace orbly {

// The Gregorian calendar in one time zone, for the day arithmetic of timers and
// reminders. Times are seconds since 2001-01-01 00:00:00 UTC. Every operation gives
// nothing when the date cannot be formed (a time that is not finite or lies hundreds of
// thousands of years away, a day count that large, an hour outside 0…23).
//
// A wall time that a daylight-saving change skips resolves to the next time that exists
// (the moment the clocks jump); one that occurs twice resolves to its first occurrence.
class Calendar {
public:
    // UTC.
    Calendar();
    explicit Calendar(QTimeZone timeZone);
    // The user's current time zone.
    static Calendar current();

    const QTimeZone& timeZone() const { return timeZone_; }

    struct LocalTime {
        QDate date;
        int hour = 0;
        int minute = 0;
        int second = 0;
        double fraction = 0;  // of the second, 0 ≤ fraction < 1
    };
    std::optional<LocalTime> localTime(double time) const;

    // The instant of a wall time on a day.
    std::optional<double> date(QDate day, int hour, int minute, int second = 0) const;
    // Midnight (or the first moment there is) of the day that holds `time`.
    std::optional<double> startOfDay(double time) const;
    // The same wall time `days` days later (earlier when negative).
    std::optional<double> addingDays(std::int64_t days, double time) const;
    // The given wall time on the day that holds `time`.
    std::optional<double> settingTime(int hour, int minute, int second, double time) const;
    // 1 for Sunday … 7 for Saturday.
    std::optional<int> weekday(double time) const;
    // Whole calendar days from the day of `from` to the day of `to`; negative for earlier.
    std::optional<std::int64_t> daysBetween(double from, double to) const;

    bool operator==(const Calendar& other) const { return timeZone_ == other.timeZone_; }

private:
    QTimeZone timeZone_;
};

}  // namespace orbly
