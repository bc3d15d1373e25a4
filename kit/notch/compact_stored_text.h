#pragma once

#include <QList>
#include <QStringView>

namespace orbly::compactText {

// Splits a map entry at its first separator that follows a non-empty key, dropping empty
// pieces: "=a=b" gives "a" and "b", "a==b" gives "a" and "=b", "a=" gives "a" alone. The
// result has at most two pieces; callers take only entries with exactly two.
inline QList<QStringView> splitOnce(QStringView entry, QChar separator) {
    QList<QStringView> pieces;
    qsizetype start = 0;
    while (start < entry.size() && entry[start] == separator) {
        ++start;
    }
    if (start == entry.size()) {
        return pieces;
    }
    const qsizetype cut = entry.indexOf(separator, start);
    if (cut < 0) {
        pieces.append(entry.sliced(start));
        return pieces;
    }
    pieces.append(entry.sliced(start, cut - start));
    if (cut + 1 < entry.size()) {
        pieces.append(entry.sliced(cut + 1));
    }
    return pieces;
}

}  // namespace orbly::compactText
