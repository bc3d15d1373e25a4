#pragma once

#include <optional>

namespace orbly {

// The dates at which a countdown's text changes: each whole second of its last minute,
// each whole minute before, and the first date at or after its end as the last one.
// Dates are seconds since the reference date 2001-01-01 00:00:00 UTC.
struct CountdownSchedule {
    double endsAt = 0;

    // Yields the start date, then every date the countdown text changes.
    class Iterator {
    public:
        Iterator(double start, double endsAt) : held_(start), endsAt_(endsAt) {}
        std::optional<double> next();

    private:
        std::optional<double> held_;
        double endsAt_;
    };

    Iterator entries(double start) const { return Iterator(start, endsAt); }
    // The entry that follows `date`, or none once the countdown has ended.
    std::optional<double> nextDate(double date) const;
};

// How often a time-driven view redraws: at a countdown's steps or at each minute.
struct ClockCadence {
    enum class Kind { countdown, everyMinute };
    Kind kind = Kind::everyMinute;
    double endsAt = 0;  // for a countdown

    static ClockCadence countdown(double endsAt) { return {Kind::countdown, endsAt}; }
    static ClockCadence everyMinute() { return {Kind::everyMinute, 0}; }
    // The next redraw after `date`, or none when nothing will change any more.
    std::optional<double> nextDate(double date) const;
    bool operator==(const ClockCadence&) const = default;
};

}  // namespace orbly
