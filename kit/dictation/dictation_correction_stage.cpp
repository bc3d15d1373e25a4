/*
 * Applies at most one spoken self-correction per call by deleting tokens in place: the words being
 * replaced, the pause mark and the marker phrase go, and the words after them close the gap. A
 * candidate that fails a test leaves the tokens untouched and the scan moves on. The step returned
 * holds the index just past the replacement, or 0 and true when the scan finds nothing.
 */
#include "kit/dictation/dictation_stages.h"

#include "kit/dictation/dictation_stage_text.h"

namespace orbly::DictationStages {

namespace {

// The first marker (longest first) whose words equal the word tokens at `at`.
const QStringList* markerAt(const DictationTokens& tokens, qsizetype at, const DictationLanguagePack& pack) {
    return detail::firstPhraseAt(tokens, at, pack.correctionMarkers);
}

bool isPauseMark(const DictationToken& token) {
    return token.isPunct(u",") || token.isPunct(u"\u2026") || token.isPunct(u"\u2014");
}

}  // namespace

CorrectionStep correctOnce(DictationTokens& tokens, qsizetype start, const DictationLanguagePack& pack) {
    for (qsizetype i = std::max<qsizetype>(start, 1); i < tokens.size(); ++i) {
        if (!tokens[i].isWord() || !isPauseMark(tokens[i - 1])) {
            continue;
        }
        const QStringList* marker = markerAt(tokens, i, pack);
        if (!marker) {
            continue;
        }
        const bool single = marker->size() == 1;
        qsizetype f = i + marker->size();
        if (f < tokens.size() && tokens[f].isPunct(u",")) {
            ++f;
        }
        // A further marker is skipped only if a comma follows it; otherwise its words count as the
        // replacement.
        while (const QStringList* further = markerAt(tokens, f, pack)) {
            const qsizetype after = f + further->size();
            if (after < tokens.size() && tokens[after].isPunct(u",")) {
                f = after + 1;
            } else {
                break;
            }
        }
        QStringList r;
        for (qsizetype k = f; k < tokens.size() && tokens[k].isWord(); ++k) {
            r.append(text::lowercased(tokens[k].text));
        }
        const qsizetype c = r.size();
        if (c == 0 || c > 4 || pack.correctionBlockers.contains(r[0]) ||
            (single && pack.weakCorrectionMarkers.contains(marker->front()) && c == 4)) {
            continue;
        }
        if (i < 2 || !tokens[i - 2].isWord()) {
            continue;
        }
        qsizetype n = i - 2;
        while (n > 0 && tokens[n - 1].isWord()) {
            --n;
        }
        const qsizetype runLength = i - 1 - n;
        // With two or more words before the pause, the first is kept: in "meet at five, M six",
        // with M a one-word marker, i is 4 and c is 1, so g is 2 and "meet at six" remains.
        qsizetype g = runLength >= 2 ? std::max(n + 1, i - 1 - c) : std::max(n, i - 1 - c);
        // A shared last word lifts that limit: "red car, M blue car" gets g 0 instead of 1 and
        // becomes "blue car".
        if (c != 1 && text::lowercased(tokens[i - 2].text) == r[c - 1]) {
            g = std::max(i - 1 - c, n);
        }
        // The nearest earlier use of the replacement's first word becomes the start if it is among
        // the last six words before the pause; a farther one ends the search and leaves g alone.
        for (qsizetype k = i - 2; k >= n; --k) {
            if (text::lowercased(tokens[k].text) == r[0]) {
                if ((i - 1) - k < 7) {
                    g = k;
                }
                break;
            }
        }
        tokens.remove(g, f - g);
        return {g + c, false};
    }
    return {0, true};
}

}  // namespace orbly::DictationStages
