#include "kit/dictation/dictation_run_setup.h"

#include "kit/dictation/dictation_strings.h"

#include <algorithm>

namespace orbly::DictationRunSetup {

DictationRequest makeRequest(const DictationLocale& locale, const DictationContext& context,
                             const CompiledDictionary& dictionary, const DictationModeOverrides& overrides) {
    // Without an override the request takes the category's default style.
    return DictationRequest(locale, context, overrides.mode(context), DictationPurpose::dictation,
                            DictationAudioInput::microphone(), dictionary.vocabulary);
}

bool isVoiceNote(const DictationSettings& settings, bool fromVoiceNoteHotKey,
                 std::optional<HotKeyModifiers> heldModifiers) {
    if (!settings.voiceNotes) {
        return false;
    }
    if (!VoiceNoteModifiers::available(settings.trigger, settings.shortcut).contains(settings.voiceNoteModifier)) {
        return false;
    }
    if (fromVoiceNoteHotKey) {
        return true;
    }
    if (settings.trigger == DictationTriggerKey::shortcut || !heldModifiers) {
        return false;
    }
    return heldModifiers->contains(VoiceNoteModifiers::modifierFlag(settings.voiceNoteModifier));
}

QList<DictationReplacement> replacements(const CompiledDictionary& dictionary) {
    QList<DictationReplacement> result;
    for (auto it = dictionary.rules.cbegin(); it != dictionary.rules.cend(); ++it) {
        // The written form's own key, or a heard phrase that differs from it in case only.
        if (CompiledDictionary::phraseKey(it.value()) == it.key()) {
            continue;
        }
        result.append(DictationReplacement{it.key(), it.value(), false});
    }
    const auto wordCount = [](const QString& phrase) { return phrase.split(u' ', Qt::SkipEmptyParts).size(); };
    std::sort(result.begin(), result.end(), [&](const DictationReplacement& a, const DictationReplacement& b) {
        const qsizetype wordsA = wordCount(a.phrase);
        const qsizetype wordsB = wordCount(b.phrase);
        if (wordsA != wordsB) {
            return wordsA > wordsB;
        }
        return codePointLess(a.phrase, b.phrase);
    });
    return result;
}

}  // namespace orbly::DictationRunSetup
