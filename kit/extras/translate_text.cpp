/*
 * Decides whether a text is worth translating, shortens it if needed and works out the language
 * code to translate into. prepare tests and measures a trimmed view of its input, using cheap
 * UTF-16 sizes before it counts grapheme clusters. resolvedTarget prefers the stored code and
 * otherwise passes the first preferred language through normalizedLanguage. The functions share no
 * state, so they can be called in any order.
 */
#include "kit/extras/translate_text.h"

#include "kit/extras/extras_text.h"
#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"
#include "kit/notch/notch_text.h"

#include <algorithm>

namespace orbly::TranslateText {

namespace {

// The index of a white space is also the number of characters before it, so 3001 is the least that
// counts as more than 3000.
constexpr qsizetype kMinimumKeptAtSpace = 3001;

// A single token that names a link or a file rather than words to translate.
bool isLinkOrPath(QStringView token) {
    const QString head = text::lowercased(token.first(std::min<qsizetype>(token.size(), 8)));
    return head.startsWith(u"http://") || head.startsWith(u"https://") || head.startsWith(u"file://") ||
           token.startsWith(u'/') || token.startsWith(u"~/");
}

}  // namespace

std::optional<QString> prepare(const std::optional<QString>& input) {
    if (!input) {
        return std::nullopt;
    }
    const QStringView trimmed = notchtext::trimmedWhitespace(*input);
    bool hasLetter = false;
    bool hasWhitespace = false;
    for (qsizetype index = 0; index < trimmed.size();) {
        const char32_t codePoint = text::nextCodePoint(trimmed, index);
        hasLetter = hasLetter || text::isLetter(codePoint);
        hasWhitespace = hasWhitespace || text::isWhitespace(codePoint);
    }
    // Empty and blank texts stop here too, as they have no letter. A link among other words
    // passes, because the white space shows that it is not alone.
    if (!hasLetter || (!hasWhitespace && isLinkOrPath(trimmed))) {
        return std::nullopt;
    }
    // A text of at most 4000 UTF-16 units cannot have more characters than that.
    if (trimmed.size() <= maxLength) {
        return trimmed.toString();
    }
    // bounds[n] is the offset where character n starts, so it is also the length of the first n
    // characters; the list has one entry more than there are characters.
    const QList<qsizetype> bounds = extras_text::characterBounds(trimmed);
    if (bounds.size() - 1 <= maxLength) {
        return trimmed.toString();
    }
    // Cut at the last white space among the first 4000 characters when that keeps enough.
    qsizetype keep = maxLength;
    // Only the last white space matters, since earlier ones would keep less. With one at character
    // 3500 the text keeps 3500 characters; with the last at 2990, keep stays 4000 and a word may
    // be split.
    for (qsizetype character = maxLength - 1; character >= 0; --character) {
        qsizetype index = bounds[character];
        if (text::isWhitespace(text::nextCodePoint(trimmed, index))) {
            if (character >= kMinimumKeptAtSpace) {
                keep = character;
            }
            break;
        }
    }
    return trimmed.first(bounds[keep]).toString() + QChar(0x2026);
}

QString resolvedTarget(QStringView stored, const QStringList& preferredLanguages) {
    const QStringView target = notchtext::trimmedSpaces(stored);
    // A stored code is returned as written, without normalisation.
    if (!target.isEmpty()) {
        return target.toString();
    }
    if (preferredLanguages.isEmpty()) {
        return QStringLiteral("en");
    }
    return normalizedLanguage(preferredLanguages.first());
}

QString normalizedLanguage(QStringView identifier) {
    QString dashed = identifier.toString();
    dashed.replace(QLatin1Char('_'), QLatin1Char('-'));
    // The pieces are views into dashed, which must outlive them. Input such as "" or "_" leaves no
    // piece and gives "en".
    const QList<QStringView> pieces = QStringView(dashed).split(u'-', Qt::SkipEmptyParts);
    if (pieces.isEmpty()) {
        return QStringLiteral("en");
    }
    const QString language = text::lowercased(pieces.first());
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        // The script wins over a region wherever it stands: "sr_latn_RS" gives "sr-Latn".
        if (text::graphemeCount(pieces[i]) == 4) {
            // One grapheme can take several UTF-16 units, hence the slice by first.size() below.
            const QString first = text::graphemePrefix(pieces[i], 1);
            return language + QLatin1Char('-') + text::uppercased(first) +
                   text::lowercased(pieces[i].sliced(first.size()));
        }
    }
    // "en-US-POSIX" gives "en-US", and a plain "pt" stays "pt".
    if (language == u"en" || language == u"pt") {
        for (qsizetype i = 1; i < pieces.size(); ++i) {
            if (text::graphemeCount(pieces[i]) == 2) {
                return language + QLatin1Char('-') + text::uppercased(pieces[i]);
            }
        }
    }
    return language;
}

}  // namespace orbly::TranslateText
