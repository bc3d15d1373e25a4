#pragma once

#include "kit/foundation/qstring_text.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <string>
#include <string_view>

// Small text measurements the clipboard model shares. Character counts and cuts go
// through kit/foundation/qstring_text.h; these only measure bytes and classify code points.
namespace orbly::clipboard_text {

// Length of the text in UTF-8 bytes, a lone surrogate counting as U+FFFD (3 bytes), as
// the foundation's conversion writes it.
qsizetype utf8Length(QStringView text);

// The text as UTF-8, lone surrogates as U+FFFD.
QByteArray utf8(QStringView text);

// Calls f(codePoint) for each code point; a lone surrogate gives U+FFFD.
template <typename F>
void forEachCodePoint(QStringView text, F f) {
    for (qsizetype i = 0; i < text.size();) {
        f(text::nextCodePoint(text, i));
    }
}

// True when some code point is white space (Unicode White_Space, newlines included).
bool containsWhitespace(QStringView text);
// True when some code point is a line break: LF, VT, FF, CR, NEL, LS or PS.
bool containsNewline(QStringView text);

// Lines split at every line break (CR LF counting as one), empty lines kept.
QList<QStringView> lines(QStringView text);

// Without horizontal white space (tab and the space separators) at either end.
QStringView trimmedHorizontally(QStringView text);

// True when every UTF-16 unit is ASCII.
bool isAscii(QStringView text);

// The text folded for search (text::foldedForSearch) code point by code point, as UTF-8:
// folding, compatibility decomposition and mark removal never look at neighbours, so each
// distinct code point is folded once however long the text. A lone surrogate folds as
// U+FFFD.
std::string foldedForSearch(QStringView text);

// True when `needle` occurs in `haystack` byte for byte; an empty needle occurs everywhere.
// For UTF-8 on both sides that is exactly code-point substring search.
bool containsBytes(std::string_view haystack, std::string_view needle);

}  // namespace orbly::clipboard_text
