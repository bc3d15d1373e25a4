/*
 * Turns raw readings of the Caps Lock state into reports of change. The watcher's signal reaches
 * handle, which compares the reading with the last known state and calls onChange only when they
 * differ. The state is read before the signal is connected, and stop undoes both the connection
 * and the watcher.
 */
#include "app/activities/keyboard_caps_lock_monitor.h"

#include "kit/foundation/log_categories.h"

#include <QLoggingCategory>

namespace orbly {

KeyboardCapsLockMonitor::KeyboardCapsLockMonitor(std::unique_ptr<platform::CapsLockWatcher> watcher)
    : watcher_(std::move(watcher)) {}

KeyboardCapsLockMonitor::~KeyboardCapsLockMonitor() {
    stop();
}

void KeyboardCapsLockMonitor::start() {
    if (running_) {
        return;
    }
    running_ = true;
    const auto started = watcher_->start();
    if (!started) {
        // No keyboard to watch: the source shows nothing.
        qCWarning(lcActivities) << "Caps Lock is not watched:" << started.error().description();
        // running_ stays true after a failed start, so a further start does nothing until stop has
        // been called.
        return;
    }
    static bool xwaylandNoted = false;
    if (!xwaylandNoted && qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) {
        xwaylandNoted = true;
        qCInfo(lcActivities) << "Under XWayland, Caps Lock changes are seen only while an X11 window has the focus";
    }
    state_ = watcher_->isOn();
    connection_ = QObject::connect(watcher_.get(), &platform::CapsLockWatcher::changed,
                                   [this](bool on) { handle(on); });
}

void KeyboardCapsLockMonitor::stop() {
    if (!running_) {
        return;
    }
    running_ = false;
    QObject::disconnect(connection_);
    watcher_->stop();
}

void KeyboardCapsLockMonitor::handle(bool on) {
    if (on != state_) {
        state_ = on;
        onChange(on);
    }
}

}  // namespace orbly
