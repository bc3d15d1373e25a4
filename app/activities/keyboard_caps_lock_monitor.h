#pragma once

#include "app/activities/activity_monitors.h"
#include "platform/input/caps_lock_watcher.h"

#include <QMetaObject>

#include <memory>

namespace orbly {

// The centre's Caps Lock monitor over the layer's watcher: start primes the state from the
// desktop without a report, then each change is reported once. Main thread only.
class KeyboardCapsLockMonitor final : public CapsLockMonitor {
public:
    explicit KeyboardCapsLockMonitor(std::unique_ptr<platform::CapsLockWatcher> watcher);
    ~KeyboardCapsLockMonitor() override;

    void start() override;
    void stop() override;
    // A reading: reported when it differs from the last known state.
    void handle(bool on);
    bool state() const { return state_; }

private:
    std::unique_ptr<platform::CapsLockWatcher> watcher_;
    QMetaObject::Connection connection_;
    bool running_ = false;
    bool state_ = false;
};

}  // namespace orbly
