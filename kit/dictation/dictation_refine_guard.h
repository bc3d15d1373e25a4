#pragma once

#include "kit/dictation/app_category.h"
#include "kit/dictation/dictation_locale.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <map>

namespace orbly {

// The fixed instructions that tell a language model to clean dictated text up, never to
// answer it.
namespace DictationRefinePrompt {

// Five lines joined by single line feeds, the fourth naming the locale's language code, the
// fifth the mode's style.
QString instructions(DictationMode mode, const DictationLocale& locale);

}  // namespace DictationRefinePrompt

// Checks a model's answer for one sentence against what the user said, and refuses
// answers, apologies, embellishments and lost content. Pure; holds only its thresholds.
struct DictationRefineGuard {
    // Why a refined text was refused; the ratios ride along for the word rules.
    struct Rejection {
        enum class Kind { addedWords, droppedWords, empty, refusal, tooLong };

        Kind kind = Kind::empty;
        double ratio = 0;  // addedWords and droppedWords only

        static Rejection addedWords(double ratio) { return {Kind::addedWords, ratio}; }
        static Rejection droppedWords(double ratio) { return {Kind::droppedWords, ratio}; }
        static Rejection of(Kind kind) { return {kind, 0}; }

        bool operator==(const Rejection& other) const {
            const bool carriesRatio = kind == Kind::addedWords || kind == Kind::droppedWords;
            return kind == other.kind && (!carriesRatio || ratio == other.ratio);
        }
    };

    struct Verdict {
        enum class Kind { accept, reject };

        Kind kind = Kind::accept;
        QString text;         // accept only: the text to use
        Rejection rejection;  // reject only

        static Verdict accept(QString text) { return {Kind::accept, std::move(text), {}}; }
        static Verdict reject(Rejection rejection) { return {Kind::reject, {}, rejection}; }

        bool operator==(const Verdict& other) const {
            return kind == other.kind && (kind == Kind::accept ? text == other.text : rejection == other.rejection);
        }
    };

    // The thresholds the streaming refiner uses.
    double maxAddedRatio = 0.1;
    double maxDroppedRatio = 0.15;
    double maxLengthRatio = 1.6;

    // Openings of answers and refusals per language code, lower case, plain apostrophe.
    static const QHash<QString, QStringList>& refusalPhrases();
    // Words that do not count as content, per language code.
    static const QHash<QString, QSet<QString>>& stopWords();

    // The refined text trimmed when it passes every rule; otherwise the first rule that
    // fired: empty, refusal, length, added words, dropped words.
    Verdict check(const QString& source, const QString& refined, const DictationLocale& locale) const;

    // The refined text opens with a phrase of the language's list or the English one that
    // the source does not open with; case and curly apostrophes do not matter.
    static bool isRefusal(const QString& refined, const QString& source, const QString& languageCode);
    // Lower-cased words (letters, digits and apostrophes; apostrophes trimmed from their
    // ends) outside the stop words, with their number of occurrences.
    static std::map<QString, int> contentWordCounts(QStringView text, const QSet<QString>& stopWords);
    // Close enough in spelling to be one word misheard: an edit distance within a third of
    // the longer length (at least 1), counted in characters.
    static bool isNearMatch(QStringView a, QStringView b);

    bool operator==(const DictationRefineGuard&) const = default;
};

}  // namespace orbly
