#include "kit/notch/notch_text.h"

#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"

namespace orbly::notchtext {

// Every member of these sets is in the Basic Multilingual Plane, so they are tested one
// UTF-16 unit at a time; a surrogate is never a member.

bool isNewline(char32_t codePoint) {
    return text::isNewline(codePoint);
}

bool isSpaceOrTab(char32_t codePoint) {
    return text::isWhitespace(codePoint) && !text::isNewline(codePoint);
}

bool isWhitespaceOrNewline(char32_t codePoint) {
    return text::isWhitespace(codePoint);
}

namespace {

template <typename Member>
QStringView trimmedBy(QStringView text, Member member) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && member(text[begin].unicode())) {
        ++begin;
    }
    while (end > begin && member(text[end - 1].unicode())) {
        --end;
    }
    return text.sliced(begin, end - begin);
}

template <typename Separator>
QList<QStringView> splitBy(QStringView text, Separator separator) {
    QList<QStringView> pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || separator(text[i].unicode())) {
            if (i > start) {
                pieces.append(text.sliced(start, i - start));
            }
            start = i + 1;
        }
    }
    return pieces;
}

}  // namespace

QStringView trimmedSpaces(QStringView text) {
    return trimmedBy(text, isSpaceOrTab);
}

QStringView trimmedWhitespace(QStringView text) {
    return trimmedBy(text, isWhitespaceOrNewline);
}

QList<QStringView> words(QStringView text) {
    return splitBy(text, isWhitespaceOrNewline);
}

QList<QStringView> lines(QStringView text) {
    return splitBy(text, isNewline);
}

char32_t firstCodePoint(QStringView text) {
    if (text.isEmpty()) {
        return 0;
    }
    qsizetype index = 0;
    return text::nextCodePoint(text, index);
}

}  // namespace orbly::notchtext

namespace orbly {

QString oneLine(QStringView text, qsizetype limit) {
    if (limit < 1) {
        return {};
    }
    QString joined = text.toString();
    // Other control characters (a bell, an escape, a tab from a link or a script) have no
    // visible form and go the way of line breaks, so a shown line never carries one.
    for (QChar& unit : joined) {
        if (notchtext::isNewline(unit.unicode()) || unit.category() == QChar::Other_Control) {
            unit = QLatin1Char(' ');
        }
    }
    const QStringView line = notchtext::trimmedWhitespace(joined);
    // A text of at most `limit` UTF-16 units cannot have more characters than that.
    if (line.size() <= limit || text::graphemeCount(line) <= limit) {
        return line.toString();
    }
    return text::graphemePrefix(line, limit - 1) + QChar(0x2026);
}

}  // namespace orbly
