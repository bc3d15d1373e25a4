/*
 * Three independent passes over a token list: one drops single filler words, one collapses
 * immediate repeats, one drops filler phrases set off by a comma at the start of a clause. Each
 * builds a new list and leaves its input alone, with the word lists coming from the language pack.
 * The last two look back at the output built so far, not at the input, so what they have already
 * dropped no longer stands between neighbours.
 */
#include "kit/dictation/dictation_stages.h"

#include "kit/dictation/dictation_stage_text.h"

namespace orbly::DictationStages {

namespace {

using Kind = DictationToken::Kind;

QString lowerWord(const DictationToken& token) {
    return token.isWord() ? text::lowercased(token.text) : QString();
}

}  // namespace

DictationTokens removeFillers(const DictationTokens& tokens, const DictationLanguagePack& pack) {
    DictationTokens out;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens[i].isWord() && pack.fillers.contains(text::lowercased(tokens[i].text))) {
            // The comma after a filler goes with it, so "um, hello" becomes "hello" and doesn't
            // start with a comma.
            if (i + 1 < tokens.size() && tokens[i + 1].isPunct(u",")) {
                ++i;
            }
            continue;
        }
        out.append(tokens[i]);
    }
    return out;
}

DictationTokens collapseRepetitions(const DictationTokens& tokens, const DictationLanguagePack& pack) {
    DictationTokens out;
    for (const DictationToken& token : tokens) {
        if (!token.isWord()) {
            out.append(token);
            continue;
        }
        const QString w = text::lowercased(token.text);
        // Numbers may rightly repeat, as in a dictated phone number, so "five five" keeps both
        // words.
        if (pack.repetitionAllowed.contains(w) || detail::startsNumeric(w) || (pack.numbers && pack.numbers->valueOf(w))) {
            out.append(token);
            continue;
        }
        qsizetype prev = out.size() - 1;
        bool overComma = false;
        // Looks through one comma: for "the, the" the second word matches across it, and both the
        // comma and the repeat go. If the words differ, the comma stays.
        if (prev >= 1 && out[prev].isPunct(u",")) {
            --prev;
            overComma = true;
        }
        if (prev >= 0 && out[prev].isWord() && text::lowercased(out[prev].text) == w) {
            if (overComma) {
                out.removeLast();
            }
            continue;
        }
        out.append(token);
        const qsizetype n = out.size();
        if (n >= 4 && out[n - 4].isWord() && out[n - 3].isWord() && out[n - 2].isWord() && out[n - 1].isWord()) {
            const QString a = lowerWord(out[n - 4]);
            const QString b = lowerWord(out[n - 3]);
            if (a == lowerWord(out[n - 2]) && b == lowerWord(out[n - 1]) && !pack.repetitionAllowed.contains(a) &&
                !pack.repetitionAllowed.contains(b)) {
                out.resize(n - 2);
            }
        }
    }
    return out;
}

DictationTokens removeClauseFillers(const DictationTokens& tokens, const DictationLanguagePack& pack) {
    DictationTokens out;
    qsizetype a = 0;
    while (a < tokens.size()) {
        bool atComma = false;
        bool clauseStart = out.isEmpty();
        if (!clauseStart) {
            const DictationToken& last = out.back();
            atComma = last.isPunct(u",");
            clauseStart = atComma || DictationToken::isSentenceEnd(last) || last.kind == Kind::lineBreak ||
                          last.kind == Kind::listMarker;
        }
        bool skipped = false;
        if (clauseStart) {
            // The phrase must be followed by a comma. At the start of the text or of a sentence,
            // several phrases in a row can go, since the output still ends at a clause start after
            // each.
            for (const QStringList& phrase : pack.clauseFillers) {
                const qsizetype g = phrase.size();
                if (!detail::phraseAt(tokens, a, phrase) || a + g >= tokens.size() || !tokens[a + g].isPunct(u",")) {
                    continue;
                }
                if (atComma) {
                    // After a comma, a phrase that is also a correction marker stays, with both of
                    // its commas.
                    if (pack.correctionMarkers.contains(phrase)) {
                        continue;
                    }
                    // Both commas go: with "you know" as the phrase, "Yes, you know, it works"
                    // becomes "Yes it works".
                    out.removeLast();
                }
                a += g + 1;
                skipped = true;
                break;
            }
        }
        if (!skipped) {
            out.append(tokens[a]);
            ++a;
        }
    }
    return out;
}

}  // namespace orbly::DictationStages
