/*
 * Replaces spoken command phrases in a token list with the tokens they stand for, or removes text
 * for scratchThat. applyCommands walks the input once and builds a separate output; commands
 * inspect and change the end of that output, so each one sees the effect of those before it. Words
 * that start no phrase are copied unchanged.
 */
#include "kit/dictation/dictation_stages.h"

#include "kit/dictation/dictation_stage_text.h"

namespace orbly::DictationStages {

namespace {

using Kind = DictationToken::Kind;

// Raises an existing break instead of adding a second: newLine after newParagraph keeps a count of
// 2, and two newLine commands still give 1. At the start of the text nothing is added.
void lineBreakAtLeast(DictationTokens& out, int n) {
    if (out.isEmpty()) {
        return;
    }
    if (out.back().kind == Kind::lineBreak) {
        out.back().count = std::max(out.back().count, n);
    } else {
        out.append(DictationToken::lineBreak(n));
    }
}

void removeTrailingComma(DictationTokens& out) {
    if (!out.isEmpty() && out.back().isPunct(u",")) {
        out.removeLast();
    }
}

}  // namespace

bool isNumberWord(const QString& word, const DictationNumberWords& numbers) {
    return detail::startsNumeric(word) || numbers.valueOf(word).has_value();
}

// Works in three steps: drop whatever trails the last word or sentence end, drop that end, then
// drop back to the previous boundary, which stays. With "One. Two three." the final dot, "three"
// and "two" go, and "One." remains.
void dropLastSentence(DictationTokens& tokens) {
    while (!tokens.isEmpty()) {
        const DictationToken& last = tokens.back();
        if (last.kind == Kind::word || DictationToken::isSentenceEnd(last)) {
            break;
        }
        tokens.removeLast();
    }
    if (tokens.isEmpty()) {
        return;
    }
    // The sentence's own end must go first, or the loop below would stop on it at once.
    if (DictationToken::isSentenceEnd(tokens.back())) {
        tokens.removeLast();
    }
    while (!tokens.isEmpty()) {
        const DictationToken& last = tokens.back();
        if (DictationToken::isSentenceEnd(last) || last.kind == Kind::lineBreak || last.kind == Kind::listMarker) {
            break;
        }
        tokens.removeLast();
    }
}

DictationTokens applyCommands(const DictationTokens& tokens, const DictationLanguagePack& pack) {
    const QSet<QString> soft = softPunctuation();
    // Lower-cased once; non-words stay empty.
    QStringList lower(tokens.size());
    // Keeps the same positions as tokens, so i indexes both.
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        if (tokens[k].isWord()) {
            lower[k] = text::lowercased(tokens[k].text);
        }
    }
    DictationTokens out;
    qsizetype i = 0;
    while (i < tokens.size()) {
        const DictationToken& token = tokens[i];
        if (!token.isWord()) {
            out.append(token);
            ++i;
            continue;
        }
        // A guard word makes the next word literal, and the guard itself stays in the text.
        // Looking at the output rather than the input means a guard that was consumed as part of a
        // command has no effect.
        if (!out.isEmpty() && out.back().isWord() && pack.literalGuards.contains(text::lowercased(out.back().text))) {
            out.append(token);
            ++i;
            continue;
        }
        // In "three point five" the middle word stays a word when the pack lists it as a decimal
        // word, even if it is also a command. Both neighbours must be numbers.
        if (pack.numbers && i > 0 && pack.numbers->decimalWords.contains(lower[i]) && i + 1 < tokens.size() &&
            tokens[i - 1].isWord() && tokens[i + 1].isWord() && isNumberWord(tokens[i - 1].text, *pack.numbers) &&
            isNumberWord(tokens[i + 1].text, *pack.numbers)) {
            out.append(token);
            ++i;
            continue;
        }
        const DictationCommandEntry* match = nullptr;
        // The first match in pack order wins, so a longer phrase must be listed before a shorter
        // one that begins it.
        for (const DictationCommandEntry& entry : pack.commands) {
            const qsizetype n = entry.phrase.size();
            // An empty phrase would match without moving i, and the outer loop would never end.
            if (n == 0 || i + n > tokens.size()) {
                continue;
            }
            bool equal = true;
            for (qsizetype k = 0; k < n && equal; ++k) {
                equal = tokens[i + k].isWord() && lower[i + k] == entry.phrase[k];
            }
            if (equal) {
                match = &entry;
                break;
            }
        }
        if (!match) {
            out.append(token);
            ++i;
            continue;
        }
        i += match->phrase.size();
        using C = DictationCommand::Kind;
        const C kind = match->command.kind;
        switch (kind) {
        case C::newLine: lineBreakAtLeast(out, 1); break;
        case C::newParagraph: lineBreakAtLeast(out, 2); break;
        case C::openQuote: out.append(DictationToken::open(pack.openQuote)); break;
        case C::closeQuote:
            removeTrailingComma(out);
            out.append(DictationToken::close(pack.closeQuote));
            break;
        case C::openParenthesis: out.append(DictationToken::open(QStringLiteral("("))); break;
        case C::closeParenthesis:
            removeTrailingComma(out);
            out.append(DictationToken::close(QStringLiteral(")")));
            break;
        case C::bullet:
            // A bullet starts its own line, but directly after a break or a marker no further
            // break is needed. Saying it twice gives one marker.
            if (!out.isEmpty() && out.back().kind != Kind::lineBreak && out.back().kind != Kind::listMarker) {
                out.append(DictationToken::lineBreak(1));
            }
            if (out.isEmpty() || out.back().kind != Kind::listMarker) {
                out.append(DictationToken::listMarker(QStringLiteral("-")));
            }
            break;
        case C::scratchThat: dropLastSentence(out); break;
        case C::punctuation:
            // The spoken mark takes the place of soft marks already at the end. With no text
            // before it, it is dropped, though its phrase is still consumed.
            while (!out.isEmpty() && out.back().kind == Kind::punct && soft.contains(out.back().text)) {
                out.removeLast();
            }
            if (out.isEmpty()) {
                break;
            }
            // A question or exclamation mark still standing here outranks the spoken mark, which
            // is dropped.
            if (out.back().kind == Kind::punct && (out.back().text.contains(u'?') || out.back().text.contains(u'!'))) {
                break;
            }
            out.append(DictationToken::punct(match->command.mark));
            break;
        }
        // Soft marks right after a phrase go with it, so a new line does not begin with one. After
        // a closing quote or parenthesis they stay, since they can punctuate the sentence around
        // it.
        if (kind != C::closeQuote && kind != C::closeParenthesis) {
            while (i < tokens.size() && tokens[i].kind == Kind::punct && soft.contains(tokens[i].text)) {
                ++i;
            }
        }
    }
    return out;
}

}  // namespace orbly::DictationStages
