#include "platform/input/keyboard_layout.h"

#include "platform/input/x11_key_table.h"

#include <xcb/xcb_keysyms.h>

#include <utility>

namespace orbly::platform {

X11KeyboardLayout::X11KeyboardLayout(QByteArray displayName) : displayName_(std::move(displayName)) {}
X11KeyboardLayout::~X11KeyboardLayout() = default;

std::optional<std::uint16_t> X11KeyboardLayout::hotKeyCode(std::uint32_t keycode) {
    if (keycode == 0 || keycode > 255) {
        return std::nullopt;
    }
    if (!connection_ || connection_->hasError()) {
        auto opened = X11Connection::open(displayName_);
        if (!opened) {
            return std::nullopt;
        }
        connection_ = std::move(*opened);
    }
    // A fresh table each time: the user may have switched layouts since the last key.
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_->get());
    if (!symbols) {
        return std::nullopt;
    }
    const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(symbols, static_cast<xcb_keycode_t>(keycode), 0);
    xcb_key_symbols_free(symbols);
    return hotKeyCodeOfX11Key(static_cast<xcb_keycode_t>(keycode), keysym);
}

std::optional<std::uint16_t> FakeKeyboardLayout::hotKeyCode(std::uint32_t keycode) {
    if (keycode == 0 || keycode > 255) {
        return std::nullopt;
    }
    const auto found = unshiftedKeysyms.find(keycode);
    return hotKeyCodeOfX11Key(static_cast<xcb_keycode_t>(keycode), found == unshiftedKeysyms.end() ? 0 : found->second);
}

std::map<std::uint32_t, std::uint32_t> FakeKeyboardLayout::usLayout() {
    std::map<std::uint32_t, std::uint32_t> layout;
    for (const X11KeyRow& row : x11KeyTable()) {
        layout[row.evdevCode + 8u] = row.keysym;
    }
    return layout;
}

}  // namespace orbly::platform
