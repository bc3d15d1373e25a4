/*
 * Gives touchpad steps the phases began, changed and ended; a single-shot timer, restarted by each
 * step, closes the gesture after a pause, and so does a step from another device.
 */
#include "platform/input/smooth_scroll_phases.h"

namespace orbly::platform {

SmoothScrollPhases::SmoothScrollPhases(std::function<void(const ScrollEvent&)> deliver, QObject* parent)
    : QObject(parent), deliver_(std::move(deliver)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kIdleGapMs);
    connect(&timer_, &QTimer::timeout, this, &SmoothScrollPhases::idleGapPassed);
}

void SmoothScrollPhases::step(std::uint16_t device, ScrollEvent event) {
    if (device_ && *device_ != device) {
        end();
    }
    event.phase = device_ ? ScrollPhase::changed : ScrollPhase::began;
    device_ = device;
    last_ = event;
    timer_.start();
    deliver_(event);
}

void SmoothScrollPhases::idleGapPassed() {
    timer_.stop();
    if (device_) {
        end();
    }
}

// Drops the gesture without delivering an ended event.
void SmoothScrollPhases::cancel() {
    timer_.stop();
    device_.reset();
}

void SmoothScrollPhases::end() {
    ScrollEvent ended = last_;
    ended.phase = ScrollPhase::ended;
    ended.scrollingDeltaX = 0;
    ended.scrollingDeltaY = 0;
    // Cleared before delivery, so a callback that calls back in finds no open gesture.
    device_.reset();
    deliver_(ended);
}

}  // namespace orbly::platform
