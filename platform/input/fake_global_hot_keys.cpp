/*
 * Simulates a hot key registry in memory. Registration passes through three refusals before a
 * chord is stored, and a press or release looks the chord up again to find the id to emit. All
 * chord comparisons share one masked test, so registering and pressing agree on what counts as the
 * same chord.
 */
#include "platform/input/fake_global_hot_keys.h"

#include <algorithm>

namespace orbly::platform {
namespace {

constexpr std::uint8_t kKnownModifiers = 0x0f;
// X's BadAccess, as the X11 backend reports a chord held elsewhere.
constexpr int kX11BadAccess = 10;

}  // namespace

FakeGlobalHotKeys::FakeGlobalHotKeys(QObject* parent) : GlobalHotKeys(parent) {}

// Bits above the low four are ignored: modifiers 0x12 and 0x02 both mask to 0x02 and match.
bool FakeGlobalHotKeys::sameChord(const HotKeySpec& a, const HotKeySpec& b) {
    return a.keyCode == b.keyCode && (a.modifiers.rawValue & kKnownModifiers) == (b.modifiers.rawValue & kKnownModifiers);
}

std::expected<void, InputError> FakeGlobalHotKeys::registerHotKey(std::uint32_t id, const HotKeySpec& spec) {
    ++registerCalls_;
    // The id's old chord goes first, so registering the same chord again under its own id is no
    // duplicate. A refusal below therefore leaves the id with no chord.
    unregisterHotKey(id);
    if (std::find(unavailableKeys_.begin(), unavailableKeys_.end(), spec.keyCode) != unavailableKeys_.end()) {
        return std::unexpected(InputError{InputError::Kind::keyUnavailable, spec.displayString()});
    }
    // Checked before duplicates, so a chord both held elsewhere and registered here reports
    // chordTaken.
    if (std::any_of(heldElsewhere_.begin(), heldElsewhere_.end(), [&](const HotKeySpec& s) { return sameChord(s, spec); })) {
        return std::unexpected(InputError{InputError::Kind::chordTaken, {}, kX11BadAccess});
    }
    if (std::any_of(registered_.begin(), registered_.end(), [&](const auto& entry) { return sameChord(entry.second, spec); })) {
        return std::unexpected(InputError{InputError::Kind::duplicateChord, {}, 0});
    }
    registered_[id] = spec;
    return {};
}

void FakeGlobalHotKeys::unregisterHotKey(std::uint32_t id) {
    registered_.erase(id);
}

void FakeGlobalHotKeys::unregisterAll() {
    registered_.clear();
}

void FakeGlobalHotKeys::holdElsewhere(const HotKeySpec& spec) {
    heldElsewhere_.push_back(spec);
}

void FakeGlobalHotKeys::setKeyUnavailable(std::uint16_t keyCode) {
    unavailableKeys_.push_back(keyCode);
}

std::optional<std::uint32_t> FakeGlobalHotKeys::idOf(const HotKeySpec& spec) const {
    // At most one entry can match, since registerHotKey() refuses duplicates.
    for (const auto& [id, registered] : registered_) {
        if (sameChord(registered, spec)) {
            return id;
        }
    }
    return std::nullopt;
}

bool FakeGlobalHotKeys::press(const HotKeySpec& spec) {
    const auto id = idOf(spec);
    if (id) {
        emit pressed(*id);
    }
    return id.has_value();
}

bool FakeGlobalHotKeys::release(const HotKeySpec& spec) {
    const auto id = idOf(spec);
    if (id) {
        emit released(*id);
    }
    return id.has_value();
}

}  // namespace orbly::platform
