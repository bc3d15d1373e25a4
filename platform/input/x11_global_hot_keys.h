#pragma once

#include "platform/input/global_hot_keys.h"
#include "platform/input/x11_key_table.h"

#include <QByteArray>

#include <xcb/xcb.h>

#include <map>
#include <memory>
#include <optional>

typedef struct _XCBKeySymbols xcb_key_symbols_t;

namespace orbly::platform {

class X11Connection;

// Global hot keys on X11: a passive key grab on the root window (XGrabKey) for the chord
// with every combination of Lock, NumLock and ScrollLock, on a connection of our own. The
// key is the keysym of the stored key on a US layout wherever the current layout has it,
// else the key at that position; ⌃ ⌥ ⇧ ⌘ are Control, Alt, Shift and Super. Grabs are
// checked requests, so a chord another client holds (BadAccess) is refused without
// touching the others. The keyboard's per-client detectable auto-repeat makes a held chord
// press once and release once; where the server does not offer it, a repeat's release is
// told by the press of the same key at the same time that follows it. After a keyboard
// mapping change every chord is grabbed again.
class X11GlobalHotKeys final : public GlobalHotKeys {
    Q_OBJECT
public:
    // An empty name means $DISPLAY. Connects on the first registration.
    explicit X11GlobalHotKeys(QByteArray displayName = {}, QObject* parent = nullptr);
    ~X11GlobalHotKeys() override;

    std::expected<void, InputError> registerHotKey(std::uint32_t id, const HotKeySpec& spec) override;
    void unregisterHotKey(std::uint32_t id) override;
    void unregisterAll() override;

    const X11ModifierMasks& modifierMasks() const { return masks_; }
    // Before the first registration: false leaves the server's repeats as they come, a
    // release and a press each (as on a server without XKB).
    void setDetectableAutoRepeat(bool wanted) { wantDetectableAutoRepeat_ = wanted; }

private:
    struct Registration {
        HotKeySpec spec;
        xcb_keycode_t keycode = 0;
        std::uint16_t modifiers = 0;
        bool held = false;
    };

    std::expected<void, InputError> connect();
    void loadKeyboard();
    std::optional<xcb_keycode_t> keycodeFor(const X11KeyRow& row) const;
    std::expected<Registration, InputError> resolve(const HotKeySpec& spec) const;
    std::expected<void, InputError> grab(const Registration& registration);
    void ungrab(const Registration& registration, const X11ModifierMasks& masks);
    void handleEvent(const xcb_generic_event_t& event);
    void handlePress(const xcb_key_press_event_t& key);
    void handleRelease(const xcb_key_release_event_t& key);
    void keyboardChanged();

    QByteArray displayName_;
    std::unique_ptr<X11Connection> connection_;
    xcb_key_symbols_t* symbols_ = nullptr;
    X11ModifierMasks masks_;
    std::optional<std::uint8_t> xkbFirstEvent_;
    bool wantDetectableAutoRepeat_ = true;
    // Without it a repeat comes as a release and a press with the same time.
    bool detectableAutoRepeat_ = false;
    std::map<std::uint32_t, Registration> registrations_;
};

}  // namespace orbly::platform
