#pragma once

#include "kit/dictation/dictation_language_pack.h"
#include "kit/dictation/dictation_token.h"
#include "kit/dictation/dictation_tone_rules.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace orbly {

struct DictationReplacement;

// The pure stages of the dictation text pipeline: token list and language pack in, new
// token list out.
namespace DictationStages {

// , . ; : — what spoken commands and numbered steps replace or swallow.
QSet<QString> softPunctuation();

// Merges punctuation runs and line breaks and drops what cannot stand where it is. Never
// changes words.
DictationTokens cleanup(const DictationTokens& tokens);

// --- spoken commands
DictationTokens applyCommands(const DictationTokens& tokens, const DictationLanguagePack& pack);
// Removes the last sentence in place (back to the previous sentence end or line).
void dropLastSentence(DictationTokens& tokens);
// Starts with a numeric character, or has a value in the number words.
bool isNumberWord(const QString& word, const DictationNumberWords& numbers);

// --- fillers and repetitions
DictationTokens removeFillers(const DictationTokens& tokens, const DictationLanguagePack& pack);
DictationTokens collapseRepetitions(const DictationTokens& tokens, const DictationLanguagePack& pack);
DictationTokens removeClauseFillers(const DictationTokens& tokens, const DictationLanguagePack& pack);

// --- self-correction
struct CorrectionStep {
    qsizetype next = 0;
    bool settled = true;
    bool operator==(const CorrectionStep&) const = default;
};
// At most one correction, in place, scanning from `start`.
CorrectionStep correctOnce(DictationTokens& tokens, qsizetype start, const DictationLanguagePack& pack);

// --- replacements and dictionary terms
// One replacement tokenised for a language. Its words are `wordCount` spans of the shared
// word text from `firstWord` on, lower-cased unless case-sensitive; `output` indexes the
// shared outputs, as many heard phrases write the same form.
struct PreparedReplacement {
    qsizetype firstWord = 0;
    qsizetype wordCount = 0;
    qsizetype output = 0;
    bool caseSensitive = false;
    bool adoptsCase = false;
};
// Replacements tokenised once for a language, most words first (stable), with an index of
// the positions in `list` by first word, so a run looks only at the candidates of a word.
// Everything lives in a few flat arrays: a dictionary at its limits holds tens of
// thousands of phrases, and one allocation per phrase cost more than the work itself.
struct PreparedReplacements {
    struct Span {
        qsizetype offset = 0;
        qsizetype length = 0;
    };
    QString languageCode;
    std::vector<PreparedReplacement> list;
    QString wordText;
    std::vector<Span> words;
    QList<DictationTokens> outputs;
    // Chained hash index of first words: a bucket's head position, then each position's next
    // in the same bucket, ascending; -1 ends a chain. Separate heads for case-insensitive
    // (lower-cased first word) and case-sensitive replacements; empty heads when none.
    std::vector<qsizetype> lowerHeads;
    std::vector<qsizetype> exactHeads;
    std::vector<qsizetype> next;

    QStringView word(qsizetype index) const {
        return QStringView(wordText).sliced(words[static_cast<size_t>(index)].offset,
                                            words[static_cast<size_t>(index)].length);
    }
};
PreparedReplacements prepareReplacements(const QList<DictationReplacement>& replacements,
                                         const DictationLanguagePack& pack);
// At each word the first prepared replacement (in list order) whose words follow there.
DictationTokens applyReplacements(const DictationTokens& tokens, const PreparedReplacements& prepared);
DictationTokens applyReplacements(const DictationTokens& tokens, const QList<DictationReplacement>& replacements,
                                  const DictationLanguagePack& pack);
DictationTokens applyTerms(const DictationTokens& tokens, const QStringList& terms);
// Lower-cased, without white space and "-": "Git-Hub" → "github".
QString termKey(QStringView text);

// --- numbers
struct NumberConversion {
    DictationTokens replacement;
    qsizetype consumed = 0;
};
DictationTokens convertNumbers(const DictationTokens& tokens, const DictationLanguagePack& pack);
DictationTokens splitHyphenatedNumbers(const DictationTokens& tokens, const DictationNumberWords& numberWords);
bool isNumeral(QStringView text);
std::optional<std::pair<std::int64_t, qsizetype>> parseYear(const DictationTokens& tokens, qsizetype start,
                                                            const DictationNumberWords& numberWords);
std::optional<std::pair<std::int64_t, qsizetype>> parseCardinal(const DictationTokens& tokens, qsizetype start,
                                                                const DictationNumberWords& numberWords);
std::optional<NumberConversion> convertNumberAt(const DictationTokens& tokens, qsizetype start,
                                                const DictationNumberWords& numberWords,
                                                const DictationLanguagePack& pack);

// --- tone
DictationTokens applyTone(const DictationTokens& tokens, const DictationToneRules& rules,
                          const DictationLanguagePack& pack);
DictationTokens numberSteps(const DictationTokens& tokens, const DictationLanguagePack& pack);
std::optional<int> stepNumber(const DictationTokens& tokens, qsizetype position, const DictationLanguagePack& pack);
DictationTokens layoutEmail(const DictationTokens& tokens, const DictationLanguagePack& pack);
DictationTokens capitalizeSentences(const DictationTokens& tokens, const DictationLanguagePack& pack);
bool keepsCase(const QString& word);
// Typographic marks to their ASCII forms, pair after pair.
QList<std::pair<QString, QString>> straightenTable();
// English first-person forms: "i" → "I", "i'm" → "I'm", …
QHash<QString, QString> pronounI();

}  // namespace DictationStages

}  // namespace orbly
