/*
 * Shapes finished dictation tokens to a writing style: numbered steps, email layout, plain or
 * typographic marks, closing punctuation and capitals. applyTone drives the other functions, each
 * step working on the token list that the one before it left. The order matters, because steps and
 * layout add line breaks and list markers, which later mark where the last line begins and where a
 * sentence starts. Each language's words, such as greetings, sign-offs and step words, come from
 * the pack.
 */
#include "kit/dictation/dictation_stages.h"

#include "kit/dictation/dictation_stage_text.h"

#include <QHash>

namespace orbly::DictationStages {

namespace {

using Kind = DictationToken::Kind;

using detail::firstCodePoint;
using detail::firstPhraseAt;

bool isBreakOrMarker(const DictationToken& token) {
    return token.kind == Kind::lineBreak || token.kind == Kind::listMarker;
}

// The name under a sign-off: a word starting with an upper-case letter.
bool isNameWord(const DictationToken& token) {
    if (!token.isWord()) {
        return false;
    }
    const char32_t c = firstCodePoint(token.text);
    return text::isLetter(c) && QChar::isUpper(c);
}

}  // namespace

QList<std::pair<QString, QString>> straightenTable() {
    static const QList<std::pair<QString, QString>> table{
        {QStringLiteral("\u201C"), QStringLiteral("\"")}, {QStringLiteral("\u201D"), QStringLiteral("\"")},
        {QStringLiteral("\u201E"), QStringLiteral("\"")}, {QStringLiteral("\u00AB"), QStringLiteral("\"")},
        {QStringLiteral("\u00BB"), QStringLiteral("\"")}, {QStringLiteral("\u2018"), QStringLiteral("'")},
        {QStringLiteral("\u2019"), QStringLiteral("'")},  {QStringLiteral("\u2014"), QStringLiteral("-")},
        {QStringLiteral("\u2013"), QStringLiteral("-")},  {QStringLiteral("\u2026"), QStringLiteral("...")}};
    return table;
}

// Keys are matched exactly, so both the straight and the curly apostrophe need an entry.
QHash<QString, QString> pronounI() {
    static const QHash<QString, QString> table{
        {QStringLiteral("i"), QStringLiteral("I")},
        {QStringLiteral("i'm"), QStringLiteral("I'm")},
        {QStringLiteral("i'll"), QStringLiteral("I'll")},
        {QStringLiteral("i've"), QStringLiteral("I've")},
        {QStringLiteral("i'd"), QStringLiteral("I'd")},
        {QStringLiteral("i\u2019m"), QStringLiteral("I\u2019m")},
        {QStringLiteral("i\u2019ll"), QStringLiteral("I\u2019ll")},
        {QStringLiteral("i\u2019ve"), QStringLiteral("I\u2019ve")},
        {QStringLiteral("i\u2019d"), QStringLiteral("I\u2019d")}};
    return table;
}

// Reads a step word and the word after it as a number from 1 to 99. With "step" in the pack, "step
// 3" gives 3; "step 0", "step 100" and a number too long for qlonglong give nothing.
std::optional<int> stepNumber(const DictationTokens& tokens, qsizetype position, const DictationLanguagePack& pack) {
    if (position < 0 || position + 1 >= tokens.size() || !tokens[position].isWord() ||
        !tokens[position + 1].isWord() || !pack.stepWords.contains(text::lowercased(tokens[position].text))) {
        return std::nullopt;
    }
    const QString next = text::lowercased(tokens[position + 1].text);
    QStringView digits = next;
    if (digits.startsWith(u'+') || digits.startsWith(u'-')) {
        digits = digits.sliced(1);
    }
    if (!digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        bool ok = false;
        const qlonglong value = next.toLongLong(&ok);
        if (ok && value >= 1 && value <= 99) {
            return int(value);
        }
    } else if (pack.numbers) {
        const auto value = pack.numbers->valueOf(next);
        if (value && *value >= 1 && *value <= 99) {
            return int(*value);
        }
    }
    return std::nullopt;
}

// Finds the step phrases first and then copies the tokens with each phrase turned into a marker.
// If the pack knows "step", "one" and "two", then "step one open the file, step two save it" has
// starts at tokens 0 and 6 and renders as "1. open the file" and "2. save it" on two lines.
DictationTokens numberSteps(const DictationTokens& tokens, const DictationLanguagePack& pack) {
    QHash<qsizetype, int> starts;
    for (qsizetype a = 0; a < tokens.size(); ++a) {
        if (a > 0) {
            // A step must begin the text or follow a mark, an opening bracket or quote, a break or
            // a marker, so "see step two" in mid-sentence is left alone.
            const Kind previous = tokens[a - 1].kind;
            if (previous != Kind::punct && previous != Kind::open && !isBreakOrMarker(tokens[a - 1])) {
                continue;
            }
        }
        if (const auto k = stepNumber(tokens, a, pack)) {
            starts.insert(a, *k);
        }
    }
    // One step alone is no list, so the text stays as it was.
    if (starts.size() < 2) {
        return tokens;
    }
    const QSet<QString> soft = softPunctuation();
    DictationTokens out;
    qsizetype i = 0;
    while (i < tokens.size()) {
        const auto start = starts.constFind(i);
        if (start == starts.cend()) {
            out.append(tokens[i]);
            ++i;
            continue;
        }
        // The comma that led to the next step would hang at the end of the line; full stops stay.
        while (!out.isEmpty() && out.back().kind == Kind::punct &&
               (out.back().text == u"," || out.back().text == u";" || out.back().text == u":")) {
            out.removeLast();
        }
        if (!out.isEmpty() && !isBreakOrMarker(out.back())) {
            out.append(DictationToken::lineBreak(1));
        }
        out.append(DictationToken::listMarker(QString::number(*start) + u'.'));
        // Both words of the phrase go. No start can be skipped by this, since a word directly
        // after a word is never one.
        i += 2;
        while (i < tokens.size() && tokens[i].kind == Kind::punct && soft.contains(tokens[i].text)) {
            ++i;
        }
    }
    return out;
}

// Sets off the greeting and the sign-off, each only when its pattern fits fully; otherwise the
// tokens pass through unchanged. "Hi team, thanks" with "hi" as a greeting gets a blank line after
// the comma.
DictationTokens layoutEmail(const DictationTokens& input, const DictationLanguagePack& pack) {
    DictationTokens tokens = input;
    if (firstPhraseAt(tokens, 0, pack.greetings)) {
        for (qsizetype k = 0; k < std::min<qsizetype>(7, tokens.size()); ++k) {
            if (!tokens[k].isPunct(u",")) {
                continue;
            }
            bool wordsBefore = true;
            for (qsizetype b = 0; b < k && wordsBefore; ++b) {
                wordsBefore = tokens[b].isWord();
            }
            if (wordsBefore && k + 1 < tokens.size() && tokens[k + 1].isWord()) {
                tokens.insert(k + 1, DictationToken::lineBreak(2));
            }
            break;
        }
    }
    const qsizetype count = tokens.size();
    // Goes backwards, so the last fitting sign-off wins. With fewer than three tokens the signed
    // index keeps the loop from running.
    for (qsizetype s = count - 2; s >= 1; --s) {
        const DictationToken& before = tokens[s - 1];
        if (!DictationToken::isSentenceEnd(before) && !isBreakOrMarker(before)) {
            continue;
        }
        const QStringList* signOff = firstPhraseAt(tokens, s, pack.signOffs);
        if (!signOff) {
            continue;
        }
        const qsizetype a = s + signOff->size();
        if (a >= count || !tokens[a].isPunct(u",")) {
            continue;
        }
        // After a double break the name search starts on the break itself, finds no name, and the
        // candidate is passed over.
        const bool brokenAlready = a + 1 < count && tokens[a + 1] == DictationToken::lineBreak(1);
        const qsizetype nameStart = brokenAlready ? a + 2 : a + 1;
        qsizetype nameEnd = nameStart;
        while (nameEnd < count && isNameWord(tokens[nameEnd])) {
            ++nameEnd;
        }
        const qsizetype nameLength = nameEnd - nameStart;
        if (nameLength < 1 || nameLength > 3) {
            continue;
        }
        bool onlyStops = true;
        for (qsizetype k = nameEnd; k < count && onlyStops; ++k) {
            onlyStops = tokens[k].isPunct(u".") || tokens[k].isPunct(u"!");
        }
        if (!onlyStops) {
            continue;
        }
        // Marks after the name are dropped. Edits run from the back to the front, so the indices a
        // and s stay valid for the steps that follow.
        tokens.resize(nameEnd);
        if (!brokenAlready) {
            tokens.insert(a + 1, DictationToken::lineBreak(1));
        }
        DictationToken& previous = tokens[s - 1];
        // A blank line is kept as it is, a single break or a list marker is replaced by one, and
        // after a sentence one is inserted.
        if (previous == DictationToken::lineBreak(2)) {
        } else if (isBreakOrMarker(previous)) {
            previous = DictationToken::lineBreak(2);
        } else {
            tokens.insert(s, DictationToken::lineBreak(2));
        }
        break;
    }
    return tokens;
}

// Spots words whose spelling would suffer from a capital: "main.cpp" ends in a letter after a
// single dot and "iPhone" has a capital past its first character. "3.5" and "wait..now" do not
// count.
bool keepsCase(const QString& word) {
    if (word.contains(u'`') || word.contains(u'/') || word.contains(u'@') || word.contains(u'_')) {
        return true;
    }
    const QStringList chars = text::graphemes(word);
    if (word.contains(u'.') && !word.contains(QStringLiteral("..")) && !chars.isEmpty() &&
        text::isLetter(firstCodePoint(chars.back()))) {
        return true;
    }
    for (qsizetype k = 1; k < chars.size(); ++k) {
        const char32_t c = firstCodePoint(chars[k]);
        if (text::isLetter(c) && QChar::isUpper(c)) {
            return true;
        }
    }
    return false;
}

// atStart is used up by the first word even when that word is left unchanged, so in "3 apples" the
// second word stays lower case.
DictationTokens capitalizeSentences(const DictationTokens& input, const DictationLanguagePack& pack) {
    DictationTokens tokens = input;
    const bool english = pack.code == u"en";
    const QHash<QString, QString> pronouns = english ? pronounI() : QHash<QString, QString>();
    bool atStart = true;
    for (DictationToken& token : tokens) {
        switch (token.kind) {
        case Kind::word: {
            const char32_t first = firstCodePoint(token.text);
            if (atStart && text::isLetter(first) && QChar::isLower(first) && !keepsCase(token.text)) {
                // Qt's full mapping: the upper case of a character may be longer ("ß" → "SS").
                const QString head = text::graphemePrefix(token.text, 1);
                token.text = head.toUpper() + token.text.sliced(head.size());
            } else if (english) {
                if (const auto it = pronouns.constFind(token.text); it != pronouns.cend()) {
                    token.text = *it;
                }
            }
            atStart = false;
            break;
        }
        case Kind::punct:
            if (token.text.contains(u'.') || token.text.contains(u'?') || token.text.contains(u'!')) {
                atStart = true;
            }
            break;
        case Kind::lineBreak:
        case Kind::listMarker: atStart = true; break;
        // Brackets and quotes leave atStart alone, so the first word inside them still gets its
        // capital.
        case Kind::open:
        case Kind::close: break;
        }
    }
    return tokens;
}

DictationTokens applyTone(const DictationTokens& input, const DictationToneRules& rules,
                          const DictationLanguagePack& pack) {
    DictationTokens tokens = input;
    if (rules.numberedSteps) {
        tokens = numberSteps(tokens, pack);
    }
    if (rules.emailLayout) {
        tokens = layoutEmail(tokens, pack);
    }
    if (!rules.smartPunctuation) {
        const auto table = straightenTable();
        for (DictationToken& token : tokens) {
            if (token.kind == Kind::lineBreak || token.kind == Kind::listMarker) {
                continue;
            }
            for (const auto& [from, to] : table) {
                token.text.replace(from, to);
            }
        }
    }
    using F = DictationToneRules::FinalPunctuation;
    if (rules.finalPunctuation == F::ensure && !tokens.isEmpty() && tokens.back().isWord()) {
        // Counts words on the last line only. "see you tomorrow" has three and gets a full stop,
        // while a sign-off name of one or two words stays bare.
        qsizetype words = 0;
        for (qsizetype k = tokens.size() - 1; k >= 0 && !isBreakOrMarker(tokens[k]); --k) {
            words += tokens[k].isWord() ? 1 : 0;
        }
        if (words >= 3) {
            tokens.append(DictationToken::punct(QStringLiteral(".")));
        }
    } else if (rules.finalPunctuation == F::dropPeriod && !tokens.isEmpty() && tokens.back().isPunct(u".")) {
        // Only a token that is exactly "." goes, so "…" and "?" stay.
        tokens.removeLast();
    }
    if (rules.capitalizeSentences) {
        tokens = capitalizeSentences(tokens, pack);
    }
    return tokens;
}

}  // namespace orbly::DictationStages
