#pragma once

#include <QString>

#include <optional>

namespace orbly {

// The playhead of the current track, extrapolated from its last sample.
struct PlaybackPosition {
    double elapsed = 0;              // at the sample, never negative
    std::optional<double> duration;  // finite and above 0 when present
    bool isPlaying = false;
    double sampledAt = 0;            // on the clock of the `now` passed below

    // A negative or non-finite elapsed time becomes 0; a duration that is not finite
    // and above 0 becomes absent.
    PlaybackPosition(double elapsed, std::optional<double> duration, bool isPlaying, double sampledAt);

    // Elapsed plus, while playing, the time since the sample (a negative or non-finite
    // gap counts as 0), capped at the duration.
    double currentElapsed(double now) const;
    // 0...1; none without a duration.
    std::optional<double> progress(double now) const;
    // Where a skip of `seconds` lands: never below 0 and never in the last half second;
    // a non-finite skip counts as 0.
    double skipTarget(double seconds, double now) const;
    // The time at a fraction of the track; none without a duration or for a
    // non-finite fraction.
    std::optional<double> time(double fraction) const;

    // "4:05", "1:00:00"; a non-finite or negative time shows 0:00, one beyond the 64-bit
    // range stands at that limit.
    static QString timeText(double seconds);

    bool operator==(const PlaybackPosition&) const = default;

private:
    double uncappedElapsed(double now) const;
};

}  // namespace orbly
