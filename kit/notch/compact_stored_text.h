#pragma once

#include <QList>
#include <QStringView>

namespace orbly::compactText {

// Without ASCII spaces and tabs at either end, as entries of stored lists are read.
inline QStringView trimmedSpacesAndTabs(QStringView entry) {
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (!entry.isEmpty() && blank(entry.front())) {
        entry = entry.sliced(1);
    }
    while (!entry.isEmpty() && blank(entry.back())) {
        entry.chop(1);
    }
    return entry;
}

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
