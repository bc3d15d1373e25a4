/*
 * Gives views usable dictation settings: it picks five defaults out of the full DictationSettings
 * map and turns stored text into a trigger or hot key, with a fixed fallback.
 */
#include "kit/dictation/dictation_ui_preferences.h"

namespace orbly::DictationUIPreferences {

QVariantMap registrationDefaults() {
    const QVariantMap all = DictationSettings::registrationDefaults();
    QVariantMap result;
    for (const QString* key : {&triggerKey, &shortcutKey, &liveTextKey, &keepOnClipboardKey, &languageKey}) {
        // For a key the full map lacks, value() yields an invalid QVariant, which would be
        // inserted here as the default.
        result.insert(*key, all.value(*key));
    }
    return result;
}

DictationTriggerKey trigger(const std::optional<QString>& stored) {
    if (!stored) {
        return DictationTriggerKey::shortcut;
    }
    return dictationTriggerKeyFromString(*stored).value_or(DictationTriggerKey::shortcut);
}

HotKeySpec shortcut(const std::optional<QString>& stored) {
    if (!stored) {
        return defaultShortcut;
    }
    return HotKeySpec::fromStorageString(*stored).value_or(defaultShortcut);
}

}  // namespace orbly::DictationUIPreferences
