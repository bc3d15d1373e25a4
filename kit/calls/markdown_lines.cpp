/*
 * Splits text into lines and trims its ends without copying. The trimmed results are views into
 * the caller's text, which must outlive them. Splitting uses a narrower set of breaks than
 * trimming: VT, FF and NEL don't end a line here.
 */
#include "kit/calls/markdown_lines.h"

#include "kit/foundation/text.h"

#include <QChar>

namespace orbly::MarkdownLines {

namespace {

bool isTerminator(char16_t unit) {
    return unit == u'\n' || unit == u'\r' || unit == u'\u2028' || unit == u'\u2029';
}

// Trims code points that `drop` accepts from both ends; surrogate pairs are read whole.
template <typename Predicate>
QStringView trimmedBy(QStringView text, Predicate drop) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end) {
        // An unpaired surrogate is tested as a single unit by its own value.
        const char32_t c = QChar::isHighSurrogate(text[start].unicode()) && start + 1 < end &&
                                   QChar::isLowSurrogate(text[start + 1].unicode())
                               ? QChar::surrogateToUcs4(text[start], text[start + 1])
                               : text[start].unicode();
        if (!drop(c)) {
            break;
        }
        start += QChar::requiresSurrogates(c) ? 2 : 1;
    }
    // Stopping at start means text that is dropped entirely gives an empty view.
    while (end > start) {
        // The bound keeps the pair check from reading before the part still left.
        const char32_t c = QChar::isLowSurrogate(text[end - 1].unicode()) && end - 2 >= start &&
                                   QChar::isHighSurrogate(text[end - 2].unicode())
                               ? QChar::surrogateToUcs4(text[end - 2], text[end - 1])
                               : text[end - 1].unicode();
        if (!drop(c)) {
            break;
        }
        end -= QChar::requiresSurrogates(c) ? 2 : 1;
    }
    return text.sliced(start, end - start);
}

}  // namespace

QList<Line> lines(QStringView text) {
    QList<Line> result;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype i = start;
        while (i < size && !isTerminator(text[i].unicode())) {
            ++i;
        }
        qsizetype terminator = 0;
        if (i < size) {
            // CR LF counts as one terminator, so "a\r\nb" gives a line from 0 to 3 with terminator
            // length 2, then one from 3 to 4 with length 0.
            terminator = text[i] == u'\r' && i + 1 < size && text[i + 1] == u'\n' ? 2 : 1;
        }
        result.append(Line{start, i + terminator, terminator});
        // Moves on by at least one unit each pass, even for a blank line, so the loop ends.
        start = i + terminator;
    }
    return result;
}

bool isHorizontalWhitespace(char32_t codePoint) {
    return text::isWhitespace(codePoint) && !text::isNewline(codePoint);
}

QStringView trimmedHorizontally(QStringView text) {
    return trimmedBy(text, isHorizontalWhitespace);
}

QStringView trimmedOfLineBreaks(QStringView text) {
    return trimmedBy(text, [](char32_t c) { return text::isNewline(c); });
}

}  // namespace orbly::MarkdownLines
