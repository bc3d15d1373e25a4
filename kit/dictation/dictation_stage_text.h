#pragma once

#include "kit/dictation/dictation_token.h"
#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"

#include <QString>
#include <QStringList>
#include <QStringView>

// Small text tests the pipeline's stages share.
namespace orbly::DictationStages::detail {

inline char32_t firstCodePoint(QStringView s) {
    qsizetype index = 0;
    return s.isEmpty() ? 0 : text::nextCodePoint(s, index);
}

// The first character is a Unicode number.
inline bool startsNumeric(QStringView word) { return !word.isEmpty() && text::isNumber(firstCodePoint(word)); }

// The phrase's words equal the lower-cased word tokens from `at`, one by one.
inline bool phraseAt(const DictationTokens& tokens, qsizetype at, const QStringList& phrase) {
    if (phrase.isEmpty() || at < 0 || at + phrase.size() > tokens.size()) {
        return false;
    }
    for (qsizetype k = 0; k < phrase.size(); ++k) {
        if (!tokens[at + k].isWord() || text::lowercased(tokens[at + k].text) != phrase[k]) {
            return false;
        }
    }
    return true;
}

// The first phrase of the list (longest first) that matches at `at`.
inline const QStringList* firstPhraseAt(const DictationTokens& tokens, qsizetype at, const QList<QStringList>& phrases) {
    for (const QStringList& phrase : phrases) {
        if (phraseAt(tokens, at, phrase)) {
            return &phrase;
        }
    }
    return nullptr;
}

}  // namespace orbly::DictationStages::detail
