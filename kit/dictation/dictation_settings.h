#pragma once

#include "kit/dictation/dictation_history.h"
#include "kit/dictation/dictation_language_choice.h"
#include "kit/dictation/dictation_trigger_key.h"
#include "kit/dictation/voice_note_destination.h"
#include "kit/dictation/voice_note_modifier.h"
#include "kit/notch/hot_key_spec.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace orbly {

class SettingsStore;

// The dictation feature's user settings, read afresh whenever a run needs them. Reading is
// tolerant: a missing or unrecognised value reads as its fallback and is never written back.
struct DictationSettings {
    // Control + Option + Space, stored as "3:49".
    static constexpr HotKeySpec defaultShortcut{49, HotKeyModifiers{3}};

    std::optional<HotKeySpec> shortcut = defaultShortcut;  // none once the user cleared it
    DictationTriggerKey trigger = DictationTriggerKey::shortcut;
    DictationLanguageChoice language;
    bool liveText = false;
    bool ducking = false;
    bool keepOnClipboard = false;
    bool refine = false;
    bool historyEnabled = false;
    DictationHistoryRetention historyRetention = DictationHistoryRetention::week;
    bool voiceNotes = false;
    VoiceNoteModifier voiceNoteModifier = VoiceNoteModifier::shift;
    VoiceNoteDestination voiceNoteDestination = VoiceNoteDestination::notes;
    bool setupCompleted = false;

    struct Keys {
        static inline const QString shortcut = QStringLiteral("orbly.dictation.shortcut");
        static inline const QString trigger = QStringLiteral("orbly.dictation.trigger");
        static inline const QString language = QStringLiteral("orbly.dictation.language");
        static inline const QString liveText = QStringLiteral("orbly.dictation.liveText");
        static inline const QString ducking = QStringLiteral("orbly.dictation.ducking");
        static inline const QString keepOnClipboard = QStringLiteral("orbly.dictation.keepOnClipboard");
        static inline const QString refine = QStringLiteral("orbly.dictation.refine");
        static inline const QString history = QStringLiteral("orbly.dictation.history");
        static inline const QString historyRetention = QStringLiteral("orbly.dictation.historyRetention");
        static inline const QString voiceNotes = QStringLiteral("orbly.dictation.voiceNotes");
        static inline const QString voiceNoteModifier = QStringLiteral("orbly.dictation.voiceNoteModifier");
        static inline const QString voiceNoteDestination = QStringLiteral("orbly.dictation.voiceNoteDestination");
        static inline const QString setupCompleted = QStringLiteral("orbly.dictation.setupCompleted");
    };

    // The 13 keys with the stored form of the default settings value.
    static QVariantMap registrationDefaults();
    // Never fails; each field falls back on its own.
    static DictationSettings load(const SettingsStore& defaults);

    // The dictation shortcut plus the voice-note modifier, for the shortcut trigger with
    // voice notes on and a modifier the shortcut does not hold already.
    std::optional<HotKeySpec> voiceNoteShortcut() const;
    // The voice-note modifier while voice notes are on and it can be used with the trigger.
    std::optional<VoiceNoteModifier> effectiveVoiceNoteModifier() const;
    // Whether the modifiers held when the trigger fired include the usable voice-note modifier.
    bool isVoiceNoteModifierHeld(HotKeyModifiers held) const;

    bool operator==(const DictationSettings&) const = default;
};

}  // namespace orbly
