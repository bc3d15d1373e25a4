#pragma once

#include "platform/input/caps_lock_watcher.h"

#include <QByteArray>

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace orbly::platform {

class X11Connection;

// Caps Lock on X11: XKB state notifications on a connection of its own, primed from the
// server's current XKB state. One subscription sees the keyboard whoever has the focus.
class X11CapsLockWatcher final : public CapsLockWatcher {
    Q_OBJECT
public:
    // An empty name means $DISPLAY.
    explicit X11CapsLockWatcher(QByteArray displayName = {}, QObject* parent = nullptr);
    ~X11CapsLockWatcher() override;

    std::expected<void, InputError> start() override;
    void stop() override;
    bool isOn() const override { return on_; }

private:
    void handleEvent(const xcb_generic_event_t& event);

    QByteArray displayName_;
    std::unique_ptr<X11Connection> connection_;
    std::uint8_t xkbFirstEvent_ = 0;
    bool on_ = false;
};

}  // namespace orbly::platform
