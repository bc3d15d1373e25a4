#pragma once

#include "kit/notch/hot_key_spec.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>

namespace orbly {

namespace platform {
class GlobalHotKeys;
}

// The dictation's global shortcuts on the app's one `GlobalHotKeys`: the trigger, the
// voice-note chord (the trigger plus the voice-note modifier) and Escape, grabbed only
// while a run holds it. Their ids sit far above `HotKeyCenter`'s 1…n, so each side passes
// over the other's presses. Presses and releases reach the handlers queued, and the
// suspended mark and the grabs are read when they are handled. Main thread only.
class DictationHotKey : public QObject {
    Q_OBJECT
public:
    // 'OBdc' plus 1 (trigger), 2 (Escape) and 3 (voice note).
    static constexpr std::uint32_t signature = 0x4F426463;
    static constexpr std::uint32_t triggerID = signature + 1;
    static constexpr std::uint32_t escapeID = signature + 2;
    static constexpr std::uint32_t voiceNoteID = signature + 3;
    static constexpr std::uint16_t escapeKeyCode = 53;

    explicit DictationHotKey(platform::GlobalHotKeys* keys, QObject* parent = nullptr);
    ~DictationHotKey() override;


    // (pressed, voiceNote) for the trigger and voice-note chords.
    std::function<void(bool, bool)> onTrigger = [](bool, bool) {};
    std::function<void()> onEscape = [] {};

    // Stores the wanted chords and registers anew unless nothing would change; a chord
    // the desktop refused is tried again.
    void update(std::optional<HotKeySpec> trigger, std::optional<HotKeySpec> voiceNote);
    void registerKeys();
    void suspend();
    void resume();
    void registerEscape();
    void unregisterEscape();
    // Drops all three grabs and the wanted chords.
    void teardown();

    const std::optional<HotKeySpec>& spec() const { return spec_; }
    const std::optional<HotKeySpec>& voiceNoteSpec() const { return voiceNoteSpec_; }
    const std::optional<HotKeySpec>& registeredSpec() const { return registeredSpec_; }
    bool suspended() const { return suspended_; }
    bool escapeRegistered() const { return escapeRegistered_; }
    bool voiceNoteRegistered() const { return voiceNoteRegistered_; }

    // A press or release of one of the app's ids, as the desktop reports it; handled on
    // a later turn of the event loop. Other ids are ignored.
    void deliver(std::uint32_t id, bool pressed);

private:
    void handle(std::uint32_t id, bool pressed);
    void unregisterChords();

    QPointer<platform::GlobalHotKeys> keys_;
    std::optional<HotKeySpec> spec_;
    std::optional<HotKeySpec> voiceNoteSpec_;
    std::optional<HotKeySpec> registeredSpec_;
    bool triggerRegistered_ = false;
    bool voiceNoteRegistered_ = false;
    bool escapeRegistered_ = false;
    bool suspended_ = false;
    QMetaObject::Connection pressed_;
    QMetaObject::Connection released_;
};

}  // namespace orbly
