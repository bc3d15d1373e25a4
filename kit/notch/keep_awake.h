#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace orbly {

// How long the computer is asked to stay awake.
enum class KeepAwakeDuration { indefinitely, oneHour };

inline constexpr std::array<KeepAwakeDuration, 2> allKeepAwakeDurations{KeepAwakeDuration::indefinitely,
                                                                        KeepAwakeDuration::oneHour};

QString toString(KeepAwakeDuration duration);
// Exact raw value only.
std::optional<KeepAwakeDuration> keepAwakeDurationFromString(QStringView rawValue);
QString title(KeepAwakeDuration duration);
// 3600 for an hour; nothing for indefinitely.
std::optional<double> seconds(KeepAwakeDuration duration);
// When a keep-awake started at `start` runs out; nothing for indefinitely. Times are
// wall-clock seconds since a fixed reference.
std::optional<double> endDate(KeepAwakeDuration duration, double start);

// What the keep-awake service publishes.
struct KeepAwakeState {
    bool isOn = false;
    // Absent for an indefinite keep-awake and while off.
    std::optional<double> endsAt;

    // A new start replaces any earlier end.
    void start(KeepAwakeDuration duration, double startTime);
    void stop();
    // On, with an end, and now at or after it.
    bool hasExpired(double now) const;

    bool operator==(const KeepAwakeState&) const = default;
};

}  // namespace orbly
