/*
 * Tracks held modifiers from key events and puts server times on a continuous line. A table names
 * the modifier behind each keycode, and one bit per keycode records whether it is down; flags()
 * combines the two on demand. The timeline separately remembers the last time it was given, so
 * events must be passed to it in order.
 */
#include "platform/input/held_modifier_keys.h"

#include <X11/keysym.h>

namespace orbly::platform {

std::optional<ModifierKey> modifierKeyForKeysym(xcb_keysym_t keysym) {
    switch (keysym) {
    case XK_Shift_L:
        return ModifierKey::leftShift;
    case XK_Shift_R:
        return ModifierKey::rightShift;
    case XK_Control_L:
        return ModifierKey::leftControl;
    case XK_Control_R:
        return ModifierKey::rightControl;
    case XK_Alt_L:
    case XK_Meta_L:
        return ModifierKey::leftOption;
    case XK_Alt_R:
    case XK_Meta_R:
    case XK_ISO_Level3_Shift:
        return ModifierKey::rightOption;
    case XK_Super_L:
        return ModifierKey::leftCommand;
    case XK_Super_R:
        return ModifierKey::rightCommand;
    default:
        return std::nullopt;
    }
}

void HeldModifierKeys::setKeycodes(const std::array<std::optional<ModifierKey>, 256>& keys) {
    keys_ = keys;
    for (std::size_t keycode = 0; keycode < keys_.size(); ++keycode) {
        // A keycode that stops being a modifier must lose its bit here, because release() ignores
        // keycodes without a key and the bit would linger.
        if (!keys_[keycode]) {
            held_[keycode] = false;
        }
    }
}

bool HeldModifierKeys::press(xcb_keycode_t keycode) {
    if (!keys_[keycode] || held_[keycode]) {
        return false;
    }
    held_[keycode] = true;
    return true;
}

bool HeldModifierKeys::release(xcb_keycode_t keycode) {
    // A release with no recorded press, such as one after releaseAll(), reports no change.
    if (!keys_[keycode] || !held_[keycode]) {
        return false;
    }
    held_[keycode] = false;
    return true;
}

ModifierFlags HeldModifierKeys::flags() const {
    ModifierFlags flags;
    if (held_.none()) {
        return flags;
    }
    for (std::size_t keycode = 0; keycode < keys_.size(); ++keycode) {
        // Bits are kept per keycode, so with both Shift keys down, letting go of one still leaves
        // the shift flag set.
        if (!held_[keycode] || !keys_[keycode]) {
            continue;
        }
        switch (*keys_[keycode]) {
        case ModifierKey::leftShift:
        case ModifierKey::rightShift:
            flags = flags | ModifierFlags::shift;
            break;
        case ModifierKey::leftControl:
        case ModifierKey::rightControl:
            flags = flags | ModifierFlags::control;
            break;
        case ModifierKey::leftOption:
            // Option sets a general flag plus one for its side, so both sides can show at once;
            // the other modifiers merge left and right.
            flags = flags | ModifierFlags::option | ModifierFlags::leftOption;
            break;
        case ModifierKey::rightOption:
            flags = flags | ModifierFlags::option | ModifierFlags::rightOption;
            break;
        case ModifierKey::leftCommand:
        case ModifierKey::rightCommand:
            flags = flags | ModifierFlags::command;
            break;
        }
    }
    return flags;
}

double ServerTimeline::seconds(std::uint32_t milliseconds) {
    // A step back by more than half the range is the counter wrapping, not an old event.
    if (last_ && milliseconds < *last_ && *last_ - milliseconds > 0x80000000u) {
        // After 4294967290, a time of 10 is a step back of 4294967280, so a wrap is counted and
        // the result is 4294967.306 seconds. A step from 5000 to 4990 counts none and gives 4.99.
        ++wraps_;
    }
    last_ = milliseconds;
    return static_cast<double>((wraps_ << 32) + milliseconds) / 1000.0;
}

}  // namespace orbly::platform
