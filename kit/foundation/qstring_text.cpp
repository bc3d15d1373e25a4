/*
 * Gives Qt strings the Unicode operations of the core. Most functions walk the text with
 * nextCodePoint, which decodes UTF-16 and turns a lone surrogate into U+FFFD, so they agree on
 * what a code point is. Characters are found by feeding these code points to a GraphemeBreaker;
 * upper and lower case are mapped directly in UTF-16, while folding and normalisation take a round
 * trip through UTF-8. No state is kept between calls.
 */
#include "kit/foundation/qstring_text.h"

#include "kit/foundation/text.h"

#include <QStringDecoder>

#include <string>
#include <string_view>

namespace orbly::text {

QString fromUtf8(std::string_view bytes) {
    // Stateless: a sequence cut off at the end becomes U+FFFD instead of waiting for more.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    return decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// Moves by two units for a valid pair and by one otherwise, so loops built on it always advance.
// D83D DE00 gives U+1F600, while a high surrogate at the end or before anything but a low one
// gives U+FFFD and leaves the next unit unread.
char32_t nextCodePoint(QStringView text, qsizetype& index) {
    const char16_t unit = text[index++].unicode();
    if (QChar::isHighSurrogate(unit) && index < text.size() &&
        QChar::isLowSurrogate(text[index].unicode())) {
        return QChar::surrogateToUcs4(unit, text[index++].unicode());
    }
    if (QChar::isSurrogate(unit)) {
        return kReplacementCharacter;
    }
    return unit;
}

namespace {


// Calls `onStart(index)` at the UTF-16 index where each character starts; stops early when it
// returns false.
template <typename OnStart>
void forEachClusterStart(QStringView text, OnStart onStart) {
    GraphemeBreaker breaker;
    qsizetype index = 0;
    while (index < text.size()) {
        const qsizetype start = index;
        // The breaker carries context from one code point to the next, so it has to see each in
        // order; that is why it stands first in the condition. With "e", U+0301, "x" the starts
        // are 0 and 2.
        if (breaker.startsCluster(nextCodePoint(text, index)) && !onStart(start)) {
            return;
        }
    }
}

// UTF-16 index where the character with this zero-based number starts. With too few characters it
// stays at text.size(), which callers can slice at without a check.
qsizetype clusterIndex(QStringView text, qsizetype character) {
    qsizetype found = text.size();
    qsizetype seen = 0;
    forEachClusterStart(text, [&](qsizetype start) {
        if (seen++ == character) {
            found = start;
            return false;
        }
        return true;
    });
    return found;
}

template <typename Transform>
QString viaUtf8(QStringView text, Transform transform) {
    // Not QStringView::toUtf8: it turns a lone surrogate into '?', the core expects U+FFFD.
    std::string utf8;
    // A lower bound: each UTF-16 unit becomes at least one byte.
    utf8.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype index = 0; index < text.size();) {
        appendUtf8(utf8, nextCodePoint(text, index));
    }
    const std::string out = transform(std::string_view(utf8));
    return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
}

}  // namespace

qsizetype graphemeCount(QStringView text) {
    qsizetype count = 0;
    forEachClusterStart(text, [&count](qsizetype) {
        ++count;
        return true;
    });
    return count;
}

// A character is complete only when the next one starts, so each start appends the one before it.
// For "ab", start 0 appends nothing, start 1 appends "a", and "b" is added after the walk.
QStringList graphemes(QStringView text) {
    QStringList clusters;
    qsizetype begin = 0;
    forEachClusterStart(text, [&](qsizetype start) {
        if (start > 0) {
            clusters.append(text.sliced(begin, start - begin).toString());
            begin = start;
        }
        return true;
    });
    // The last character has no start after it. Empty text skips this and gives an empty list.
    if (!text.isEmpty()) {
        clusters.append(text.sliced(begin).toString());
    }
    return clusters;
}

QString graphemePrefix(QStringView text, qsizetype maxCharacters) {
    if (maxCharacters <= 0) {
        return {};
    }
    // Cuts where the first unwanted character starts: "abcd" with 2 cuts at index 2. A shorter
    // text comes back whole.
    return text.first(clusterIndex(text, maxCharacters)).toString();
}

QString graphemeSuffix(QStringView text, qsizetype maxCharacters) {
    if (maxCharacters <= 0) {
        return {};
    }
    // Walks the text twice, once to count and once to find the cut.
    const qsizetype total = graphemeCount(text);
    // Needed for short texts: a negative number would match no character in clusterIndex, and the
    // result would be empty instead of the whole text.
    if (total <= maxCharacters) {
        return text.toString();
    }
    return text.sliced(clusterIndex(text, total - maxCharacters)).toString();
}

namespace {

// Maps code point by code point in UTF-16, without a trip through UTF-8.
QString mappedPerCodePoint(QStringView text, char32_t (*map)(char32_t) noexcept) {
    QString out;
    out.reserve(text.size());
    for (qsizetype index = 0; index < text.size();) {
        const char32_t c = map(nextCodePoint(text, index));
        // Code points from U+10000 up need two units; casting them to char16_t would cut off the
        // high bits.
        if (QChar::requiresSurrogates(c)) {
            out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::lowSurrogate(c)));
        } else {
            out.append(QChar(static_cast<char16_t>(c)));
        }
    }
    return out;
}

// Text already in NFC as it stands: below U+0300 every code point is a starter that
// nothing composes with, and one with a canonical decomposition is its own composition;
// above, only code points that take no part in normalisation.
bool isPlainlyComposed(QStringView text) {
    for (qsizetype index = 0; index < text.size();) {
        if (text[index].unicode() < 0x300) {
            // Units below U+0300 are never surrogates, so they need no decoding.
            ++index;
        } else {
            // Noted before decoding, because a real U+FFFD in the text decodes to the same value
            // as a lone surrogate, and only the latter has to take the long way.
            const bool surrogate = text[index].isSurrogate();
            const char32_t c = nextCodePoint(text, index);
            // A lone surrogate must still become U+FFFD.
            if ((surrogate && c == kReplacementCharacter) || !isNormalizationInert(c)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

QString lowercased(QStringView text) {
    return mappedPerCodePoint(text, lowercasedCodePoint);
}

QString uppercased(QStringView text) {
    return mappedPerCodePoint(text, uppercasedCodePoint);
}

QString caseFolded(QStringView text) {
    // The std::string_view argument picks the UTF-8 overload, so this does not call itself. The
    // same holds for the functions below.
    return viaUtf8(text, [](std::string_view s) { return caseFolded(s); });
}

QString foldedForSearch(QStringView text) {
    return viaUtf8(text, [](std::string_view s) { return foldedForSearch(s); });
}

QString nfc(QStringView text) {
    // Saves the round trip through UTF-8 for most ordinary Latin text. A false answer only means
    // the text has to be normalised in full, not that it would change.
    if (isPlainlyComposed(text)) {
        return text.toString();
    }
    return viaUtf8(text, [](std::string_view s) { return nfc(s); });
}

QString nfd(QStringView text) {
    return viaUtf8(text, [](std::string_view s) { return nfd(s); });
}

QString nfkc(QStringView text) {
    return viaUtf8(text, [](std::string_view s) { return nfkc(s); });
}

QString nfkd(QStringView text) {
    return viaUtf8(text, [](std::string_view s) { return nfkd(s); });
}

QString trimmed(QStringView text) {
    // Every White_Space code point is in the BMP, so one UTF-16 unit each.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhitespace(text[begin].unicode())) {
        ++begin;
    }
    // Stops at begin, so text of white space alone gives an empty result and not a negative
    // length.
    while (end > begin && isWhitespace(text[end - 1].unicode())) {
        --end;
    }
    return text.sliced(begin, end - begin).toString();
}

QStringView trimmedWhere(QStringView text, bool (*drop)(char32_t)) {
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype next = start;
        // Decodes on a copy of the index, so start moves only past code points that were dropped.
        if (!drop(nextCodePoint(text, next))) {
            break;
        }
        start = next;
    }
    qsizetype end = text.size();
    while (end > start) {
        // Step back over one code point: a surrogate pair or one unit.
        qsizetype previous = end - 1;
        // The check against start keeps the step inside the part that is left. Without pairing,
        // drop would be given U+FFFD for half of a pair.
        if (previous > start && text[previous].isLowSurrogate() && text[previous - 1].isHighSurrogate()) {
            --previous;
        }
        qsizetype probe = previous;
        if (!drop(nextCodePoint(text, probe))) {
            break;
        }
        end = previous;
    }
    return text.sliced(start, end - start);
}

QList<QStringView> lineViews(QStringView text) {
    QList<QStringView> lines;
    qsizetype lineStart = 0;
    qsizetype index = 0;
    while (index < text.size()) {
        const qsizetype start = index;
        const char32_t c = nextCodePoint(text, index);
        if (!isNewline(c)) {
            continue;
        }
        // Takes the LF along with its CR; otherwise "a\r\nb" would give an empty line between "a"
        // and "b".
        if (c == U'\r' && index < text.size() && text[index] == u'\n') {
            ++index;
        }
        // Ends at start, before the newline, while the next line begins at index, after it.
        lines.append(text.sliced(lineStart, start - lineStart));
        lineStart = index;
    }
    // The rest is added even when empty: "a\n" gives "a" and an empty line, and empty text gives
    // one empty line.
    lines.append(text.sliced(lineStart));
    return lines;
}

}  // namespace orbly::text
