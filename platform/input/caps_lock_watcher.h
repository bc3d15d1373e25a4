#pragma once

#include "platform/input/input_error.h"

#include <QObject>

#include <expected>

namespace orbly::platform {

// The desktop's Caps Lock state (the locked Lock modifier), whichever program has the
// focus. Signals come on the main thread, once per change.
class CapsLockWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~CapsLockWatcher() override;

    // Reads the current state and starts watching; starting a running watcher changes nothing.
    virtual std::expected<void, InputError> start() = 0;
    virtual void stop() = 0;
    // The last state read (false before the first start).
    virtual bool isOn() const = 0;

signals:
    void changed(bool on);
};

// For tests: the state is whatever the test sets; changes are reported while running.
class FakeCapsLockWatcher final : public CapsLockWatcher {
    Q_OBJECT
public:
    using CapsLockWatcher::CapsLockWatcher;
    std::expected<void, InputError> start() override {
        if (failure) {
            return std::unexpected(*failure);
        }
        running = true;
        return {};
    }
    void stop() override { running = false; }
    bool isOn() const override { return on; }
    void set(bool value) {
        if (value != on) {
            on = value;
            if (running) {
                emit changed(on);
            }
        }
    }
    bool on = false;
    bool running = false;
    std::optional<InputError> failure;
};

}  // namespace orbly::platform
