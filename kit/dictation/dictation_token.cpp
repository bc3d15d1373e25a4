/*
 * Splits text into typed tokens and joins such tokens back into text with normal spacing. tokenize
 * normalises the input, cuts it into lines and blank-free chunks, and passes each chunk that is
 * not a list marker to tokenizeChunk, which peels marks and quotes off both ends. One flag for
 * open straight quotes travels through all chunks of a call, so chunks must be handled in reading
 * order. splitsPlainly is a quick test for text that needs none of this, and must flag every
 * character the splitting rules react to.
 */
#include "kit/dictation/dictation_token.h"

#include "kit/clipboard/clipboard_text_util.h"
#include "kit/dictation/dictation_language_pack.h"
#include "kit/foundation/qstring_text.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <bitset>

namespace orbly {

namespace {

const QSet<QString>& punctuationSet() {
    static const QSet<QString> set{",", ".", "?", "!", ":", ";", QStringLiteral("\u2026")};
    return set;
}

const QSet<QString>& openingSet() {
    static const QSet<QString> set{"(",
                                   "[",
                                   "{",
                                   QStringLiteral("\u201C"),
                                   QStringLiteral("\u201E"),
                                   QStringLiteral("\u00AB"),
                                   QStringLiteral("\u2018"),
                                   QStringLiteral("\u00BF"),
                                   QStringLiteral("\u00A1")};
    return set;
}

const QSet<QString>& closingSet() {
    static const QSet<QString> set{")", "]", "}", QStringLiteral("\u201D"), QStringLiteral("\u00BB"),
                                   QStringLiteral("\u2019")};
    return set;
}

const QSet<QString>& dashSet() {
    static const QSet<QString> set{"-", "--", QStringLiteral("\u2013"), QStringLiteral("\u2014")};
    return set;
}

const QString kStraightQuote = QStringLiteral("\"");

// Accepts one or two digits with "." or ")", so "12." is a marker while "123." is too long and
// "a)" has no digit. The length check also keeps a bare "." out, for which all_of would see no
// digits and return true.
bool isListMarkerWord(QStringView chunk) {
    if (chunk == u"-" || chunk == u"\u2022" || chunk == u"*") {
        return true;
    }
    // ASCII only, so code units are characters here.
    if (chunk.size() < 2 || chunk.size() > 3) {
        return false;
    }
    const QChar last = chunk.back();
    if (last != u'.' && last != u')') {
        return false;
    }
    return std::all_of(chunk.begin(), chunk.end() - 1, [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool isMiddlePunct(const QString& c) {
    return punctuationSet().contains(c) || c == u"-" || c == u"\u2013" || c == u"\u2014";
}

}  // namespace

QSet<QString> DictationToken::punctuationCharacters() { return punctuationSet(); }
QSet<QString> DictationToken::openingCharacters() { return openingSet(); }
QSet<QString> DictationToken::closingCharacters() { return closingSet(); }
QSet<QString> DictationToken::dashes() { return dashSet(); }

// Tests with contains because neighbouring marks share one token, such as "?!".
bool DictationToken::isSentenceEnd(const DictationToken& token) {
    return token.kind == Kind::punct && (token.text.contains(u'.') || token.text.contains(u'?') ||
                                         token.text.contains(u'!') || token.text == u"\u2026");
}

// Peels marks off the front, then off the back, and keeps what is left as one token. The chunk
// "Hello," with its straight quotes gives open, the word Hello, a comma and close, with
// insideQuote true after the first quote and false after the last.
QList<DictationToken> DictationToken::tokenizeChunk(QStringView chunk, const DictationLanguagePack& pack,
                                                    bool& insideQuote) {
    QStringList chars = text::graphemes(chunk);
    // White space other than line breaks does not count around the pack's quotes.
    const QString openQuote = clipboard_text::trimmedHorizontally(pack.openQuote).toString();
    const QString closeQuote = clipboard_text::trimmedHorizontally(pack.closeQuote).toString();
    qsizetype first = 0;
    qsizetype last = chars.size();  // one past
    QList<DictationToken> leading;
    QList<DictationToken> trailing;  // built back to front

    const auto straightQuote = [&](QList<DictationToken>& into, bool atFront) {
        DictationToken token = insideQuote ? close(kStraightQuote) : open(kStraightQuote);
        insideQuote = !insideQuote;
        if (atFront) {
            into.prepend(std::move(token));
        } else {
            into.append(std::move(token));
        }
    };

    while (first < last) {
        const QString& c = chars[first];
        // A comma, semicolon or colon in front is split off only if something follows; a full stop
        // is not, so ".env" stays one word.
        if ((c == u"," || c == u";" || c == u":") && last - first > 1) {
            leading.append(punct(c));
        } else if (openingSet().contains(c) || c == openQuote) {
            leading.append(open(c));
        } else if (c == kStraightQuote) {
            straightQuote(leading, false);
        } else {
            break;
        }
        ++first;
    }
    if (first < last) {
        while (first < last) {
            const QString& c = chars[last - 1];
            if (punctuationSet().contains(c)) {
                if (c == u".") {
                    // The pack's abbreviations are compared in lower case and without their last
                    // dot: if it lists "dr", "Dr." stays one word with its dot.
                    QString before;
                    for (qsizetype i = first; i < last - 1; ++i) {
                        before += chars[i];
                    }
                    if (pack.abbreviations.contains(text::lowercased(before))) {
                        break;
                    }
                }
                // Reading runs backwards, so each mark goes in front: "?!" meets "!" first and
                // then becomes one token.
                if (!trailing.isEmpty() && trailing.front().kind == Kind::punct) {
                    trailing.front().text.prepend(c);
                } else {
                    trailing.prepend(punct(c));
                }
            } else if (closingSet().contains(c)) {
                trailing.prepend(close(c));
            } else if (c == closeQuote && c != openQuote) {
                trailing.prepend(close(c));
            } else if (c == kStraightQuote) {
                straightQuote(trailing, true);
            } else {
                break;
            }
            --last;
        }
    }
    QList<DictationToken> out = std::move(leading);
    if (first < last) {
        QString middle;
        bool allPunct = true;
        for (qsizetype i = first; i < last; ++i) {
            middle += chars[i];
            allPunct = allPunct && isMiddlePunct(chars[i]);
        }
        // With only marks inside, "--" becomes a punct, while "well-known" keeps its hyphen as
        // part of a word.
        out.append(allPunct ? punct(middle) : word(middle));
    }
    out.append(trailing);
    for (DictationToken& token : out) {
        // Dots that were merged above are evened out: two become ".", three or more become "…".
        // Mixed runs such as "?.." stay.
        if (token.kind == Kind::punct && token.text.size() > 1 &&
            std::all_of(token.text.begin(), token.text.end(), [](QChar c) { return c == u'.'; })) {
            token.text = token.text.size() == 2 ? QStringLiteral(".") : QStringLiteral("\u2026");
        }
    }
    return out;
}

QList<DictationToken> DictationToken::tokenize(QStringView input, const DictationLanguagePack& pack) {
    QString textValue = text::nfc(input);
    textValue.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    textValue.replace(u'\r', u'\n');
    const QStringList lines = textValue.split(u'\n');
    QList<DictationToken> out;
    // Breaks are counted but written only when a line with content follows, so blank lines at the
    // start and the end vanish. "a", two blank lines and "b" count three breaks, capped to a count
    // of 2.
    int pendingBreaks = 0;
    bool insideQuote = false;
    for (qsizetype l = 0; l < lines.size(); ++l) {
        if (l > 0) {
            ++pendingBreaks;
        }
        QStringList chunks;
        for (const QString& spaced : lines[l].split(u' ', Qt::SkipEmptyParts)) {
            chunks.append(spaced.split(u'\t', Qt::SkipEmptyParts));
        }
        if (chunks.isEmpty()) {
            continue;
        }
        if (pendingBreaks > 0) {
            if (!out.isEmpty()) {
                out.append(lineBreak(std::min(pendingBreaks, 2)));
            }
            pendingBreaks = 0;
        }
        for (qsizetype c = 0; c < chunks.size(); ++c) {
            // A marker needs more text after it on its line; a lone "-" goes through tokenizeChunk
            // and becomes a punct.
            if (c == 0 && chunks.size() >= 2 && isListMarkerWord(chunks[c])) {
                out.append(listMarker(chunks[c]));
            } else {
                out.append(tokenizeChunk(chunks[c], pack, insideQuote));
            }
        }
    }
    return out;
}

// Answers false in doubt, which costs the caller only a full tokenize: "well-known" is refused for
// its hyphen although it would be a single word. A true answer must be exact.
bool DictationToken::splitsPlainly(QStringView input, const DictationLanguagePack& pack) {
    // Every character that any token rule looks at; list markers all hold one of them too.
    // ASCII ones in a table, the few others in a list: this runs for every heard phrase of
    // the dictionary.
    struct Special {
        std::array<bool, 128> ascii{};
        // The others all lie below U+2100.
        std::bitset<0x2100> other;
    };
    static const Special special = [] {
        Special s;
        const auto add = [&s](QStringView chars) {
            for (const QChar c : chars) {
                if (c.unicode() < s.ascii.size()) {
                    s.ascii[c.unicode()] = true;
                } else {
                    // A mark at or above U+2100 added to one of the sets needs a larger table;
                    // without the assert, std::bitset::set throws here.
                    Q_ASSERT(c.unicode() < s.other.size());
                    s.other.set(c.unicode());
                }
            }
        };
        // Characters the tokenizer reacts to that are in none of the four sets.
        add(u"\t\n\r\"\u2022*");
        for (const QSet<QString>* set : {&punctuationSet(), &openingSet(), &closingSet(), &dashSet()}) {
            for (const QString& member : *set) {
                add(member);
            }
        }
        return s;
    }();
    // The pack's quotes, whatever they hold.
    std::array<bool, 128> asciiQuote{};
    QVarLengthArray<char16_t, 8> otherQuote;
    for (const QString* quote : {&pack.openQuote, &pack.closeQuote}) {
        for (const QChar c : *quote) {
            if (c.unicode() < asciiQuote.size()) {
                asciiQuote[c.unicode()] = true;
            } else {
                otherQuote.append(c.unicode());
            }
        }
    }
    // Characters that are in composed form whatever stands around them: Latin below the
    // combining marks, basic Greek and Cyrillic letters, CJK ideographs, emoji, ZWJ, VS16.
    const auto composedAlways = [](char32_t c) {
        return c < 0x300 || (c >= 0x391 && c <= 0x3C9) || (c >= 0x410 && c <= 0x44F) ||
               (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x1F300 && c <= 0x1FAFF) || c == 0x200D || c == 0xFE0F;
    };
    bool composedForSure = true;
    for (qsizetype i = 0; i < input.size();) {
        const char16_t unit = input[i].unicode();
        if (unit < special.ascii.size()) {
            if (special.ascii[unit] || asciiQuote[unit]) {
                return false;
            }
            ++i;
            continue;
        }
        if ((unit < special.other.size() && special.other.test(unit)) || otherQuote.contains(unit)) {
            return false;
        }
        // The call must stand on the left of &&: it moves i forward, and once composedForSure is
        // false a skipped call would leave the loop stuck on this character.
        composedForSure = composedAlways(text::nextCodePoint(input, i)) && composedForSure;
    }
    // Text with a character outside those ranges, for instance Hangul, pays for a real NFC
    // comparison rather than being refused.
    return composedForSure || text::nfc(input) == input;
}

// Spacing depends only on a token and the one before it: words and opening marks take a space
// after a word, a punct or a closing mark. Word "Say", open "(", word "hi", close ")" and punct
// "." give "Say (hi).".
QString DictationToken::render(const QList<DictationToken>& tokens) {
    QString out;
    const DictationToken* previous = nullptr;
    const auto dropTrailingSpaces = [&] {
        while (out.endsWith(u' ')) {
            out.chop(1);
        }
    };
    for (const DictationToken& token : tokens) {
        switch (token.kind) {
        case Kind::word:
        case Kind::open:
            if (previous && (previous->kind == Kind::word || previous->kind == Kind::punct ||
                             previous->kind == Kind::close)) {
                out += u' ';
            }
            out += token.text;
            break;
        case Kind::punct:
            if (previous && dashSet().contains(token.text)) {
                out += u' ';
            }
            out += token.text;
            break;
        case Kind::close:
            out += token.text;
            break;
        case Kind::lineBreak:
            // A list marker leaves a space behind it, which would otherwise end the line.
            dropTrailingSpaces();
            out += QString(std::max(token.count, 0), u'\n');
            break;
        case Kind::listMarker:
            // A marker begins its own line; after a lineBreak token that line has already been
            // started.
            if (previous && previous->kind != Kind::lineBreak) {
                dropTrailingSpaces();
                out += u'\n';
            }
            out += token.text;
            out += u' ';
            break;
        }
        previous = &token;
    }
    return text::trimmed(out);
}

}  // namespace orbly
