#include "kit/dictation/dictation_run_setup.h"

#include "kit/dictation/dictation_strings.h"

#include <QHash>

#include <algorithm>
#include <cstdint>
#include <utility>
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

// The first four code units as one number that orders as codePointLess does wherever it
// differs: a missing unit counts as 0, below every unit but U+0000, where the full
// comparison has to decide anyway.
std::uint64_t orderPrefix(QStringView phrase) {
    std::uint64_t prefix = 0;
    for (qsizetype i = 0; i < 4; ++i) {
        std::uint64_t rank = 0;
        if (i < phrase.size()) {
            const char16_t unit = phrase[i].unicode();
            rank = unit >= 0xD800 && unit <= 0xDFFF ? unit + 0x2000U : unit >= 0xE000 ? unit - 0x800U : unit;
        }
        prefix = (prefix << 16) | rank;
    }
    return prefix;
}

}  // namespace

QList<DictationReplacement> replacements(const CompiledDictionary& dictionary) {
    struct Ranked {
        qsizetype words;
        std::uint64_t prefix;
        DictationReplacement replacement;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(static_cast<std::size_t>(dictionary.rules.size()));
    // Many heard phrases share one written form, and its string data: its key is computed
    // once, and mostly found again by that data without hashing the text.
    std::vector<QString> keys;
    QHash<QString, qsizetype> keyOfText;
    QHash<std::pair<quintptr, qsizetype>, qsizetype> keyOfData;
    const auto writtenKey = [&](const QString& written) -> const QString& {
        const std::pair<quintptr, qsizetype> data{reinterpret_cast<quintptr>(written.constData()), written.size()};
        auto byData = keyOfData.constFind(data);
        if (byData == keyOfData.cend()) {
            auto byText = keyOfText.constFind(written);
            if (byText == keyOfText.cend()) {
                byText = keyOfText.insert(written, static_cast<qsizetype>(keys.size()));
                keys.push_back(CompiledDictionary::phraseKey(written));
            }
            byData = keyOfData.insert(data, *byText);
        }
        return keys[static_cast<std::size_t>(*byData)];
    };
    for (auto it = dictionary.rules.cbegin(); it != dictionary.rules.cend(); ++it) {
        // The written form's own key, or a heard phrase that differs from it in case only.
        if (writtenKey(it.value()) == it.key()) {
            continue;
        }
        ranked.push_back({wordCount(it.key()), orderPrefix(it.key()), DictationReplacement{it.key(), it.value(), false}});
    }
    // Word counts and prefixes are worked out once, not at every comparison; the phrases
    // themselves are read only on a tie.
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.words != b.words) {
            return a.words > b.words;
        }
        if (a.prefix != b.prefix) {
            return a.prefix < b.prefix;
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
