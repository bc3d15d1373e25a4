/*
 * Splits UTF-16 text into grapheme clusters by feeding its code points in order to one breaker.
 */
#include "kit/extras/extras_text.h"

#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"

namespace orbly::extras_text {

QList<qsizetype> characterBounds(QStringView text) {
    QList<qsizetype> bounds;
    bounds.reserve(text.size() + 1);
    text::GraphemeBreaker breaker;
    for (qsizetype index = 0; index < text.size();) {
        // nextCodePoint moves index forward, so the start is saved first and the loop has no step.
        const qsizetype start = index;
        if (breaker.startsCluster(text::nextCodePoint(text, index))) {
            bounds.append(start);
        }
    }
    bounds.append(text.size());
    return bounds;
}

}  // namespace orbly::extras_text
