#pragma once

#include "app/shell/key_tap_lease.h"
#include "kit/notch/hot_key_map.h"
#include "platform/input/key_event_tap.h"

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <vector>

namespace orbly {

// Reports a double tap of the Control key alone, wherever the keyboard focus is: two
// taps within 0.35 s, each held at most 0.3 s, with no other key or modifier between.
// Main thread only.
class DoubleControlMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr double tapInterval = 0.35;
    static constexpr double maximumHold = 0.3;

    // Without a tap the monitor can never be switched on.
    explicit DoubleControlMonitor(platform::KeyEventTap* tap, QObject* parent = nullptr);

    // Called on each double tap.
    std::function<void()> onDoubleTap = [] {};

    // Watches the keyboard or stops; asking for the current state changes nothing.
    void setEnabled(bool enabled);
    bool isEnabled() const { return !connections_.empty(); }
    const DoubleTapDetector& detector() const { return detector_; }

    // One keyboard event: a key press, or a modifier change with the flags after it.
    void handle(bool keyPress, bool controlDown, bool otherModifiers, double timestamp);

private:
    KeyTapLease lease_;
    std::vector<QMetaObject::Connection> connections_;
    DoubleTapDetector detector_{tapInterval, maximumHold};
};

}  // namespace orbly
