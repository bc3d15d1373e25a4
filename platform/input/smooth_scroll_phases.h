#pragma once

#include "platform/input/pointer_monitor.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>

namespace orbly::platform {

// Gives touchpad scrolling the gesture phases that X11 does not report.
//
// X11 delivers a two-finger swipe as a bare stream of valuator deltas: nothing says when
// the fingers touched down or lifted. The swipe interpreter counts one gesture from
// `began` to `ended` and reports at most one swipe in between; fed phase-less deltas it
// would clear after each report and fire again for every threshold's worth of one long
// swipe. So a touchpad step after a pause starts a gesture (`began`), the steps that
// follow continue it (`changed`), and a pause of idleGap with no step ends it (`ended`).
// The gap outlasts the pauses between the steps of one moving swipe (a few ms) and is
// shorter than lifting the fingers and starting the next swipe. Wheels keep phase `none`.
class SmoothScrollPhases : public QObject {
    Q_OBJECT
public:
    static constexpr int kIdleGapMs = 300;

    explicit SmoothScrollPhases(std::function<void(const ScrollEvent&)> deliver, QObject* parent = nullptr);

    // Sends the step with its phase; a step from another device first ends the gesture in
    // progress. Arms the idle gap; the timer runs only while a gesture is in progress.
    void step(std::uint16_t device, ScrollEvent event);
    // The idle gap passed: ends the gesture in progress (the timer calls this).
    void idleGapPassed();
    // Forgets a gesture in progress without reporting it.
    void cancel();

    bool inGesture() const { return device_.has_value(); }
    bool isTimerArmed() const { return timer_.isActive(); }

private:
    void end();

    std::function<void(const ScrollEvent&)> deliver_;
    QTimer timer_;
    std::optional<std::uint16_t> device_;
    ScrollEvent last_;
};

}  // namespace orbly::platform
