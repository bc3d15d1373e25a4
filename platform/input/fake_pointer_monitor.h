#pragma once

#include "platform/input/pointer_monitor.h"

#include <optional>

namespace orbly::platform {

// A pointer monitor that tests drive: every event is sent by hand.
class FakePointerMonitor final : public PointerMonitor {
    Q_OBJECT
public:
    explicit FakePointerMonitor(QObject* parent = nullptr);

    std::expected<void, InputError> start() override;
    void stop() override;
    bool isRunning() const override { return running_; }
    Point mouseLocation() const override { return location_; }
    std::uint32_t pressedMouseButtons() const override { return buttons_; }
    std::uint32_t leftPressTime() const override { return leftPressTime_; }

    // The next start fails with this error (once).
    void failNextStart(InputError error) { startFailure_ = std::move(error); }

    // Moves the pointer without an event, as a move the monitor missed would.
    void setMouseLocation(Point location) { location_ = location; }
    void setPressedMouseButtons(std::uint32_t buttons) { buttons_ = buttons; }
    // The server time the next leftMouseDown carries (0: none, as a backend without times).
    void setNextPressTime(std::uint32_t time) { nextPressTime_ = time; }

    // Sends an event when running: the location becomes the event's, and the left button
    // goes down and up with leftMouseDown and leftMouseUp.
    void sendPointerEvent(PointerEventType type, Point location);
    void sendScroll(const ScrollEvent& event);

private:
    bool running_ = false;
    Point location_;
    std::uint32_t buttons_ = 0;
    std::uint32_t leftPressTime_ = 0;
    std::uint32_t nextPressTime_ = 0;
    std::optional<InputError> startFailure_;
};

}  // namespace orbly::platform
