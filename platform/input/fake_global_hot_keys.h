#pragma once

#include "platform/input/global_hot_keys.h"

#include <map>
#include <optional>
#include <vector>

namespace orbly::platform {

// Global hot keys that tests drive: chords "held by another program" are refused, and a
// press is sent by hand.
class FakeGlobalHotKeys final : public GlobalHotKeys {
    Q_OBJECT
public:
    explicit FakeGlobalHotKeys(QObject* parent = nullptr);

    std::expected<void, InputError> registerHotKey(std::uint32_t id, const HotKeySpec& spec) override;
    void unregisterHotKey(std::uint32_t id) override;
    void unregisterAll() override;

    // Another program takes the chord: registering it fails with chordTaken.
    void holdElsewhere(const HotKeySpec& spec);
    // Registrations of this key code fail with keyUnavailable, as on a keyboard without it.
    void setKeyUnavailable(std::uint16_t keyCode);

    // Presses a chord: emits pressed for the id registered with it; false when none is.
    bool press(const HotKeySpec& spec);
    // Lets go of it: emits released for that id.
    bool release(const HotKeySpec& spec);

    const std::map<std::uint32_t, HotKeySpec>& registered() const { return registered_; }
    // How many registration attempts were made, for tests of re-registration.
    int registerCalls() const { return registerCalls_; }

private:
    std::optional<std::uint32_t> idOf(const HotKeySpec& spec) const;
    static bool sameChord(const HotKeySpec& a, const HotKeySpec& b);

    std::map<std::uint32_t, HotKeySpec> registered_;
    std::vector<HotKeySpec> heldElsewhere_;
    std::vector<std::uint16_t> unavailableKeys_;
    int registerCalls_ = 0;
};

}  // namespace orbly::platform
