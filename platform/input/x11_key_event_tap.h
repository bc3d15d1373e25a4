#pragma once

#include "platform/input/held_modifier_keys.h"
#include "platform/input/key_event_tap.h"

#include <QByteArray>

#include <xcb/xcb.h>

#include <memory>

namespace orbly::platform {

class X11Connection;
class X11RecordStream;

// The key tap on X11: key presses and releases from the RECORD extension on a second
// connection, so no key is grabbed and every program keeps its keys. Modifier keys are
// told by their keysyms, re-read when the keyboard mapping changes; what is held at start
// is read from the server. The Fn key never reaches X (its scan code lies beyond X's
// keycodes and most keyboards handle it themselves), so it is reported unavailable.
class X11KeyEventTap final : public KeyEventTap {
    Q_OBJECT
public:
    // An empty name means $DISPLAY.
    explicit X11KeyEventTap(QByteArray displayName = {}, QObject* parent = nullptr);
    ~X11KeyEventTap() override;

    std::expected<void, InputError> start() override;
    void stop() override;
    bool isRunning() const override { return record_ != nullptr; }
    std::optional<InputError> functionKeyUnavailable() const override;
    // The server's keymap read through the modifier keycodes; on a connection of its own
    // while the tap is stopped.
    std::optional<ModifierFlags> currentFlags() override;

private:
    void loadKeycodes();
    void loadHeldKeys();
    void handleRecorded(const xcb_generic_event_t& event);
    void handleEvent(const xcb_generic_event_t& event);

    QByteArray displayName_;
    std::unique_ptr<X11Connection> connection_;
    std::unique_ptr<X11RecordStream> record_;
    HeldModifierKeys held_;
    ServerTimeline timeline_;
};

}  // namespace orbly::platform
