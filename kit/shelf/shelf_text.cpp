/*
 * Trims the ends of a name and classifies single code points, both by Unicode category.
 */
#include "kit/shelf/shelf_text.h"

#include <QChar>

namespace orbly::ShelfText {

QString trimmedSpaces(QStringView text) {
    // A tab is a control character, not a space separator, so it needs its own test.
    const auto isSpace = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpace(text.at(start))) {
        ++start;
    }
    // Stopping at start makes an all-space text come out empty.
    while (end > start && isSpace(text.at(end - 1))) {
        --end;
    }
    return text.sliced(start, end - start).toString();
}

bool isControlOrFormat(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

}  // namespace orbly::ShelfText
