/*
 * Cuts and counts text by grapheme clusters, so a letter with a combining accent is one character.
 * The functions share no state.
 */
#include "kit/notes/scratchpad.h"

#include "kit/foundation/l10n.h"
#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"

namespace orbly::Scratchpad {

QString clamp(QStringView text, qsizetype limit) {
    // A negative limit counts as 0.
    return text::graphemePrefix(text, std::max<qsizetype>(limit, 0));
}

qsizetype characterCount(QStringView text) {
    return text::graphemeCount(text);
}

qsizetype wordCount(QStringView text) {
    // A character counts as white space by its first code point.
    text::GraphemeBreaker breaker;
    qsizetype words = 0;
    bool inWord = false;
    for (qsizetype i = 0; i < text.size();) {
        // Moves i past the code point, which is why the loop header has no step.
        const char32_t codePoint = text::nextCodePoint(text, i);
        // The breaker must see each code point, as a cluster boundary depends on those before it.
        if (breaker.startsCluster(codePoint)) {
            const bool blank = text::isWhitespace(codePoint);
            if (!blank && !inWord) {
                ++words;
            }
            // A word is counted where a blank or the start meets a non-blank: "a  b" gives 2.
            inWord = !blank;
        }
    }
    return words;
}

QString characterCountText(QStringView text, const QLocale& locale) {
    const qsizetype count = characterCount(text);
    // Zero takes the plural form below.
    if (count == 1) {
        return L10n::string(QStringLiteral("1 character"));
    }
    QString number = locale.toString(static_cast<qlonglong>(count));
    if (number.isEmpty()) {
        number = QString::number(count);
    }
    return L10n::format(QStringLiteral("%@ characters"), {number});
}

}  // namespace orbly::Scratchpad
