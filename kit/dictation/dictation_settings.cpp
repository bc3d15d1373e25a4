/*
 * Turns stored preferences into a settings value, supplies the defaults to register for them, and
 * works out when the voice-note modifier applies. Loading starts from the struct's initialisers
 * and replaces them field by field. It does not check that the modifier fits the trigger and
 * shortcut; the query methods do that at each call, so an unusable choice stays in the settings
 * but has no effect.
 */
#include "kit/dictation/dictation_settings.h"

#include "kit/foundation/settings_store.h"

namespace orbly {

namespace {

// A key without a value reads as false whatever the struct's initialiser says, because load
// assigns the result unconditionally. A switch meant to start on therefore also needs its default
// registered.
bool switchValue(const SettingsStore& defaults, const QString& key) {
    // A registered default counts as a value.
    return defaults.value(key).isValid() && defaults.boolValue(key);
}

bool isAvailable(const DictationSettings& settings) {
    return VoiceNoteModifiers::available(settings.trigger, settings.shortcut).contains(settings.voiceNoteModifier);
}

}  // namespace

// Taken from a default-constructed value, so changing an initialiser changes the registered
// default too. Each entry must be in the form that load parses.
QVariantMap DictationSettings::registrationDefaults() {
    const DictationSettings settings;
    return {
        {Keys::shortcut, settings.shortcut ? settings.shortcut->storageString() : QString()},
        {Keys::trigger, toString(settings.trigger)},
        {Keys::language, settings.language.storedValue()},
        {Keys::liveText, settings.liveText},
        {Keys::ducking, settings.ducking},
        {Keys::keepOnClipboard, settings.keepOnClipboard},
        {Keys::refine, settings.refine},
        {Keys::history, settings.historyEnabled},
        {Keys::historyRetention, DictationHistoryRetentions::storedValue(settings.historyRetention)},
        {Keys::voiceNotes, settings.voiceNotes},
        {Keys::voiceNoteModifier, toString(settings.voiceNoteModifier)},
        {Keys::voiceNoteDestination, toString(settings.voiceNoteDestination)},
        {Keys::setupCompleted, settings.setupCompleted},
    };
}

DictationSettings DictationSettings::load(const SettingsStore& defaults) {
    DictationSettings settings;
    // Three cases differ: no value keeps the default shortcut, an empty string means the user
    // cleared it, and text that does not parse gives the default again.
    if (const auto text = defaults.stringValue(Keys::shortcut)) {
        if (text->isEmpty()) {
            settings.shortcut = std::nullopt;
        } else {
            settings.shortcut = HotKeySpec::fromStorageString(*text).value_or(defaultShortcut);
        }
    }
    if (const auto text = defaults.stringValue(Keys::trigger)) {
        settings.trigger = dictationTriggerKeyFromString(*text).value_or(DictationTriggerKey::shortcut);
    }
    // A missing language and an empty one reach the parser as the same empty string.
    settings.language = DictationLanguageChoice::fromStoredValue(defaults.stringValue(Keys::language).value_or(QString()));
    settings.liveText = switchValue(defaults, Keys::liveText);
    settings.ducking = switchValue(defaults, Keys::ducking);
    settings.keepOnClipboard = switchValue(defaults, Keys::keepOnClipboard);
    settings.refine = switchValue(defaults, Keys::refine);
    settings.historyEnabled = switchValue(defaults, Keys::history);
    settings.historyRetention = DictationHistoryRetentions::fromStoredValue(defaults.stringValue(Keys::historyRetention));
    settings.voiceNotes = switchValue(defaults, Keys::voiceNotes);
    if (const auto text = defaults.stringValue(Keys::voiceNoteModifier)) {
        settings.voiceNoteModifier = voiceNoteModifierFromString(*text).value_or(VoiceNoteModifier::shift);
    }
    // Only the exact reminders text changes the destination; a missing or unknown value keeps the
    // initialiser, notes.
    if (defaults.stringValue(Keys::voiceNoteDestination) == toString(VoiceNoteDestination::reminders)) {
        settings.voiceNoteDestination = VoiceNoteDestination::reminders;
    }
    settings.setupCompleted = switchValue(defaults, Keys::setupCompleted);
    return settings;
}

// The shortcut is tested before it is dereferenced. With the default Control + Option + Space and
// an available Shift, the result keeps key code 49 and adds Shift to the two modifiers.
std::optional<HotKeySpec> DictationSettings::voiceNoteShortcut() const {
    if (trigger != DictationTriggerKey::shortcut || !shortcut || !voiceNotes || !isAvailable(*this)) {
        return std::nullopt;
    }
    return HotKeySpec{shortcut->keyCode, shortcut->modifiers | VoiceNoteModifiers::modifierFlag(voiceNoteModifier)};
}

// DictationRunSetup::isVoiceNote makes the same two checks itself, so a change to the rule belongs
// in both places.
std::optional<VoiceNoteModifier> DictationSettings::effectiveVoiceNoteModifier() const {
    if (!voiceNotes || !isAvailable(*this)) {
        return std::nullopt;
    }
    return voiceNoteModifier;
}

// Other modifiers may be held as well; only the chosen one has to be among them.
bool DictationSettings::isVoiceNoteModifierHeld(HotKeyModifiers held) const {
    return effectiveVoiceNoteModifier() && held.contains(VoiceNoteModifiers::modifierFlag(voiceNoteModifier));
}

}  // namespace orbly
