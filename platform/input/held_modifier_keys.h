#pragma once

#include "platform/input/key_event_tap.h"

#include <xcb/xcb.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>

namespace orbly::platform {

enum class ModifierKey { leftShift, rightShift, leftControl, rightControl, leftOption, rightOption, leftCommand, rightCommand };

// The modifier key a keysym stands for: Shift, Control, Alt or Meta (Option), Super
// (Command); the right Alt of layouts with AltGr (ISO_Level3_Shift) is the right Option.
std::optional<ModifierKey> modifierKeyForKeysym(xcb_keysym_t keysym);

// Which modifier keys are down, from the presses and releases of their keycodes.
class HeldModifierKeys {
public:
    // What each keycode is. A key held under the old mapping stays held while it is still a
    // modifier: the mapping can change between its recorded press and its release.
    void setKeycodes(const std::array<std::optional<ModifierKey>, 256>& keys);
    void releaseAll() { held_.reset(); }
    std::optional<ModifierKey> keyOf(xcb_keycode_t keycode) const { return keys_[keycode]; }

    // True when the keycode is a modifier whose state this changes (a repeated press of a
    // key already down changes nothing).
    bool press(xcb_keycode_t keycode);
    bool release(xcb_keycode_t keycode);

    ModifierFlags flags() const;

private:
    std::array<std::optional<ModifierKey>, 256> keys_{};
    std::bitset<256> held_;
};

// The server's 32-bit millisecond times as seconds on a line that does not wrap after 49
// days.
class ServerTimeline {
public:
    double seconds(std::uint32_t milliseconds);

private:
    std::uint64_t wraps_ = 0;
    std::optional<std::uint32_t> last_;
};

}  // namespace orbly::platform
