#pragma once

#include "platform/input/key_event_tap.h"

#include <QPointer>

#include <expected>

namespace orbly {

// One user's hold on the desktop's key tap, which several watchers share (the
// double-Control monitor, the dictation key): the tap starts for the first holder and
// stops after the last one lets go. Main thread only.
class KeyTapLease {
public:
    explicit KeyTapLease(platform::KeyEventTap* tap);
    ~KeyTapLease();
    KeyTapLease(const KeyTapLease&) = delete;
    KeyTapLease& operator=(const KeyTapLease&) = delete;

    // Starts the tap unless it runs for another holder; holding twice changes nothing.
    std::expected<void, platform::InputError> acquire();
    void release();
    bool held() const { return held_; }
    platform::KeyEventTap* tap() const { return tap_; }

private:
    QPointer<platform::KeyEventTap> tap_;
    bool held_ = false;
};

}  // namespace orbly
