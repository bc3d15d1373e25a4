/*
 * Feeds a double-tap detector from the key tap's two signals while the monitor is on. A modifier
 * change goes to the detector with Control's state and whether another modifier is down, while a
 * key press clears it. The list of connections is also the on/off state, so it is filled only once
 * the tap is acquired and emptied when the monitor is switched off.
 */
#include "app/shell/double_control_monitor.h"

#include "kit/foundation/log_categories.h"

namespace orbly {

namespace {

using platform::ModifierFlags;

constexpr ModifierFlags otherModifierFlags =
    ModifierFlags::shift | ModifierFlags::option | ModifierFlags::command | ModifierFlags::function;

}  // namespace

DoubleControlMonitor::DoubleControlMonitor(platform::KeyEventTap* tap, QObject* parent)
    : QObject(parent), lease_(tap) {}

void DoubleControlMonitor::setEnabled(bool enabled) {
    if (enabled == isEnabled()) {
        return;
    }
    if (!enabled) {
        for (const auto& connection : connections_) {
            disconnect(connection);
        }
        connections_.clear();
        lease_.release();
        // A first tap made before switching off must not pair with one made after switching on
        // again.
        detector_.reset();
        return;
    }
    platform::KeyEventTap* tap = lease_.tap();
    if (!tap) {
        return;
    }
    // On failure nothing is connected, so isEnabled() stays false and a later setEnabled(true)
    // tries again.
    if (auto started = lease_.acquire(); !started) {
        qCWarning(lcNotch).noquote() << "double Control cannot be watched:" << started.error().description();
        return;
    }
    connections_.push_back(connect(tap, &platform::KeyEventTap::flagsChanged, this,
                                   [this](ModifierFlags flags, double timestamp) {
                                       handle(false, flags.contains(ModifierFlags::control),
                                              flags.intersects(otherModifierFlags), timestamp);
                                   }));
    connections_.push_back(connect(tap, &platform::KeyEventTap::keyDown, this,
                                   [this](ModifierFlags, double timestamp) { handle(true, false, false, timestamp); }));
    // The tap records from here on; a double Control before this line is not seen.
    qCDebug(lcNotch) << "double Control watched";
}

void DoubleControlMonitor::handle(bool keyPress, bool controlDown, bool otherModifiers, double timestamp) {
    if (keyPress) {
        // Typing between two taps cancels the double tap.
        detector_.reset();
        return;
    }
    // The detector is fed even when onDoubleTap is empty; calling an empty std::function would
    // throw.
    if (detector_.handle(controlDown, otherModifiers, timestamp) && onDoubleTap) {
        onDoubleTap();
    }
}

}  // namespace orbly
