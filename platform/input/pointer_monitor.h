#pragma once

#include "kit/notch/rect.h"
#include "kit/notch/swipe_interpreter.h"
#include "platform/input/input_error.h"

#include <QMetaType>
#include <QObject>

#include <cstdint>
#include <expected>

namespace orbly::platform {

// The pointer events the notch follows. Right and middle buttons only show in
// PointerMonitor::pressedMouseButtons.
enum class PointerEventType { leftMouseDown, leftMouseUp, leftMouseDragged, mouseMoved };

struct PointerEvent {
    PointerEventType type = PointerEventType::mouseMoved;
    // Global points (origin bottom-left of the primary display, y up).
    Point location;

    bool operator==(const PointerEvent&) const = default;
};

// One scroll step with the desktop's scroll conventions: positive scrollingDeltaY scrolls
// up (a wheel turned away from the user), positive scrollingDeltaX scrolls left. Precise
// deltas (touchpads) are points; the others are lines, one per wheel notch.
// isDirectionInvertedFromDevice is set when the user's "natural scrolling" turned the
// device's directions round. Wheels have phase `none`; touchpad gestures run from
// `began` through `changed` to `ended`. X11 knows no momentum phase.
struct ScrollEvent {
    ScrollPhase phase = ScrollPhase::none;
    double scrollingDeltaX = 0;
    double scrollingDeltaY = 0;
    bool hasPreciseScrollingDeltas = false;
    bool isDirectionInvertedFromDevice = false;
    Point location;

    bool operator==(const ScrollEvent&) const = default;
};

// Bits of PointerMonitor::pressedMouseButtons.
inline constexpr std::uint32_t kLeftMouseButton = 1u << 0;
inline constexpr std::uint32_t kRightMouseButton = 1u << 1;
inline constexpr std::uint32_t kMiddleMouseButton = 1u << 2;

// Pointer position, left-button and scroll events from anywhere on the desktop, without
// taking them from anyone. Events over the app's own windows are included, so this one
// monitor stands for both a global and a local event monitor; whether the notch takes a
// scroll is the caller's decision. Signals come on the main thread.
class PointerMonitor : public QObject {
    Q_OBJECT
public:
    explicit PointerMonitor(QObject* parent = nullptr);
    ~PointerMonitor() override;

    // Starts listening; starting a running monitor changes nothing.
    virtual std::expected<void, InputError> start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

    // The pointer position in global points as of the latest event handled (the server
    // reports every move, so this is current up to the events still on their way). Cheap.
    virtual Point mouseLocation() const = 0;
    // The buttons held down now: kLeftMouseButton, kRightMouseButton, kMiddleMouseButton.
    virtual std::uint32_t pressedMouseButtons() const = 0;
    // The display server's time (milliseconds, wrapping) of the latest left-button press
    // handled; 0 where the backend does not know it.
    virtual std::uint32_t leftPressTime() const { return 0; }

signals:
    void pointerEvent(const orbly::platform::PointerEvent& event);
    void scrollEvent(const orbly::platform::ScrollEvent& event);
};

}  // namespace orbly::platform

Q_DECLARE_METATYPE(orbly::platform::PointerEvent)
Q_DECLARE_METATYPE(orbly::platform::ScrollEvent)
