#pragma once

#include "platform/input/x11_connection.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace orbly::platform {

// The current keyboard layout, as the shortcut recorders read a pressed key. Main thread.
class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;
    // The stored key code of the key with this X keycode (a key event's native scan
    // code) in the layout as it is now: hotKeyCodeOfX11Key of its unshifted keysym.
    // Nothing for a key no shortcut may use or when the layout cannot be read.
    virtual std::optional<std::uint16_t> hotKeyCode(std::uint32_t keycode) = 0;
};

// The layout of the X server, read for each key (layouts change while the app runs).
class X11KeyboardLayout final : public KeyboardLayout {
public:
    // An empty name means $DISPLAY.
    explicit X11KeyboardLayout(QByteArray displayName = {});
    ~X11KeyboardLayout() override;
    std::optional<std::uint16_t> hotKeyCode(std::uint32_t keycode) override;

private:
    QByteArray displayName_;
    std::unique_ptr<X11Connection> connection_;
};

// For tests: the unshifted keysym of each keycode set by hand (a keycode not listed has
// none), read through the same conversion.
class FakeKeyboardLayout final : public KeyboardLayout {
public:
    std::optional<std::uint16_t> hotKeyCode(std::uint32_t keycode) override;

    std::map<std::uint32_t, std::uint32_t> unshiftedKeysyms;
    // A US layout: every shortcut key's US keysym on its own place.
    static std::map<std::uint32_t, std::uint32_t> usLayout();
};

}  // namespace orbly::platform
