#pragma once

#include "kit/notch/hot_key_spec.h"

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace orbly::platform {

// A stored shortcut key (the desktop-independent key code the settings keep: the key's
// position on an ANSI keyboard) as X11 knows it: the keysym that key gives on a US layout
// and its evdev scan code (X keycode = scan code + 8).
struct X11KeyRow {
    std::uint16_t keyCode = 0;
    std::uint16_t evdevCode = 0;
    xcb_keysym_t keysym = 0;

    bool operator==(const X11KeyRow&) const = default;
};

// Every key a shortcut may use (the keys HotKeySpec names), one row each.
std::span<const X11KeyRow> x11KeyTable();
std::optional<X11KeyRow> x11Key(std::uint16_t keyCode);

// The X keycode a global shortcut on this row grabs: the first key that carries the row's
// US keysym at any level of the current layout (`keycodeOfKeysym`), else the key at the
// row's place (evdev code + 8) when the server has that keycode.
std::optional<xcb_keycode_t> x11GrabKeycode(const X11KeyRow& row,
                                            const std::function<std::optional<xcb_keycode_t>(xcb_keysym_t)>& keycodeOfKeysym,
                                            xcb_keycode_t minKeycode, xcb_keycode_t maxKeycode);

// The stored key code of a pressed key, the reverse of the grab's lookup, so that the key
// recorded is the key a grab then takes on any layout: the row whose keysym is the key's
// unshifted keysym (its first level; an upper-case Latin letter counts as its lower
// case), else the row of its evdev code (X keycode − 8). Nothing for a key no shortcut
// may use.
std::optional<std::uint16_t> hotKeyCodeOfX11Key(xcb_keycode_t keycode, xcb_keysym_t unshiftedKeysym);

// The X modifier masks of this server's modifier mapping.
struct X11ModifierMasks {
    std::uint16_t shift = XCB_MOD_MASK_SHIFT;
    std::uint16_t lock = XCB_MOD_MASK_LOCK;
    std::uint16_t control = XCB_MOD_MASK_CONTROL;
    std::uint16_t alt = XCB_MOD_MASK_1;
    std::uint16_t super = XCB_MOD_MASK_4;
    std::uint16_t numLock = XCB_MOD_MASK_2;
    // Often bound to no modifier at all: 0 then.
    std::uint16_t scrollLock = 0;

    // From the keysyms of each of the eight modifiers (Shift, Lock, Control, Mod1 … Mod5):
    // Alt (or Meta) and Super may sit on any of Mod1 … Mod5, so may NumLock and ScrollLock.
    // What is not found keeps the usual mask (none for ScrollLock).
    static X11ModifierMasks fromModifierKeysyms(const std::array<std::vector<xcb_keysym_t>, 8>& keysyms);

    // ⌃ Control, ⌥ Alt, ⇧ Shift, ⌘ Super; other bits of the stored byte are ignored.
    std::uint16_t fromHotKeyModifiers(HotKeyModifiers modifiers) const;
    // Lock, NumLock and ScrollLock in every combination (the empty one first): a global
    // shortcut must fire whatever lock key is on, and X matches modifiers exactly.
    std::vector<std::uint16_t> lockCombinations() const;
    // The state bits that tell chords apart: the eight modifiers without the lock keys.
    std::uint16_t chordBits() const;

    bool operator==(const X11ModifierMasks&) const = default;
};

}  // namespace orbly::platform
