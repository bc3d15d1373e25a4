#pragma once

#include "kit/dictation/dictation_trigger_key.h"

#include <cstdint>
#include <optional>

namespace orbly {

// Turns the modifier flags of keyboard events into the start and end of a hold of the
// dictation trigger key (Fn or right Option held alone). Another modifier joining, or an
// ordinary key typed during the hold, aborts it: the hold then ends without a release.
struct ModifierHoldDetector {
    enum class Event { pressed, released, abort };

    // Bits of a key event's modifier flags (the layout the stored flags use).
    struct Flag {
        static constexpr std::uint64_t shift = 0x20000;
        static constexpr std::uint64_t control = 0x40000;
        static constexpr std::uint64_t option = 0x80000;  // either side
        static constexpr std::uint64_t command = 0x100000;
        static constexpr std::uint64_t function = 0x800000;
        static constexpr std::uint64_t rightOptionDevice = 0x40;
        static constexpr std::uint64_t leftOptionDevice = 0x20;
        static constexpr std::uint64_t anyModifier = 0x9e0000;
        // Virtual key codes of the keys themselves.
        static constexpr std::uint16_t fnKeyCode = 63;
        static constexpr std::uint16_t rightOptionKeyCode = 61;
    };

    DictationTriggerKey key = DictationTriggerKey::shortcut;
    bool isDown = false;
    bool aborted = false;

    // For every modifier change, with the flags after it.
    std::optional<Event> handle(std::uint64_t flags);
    // For every press of an ordinary key.
    std::optional<Event> abortHold();
    // With the live flags, when changes may have been missed.
    std::optional<Event> checkRelease(std::uint64_t flags);
    void reset();

    bool operator==(const ModifierHoldDetector&) const = default;

private:
    std::optional<Event> release();
    std::optional<Event> abortOnce();
};

}  // namespace orbly
