/*
 * Simulates a pointer by updating stored location, buttons and press time, then emitting the
 * event. While stopped, sent events change nothing.
 */
#include "platform/input/fake_pointer_monitor.h"

namespace orbly::platform {

FakePointerMonitor::FakePointerMonitor(QObject* parent) : PointerMonitor(parent) {}

std::expected<void, InputError> FakePointerMonitor::start() {
    if (startFailure_) {
        InputError error = std::move(*startFailure_);
        startFailure_.reset();
        return std::unexpected(std::move(error));
    }
    running_ = true;
    return {};
}

void FakePointerMonitor::stop() {
    running_ = false;
}

void FakePointerMonitor::sendPointerEvent(PointerEventType type, Point location) {
    if (!running_) {
        return;
    }
    // State changes before the signal, so a slot asking for the location or buttons gets values
    // that match the event.
    location_ = location;
    if (type == PointerEventType::leftMouseDown) {
        buttons_ |= kLeftMouseButton;
        // The time stays after the button goes up, and later presses reuse it until
        // setNextPressTime() changes it.
        leftPressTime_ = nextPressTime_;
    } else if (type == PointerEventType::leftMouseUp) {
        buttons_ &= ~kLeftMouseButton;
    }
    emit pointerEvent(PointerEvent{type, location});
}

void FakePointerMonitor::sendScroll(const ScrollEvent& event) {
    if (!running_) {
        return;
    }
    location_ = event.location;
    emit scrollEvent(event);
}

}  // namespace orbly::platform
