#include "kit/dictation/dictation_run_setup.h"

#include "kit/dictation/dictation_strings.h"

#include <QHash>

#include <algorithm>
#include <vector>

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

namespace {

// Runs of characters between spaces, as splitting at " " without empty parts counts them.
qsizetype wordCount(QStringView phrase) {
    qsizetype words = 0;
    bool inWord = false;
    for (const QChar c : phrase) {
        if (c == u' ') {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return words;
}

}  // namespace

QList<DictationReplacement> replacements(const CompiledDictionary& dictionary) {
    struct Ranked {
        qsizetype words;
        DictationReplacement replacement;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(static_cast<std::size_t>(dictionary.rules.size()));
    // Many heard phrases share one written form: its key is computed once.
    QHash<QString, QString> writtenKeys;
    for (auto it = dictionary.rules.cbegin(); it != dictionary.rules.cend(); ++it) {
        auto key = writtenKeys.constFind(it.value());
        if (key == writtenKeys.cend()) {
            key = writtenKeys.insert(it.value(), CompiledDictionary::phraseKey(it.value()));
        }
        // The written form's own key, or a heard phrase that differs from it in case only.
        if (*key == it.key()) {
            continue;
        }
        ranked.push_back({wordCount(it.key()), DictationReplacement{it.key(), it.value(), false}});
    }
    // Word counts are worked out once, not at every comparison.
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.words != b.words) {
            return a.words > b.words;
        }
        return codePointLess(a.replacement.phrase, b.replacement.phrase);
    });
    QList<DictationReplacement> result;
    result.reserve(static_cast<qsizetype>(ranked.size()));
    for (Ranked& r : ranked) {
        result.append(std::move(r.replacement));
    }
    return result;
}

}  // namespace orbly::DictationRunSetup
