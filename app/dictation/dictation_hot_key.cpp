/*
 * Keeps two wanted chords, turns them into grabs on the shared hot key object and passes their
 * presses on to two callbacks. update() stores the chords, and registerKeys() drops the old grabs
 * before it asks for new ones, so the marks describe the present grabs. Signals run through
 * deliver(), which sorts out foreign ids and queues handle(), where the marks decide. Escape has
 * its own mark and stays grabbed through suspend() and resume().
 */
#include "app/dictation/dictation_hot_key.h"

#include "kit/foundation/log_categories.h"
#include "platform/input/global_hot_keys.h"

namespace orbly {

DictationHotKey::DictationHotKey(platform::GlobalHotKeys* keys, QObject* parent) : QObject(parent), keys_(keys) {
    if (!keys) {
        return;
    }
    pressed_ = connect(keys, &platform::GlobalHotKeys::pressed, this, [this](std::uint32_t id) { deliver(id, true); });
    released_ = connect(keys, &platform::GlobalHotKeys::released, this, [this](std::uint32_t id) { deliver(id, false); });
}

DictationHotKey::~DictationHotKey() = default;

void DictationHotKey::update(std::optional<HotKeySpec> trigger, std::optional<HotKeySpec> voiceNote) {
    // Equal chords would ask for the same grab twice; the trigger keeps it and the voice note goes
    // without.
    if (trigger && voiceNote == trigger) {
        voiceNote.reset();
    }
    // An unchanged chord counts as settled while suspended, since registerKeys() would grab
    // nothing then and resume() registers the stored chords anyway.
    const bool triggerSettled = (!trigger && !spec_) || (trigger == spec_ && (triggerRegistered_ || suspended_));
    const bool voiceNoteSettled =
        (!voiceNote && !voiceNoteSpec_) || (voiceNote == voiceNoteSpec_ && (voiceNoteRegistered_ || suspended_));
    if (triggerSettled && voiceNoteSettled) {
        return;
    }
    spec_ = trigger;
    voiceNoteSpec_ = voiceNote;
    registerKeys();
}

void DictationHotKey::registerKeys() {
    unregisterChords();
    // Without a valid trigger the voice note gets no grab either, as this return comes before
    // both.
    if (suspended_ || !spec_ || !spec_->isValid() || !keys_) {
        return;
    }
    if (keys_->registerHotKey(triggerID, *spec_)) {
        triggerRegistered_ = true;
        registeredSpec_ = spec_;
    } else {
        qCWarning(lcDictation).noquote()
            << QStringLiteral("Orbly: dictation shortcut %1 unavailable; another app may own it")
                   .arg(spec_->displayString());
    }
    if (!voiceNoteSpec_ || !voiceNoteSpec_->isValid()) {
        return;
    }
    if (keys_->registerHotKey(voiceNoteID, *voiceNoteSpec_)) {
        voiceNoteRegistered_ = true;
    } else {
        qCWarning(lcDictation).noquote()
            << QStringLiteral("Orbly: voice-note shortcut %1 unavailable; another app may own it")
                   .arg(voiceNoteSpec_->displayString());
    }
}

void DictationHotKey::suspend() {
    suspended_ = true;
    unregisterChords();
}

void DictationHotKey::resume() {
    suspended_ = false;
    registerKeys();
}

void DictationHotKey::registerEscape() {
    if (escapeRegistered_ || !keys_) {
        return;
    }
    // A refused grab leaves the mark false, so the next call tries again.
    escapeRegistered_ = keys_->registerHotKey(escapeID, HotKeySpec{escapeKeyCode, {}}).has_value();
}

void DictationHotKey::unregisterEscape() {
    if (!escapeRegistered_) {
        return;
    }
    escapeRegistered_ = false;
    if (keys_) {
        keys_->unregisterHotKey(escapeID);
    }
}

void DictationHotKey::teardown() {
    unregisterChords();
    unregisterEscape();
    spec_.reset();
    voiceNoteSpec_.reset();
}

void DictationHotKey::deliver(std::uint32_t id, bool pressed) {
    if (id != triggerID && id != escapeID && id != voiceNoteID) {
        return;
    }
    QMetaObject::invokeMethod(this, [this, id, pressed] { handle(id, pressed); }, Qt::QueuedConnection);
}

void DictationHotKey::handle(std::uint32_t id, bool pressed) {
    if (id == triggerID && !suspended_ && triggerRegistered_) {
        onTrigger(pressed, false);
    } else if (id == voiceNoteID && !suspended_ && voiceNoteRegistered_) {
        onTrigger(pressed, true);
    } else if (id == escapeID && pressed && escapeRegistered_) {
        // A release of Escape goes nowhere, unlike the chords, whose handler gets both edges.
        onEscape();
    }
}

void DictationHotKey::unregisterChords() {
    // The QPointer turns null once the hot key object is destroyed; the marks are cleared all the
    // same.
    if (keys_) {
        if (triggerRegistered_) {
            keys_->unregisterHotKey(triggerID);
        }
        if (voiceNoteRegistered_) {
            keys_->unregisterHotKey(voiceNoteID);
        }
    }
    triggerRegistered_ = false;
    voiceNoteRegistered_ = false;
    registeredSpec_.reset();
}

}  // namespace orbly
