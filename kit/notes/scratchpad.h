#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

namespace orbly {

// Text helpers of the notes: the length limit and the counts shown under a note.
namespace Scratchpad {

inline constexpr qsizetype maxLength = 100'000;

// The first `limit` characters when the text is longer, else the text.
QString clamp(QStringView text, qsizetype limit);
qsizetype characterCount(QStringView text);
// Maximal runs of characters that are neither white space nor line breaks.
qsizetype wordCount(QStringView text);
// "1 character", or "%@ characters" with the count grouped for the locale.
QString characterCountText(QStringView text, const QLocale& locale);

}  // namespace Scratchpad

}  // namespace orbly
