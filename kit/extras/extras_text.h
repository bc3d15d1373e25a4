#pragma once

#include <QList>
#include <QStringView>

// Character positions the extras share: snippets and translation text count and cut
// characters (grapheme clusters) while they scan.
namespace orbly::extras_text {

// The UTF-16 index where each character starts, then text.size(): character i is
// text.sliced(bounds[i], bounds[i + 1] - bounds[i]).
QList<qsizetype> characterBounds(QStringView text);

}  // namespace orbly::extras_text
