/*
 * Compares two texts line by line and folds long unchanged stretches for display. The diff strips
 * the common start and end, runs a longest common subsequence over the middle that is left, and
 * joins the three parts into one numbered list. Folding takes that list and keeps the changes with
 * some context around them, replacing each hidden run by a count. Line ids are positions in the
 * diff, and the row identities build on that.
 */
#include "kit/agents/line_diff.h"

#include "kit/foundation/qstring_text.h"

#include <algorithm>

namespace orbly {

namespace {

// A line between the common start and end. Both indexes count from the start of that middle part,
// and only the one that fits the kind is read later: old for removed, new for the others.
struct MiddleEntry {
    LineDiff::Kind kind;
    QString text;
    std::int64_t oldIndex;
    std::int64_t newIndex;
};

// Canonically equivalent lines compare equal through their NFC forms, computed once.
QStringList normalised(const QStringList& lines) {
    // Keeps order and count, so index i means the same line here and in the original list. These
    // forms serve only for comparing; the output uses the original text.
    QStringList out;
    out.reserve(lines.size());
    for (const QString& line : lines) {
        out.append(text::nfc(line));
    }
    return out;
}

}  // namespace

std::int64_t LineDiff::Row::identity() const {
    if (const auto* line = std::get_if<Line>(&value)) {
        return line->id;
    }
    // Flipping the bits maps 0 to -1 and 5 to -6, so a fold with a non-negative id can't share an
    // identity with a line.
    return ~std::get<Folded>(value).id;
}

QString LineDiff::toString(Kind kind) {
    switch (kind) {
    case Kind::same:
        return QStringLiteral("same");
    case Kind::added:
        return QStringLiteral("added");
    case Kind::removed:
        return QStringLiteral("removed");
    }
    return {};
}

std::optional<LineDiff::Kind> LineDiff::kindFromString(const QString& raw) {
    // Tries each kind through toString(), so a new kind must be added to this list as well.
    for (const Kind kind : {Kind::same, Kind::added, Kind::removed}) {
        if (toString(kind) == raw) {
            return kind;
        }
    }
    return std::nullopt;
}

QStringList LineDiff::lines(const QString& text) {
    QStringList pieces = text.split(QLatin1Char('\n'));
    // A final newline ends the last line and starts no new one: "a\nb\n" and "a\nb" both give two
    // lines, and an empty text gives none. Split returns at least one piece, so last() is valid.
    if (pieces.last().isEmpty()) {
        pieces.removeLast();
    }
    return pieces;
}

std::vector<LineDiff::Line> LineDiff::diff(const QString& oldText, const QString& newText) {
    const QStringList a = lines(oldText);
    const QStringList b = lines(newText);
    const QStringList na = normalised(a);
    const QStringList nb = normalised(b);
    const qsizetype sizeA = a.size();
    const qsizetype sizeB = b.size();

    qsizetype prefix = 0;
    while (prefix < std::min(sizeA, sizeB) && na[prefix] == nb[prefix]) {
        ++prefix;
    }
    qsizetype suffix = 0;
    if (prefix < sizeA) {
        // The suffix may not reach into the prefix. For old "a", "a" and new "a" the prefix takes
        // one line and the limit is 0, so no line is counted twice.
        const qsizetype limit = std::min(sizeA - prefix, sizeB - prefix);
        while (suffix < limit && na[sizeA - 1 - suffix] == nb[sizeB - 1 - suffix]) {
            ++suffix;
        }
    }
    const qsizetype n = sizeA - prefix - suffix;
    const qsizetype m = sizeB - prefix - suffix;

    std::vector<MiddleEntry> middle;
    // The table grows with n times m, so a large middle is not compared: its old lines are all
    // listed as removed, then its new ones as added. The product is taken in 64 bits.
    if (static_cast<std::int64_t>(n) * static_cast<std::int64_t>(m) > maxComparedPairs) {
        for (qsizetype i = 0; i < n; ++i) {
            middle.push_back({Kind::removed, a[prefix + i], i, 0});
        }
        for (qsizetype j = 0; j < m; ++j) {
            middle.push_back({Kind::added, b[prefix + j], 0, j});
        }
    } else {
        const auto equal = [&](qsizetype i, qsizetype j) { return na[prefix + i] == nb[prefix + j]; };
        // Longest common subsequence of the suffixes A[i...] and B[j...], row-major.
        const auto width = static_cast<std::size_t>(m + 1);
        // The extra row and column stay 0: nothing is in common with an empty rest.
        std::vector<std::int32_t> table(static_cast<std::size_t>(n + 1) * width, 0);
        const auto at = [&](qsizetype i, qsizetype j) -> std::int32_t& {
            return table[static_cast<std::size_t>(i) * width + static_cast<std::size_t>(j)];
        };
        // Runs backwards because each cell needs the ones below and to the right. For x, y against
        // y, at(1, 0) is 1, and at(0, 0) takes over that 1 by skipping x.
        for (qsizetype i = n - 1; i >= 0; --i) {
            for (qsizetype j = m - 1; j >= 0; --j) {
                at(i, j) = equal(i, j) ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
            }
        }
        // Walks forward from the start of both middles, each time stepping to where the longer
        // common rest lies.
        qsizetype i = 0;
        qsizetype j = 0;
        while (i < n || j < m) {
            if (i < n && j < m && equal(i, j)) {
                middle.push_back({Kind::same, a[prefix + i], i, j});
                ++i;
                ++j;
            } else if (i < n && j == m) {
                middle.push_back({Kind::removed, a[prefix + i], i, j});
                ++i;
            } else if (i == n) {
                middle.push_back({Kind::added, b[prefix + j], i, j});
                ++j;
            } else if (at(i, j + 1) < at(i + 1, j)) {
                // Dropping the old line keeps a longer common rest than taking the new one.
                middle.push_back({Kind::removed, a[prefix + i], i, j});
                ++i;
            } else {
                // A tie also ends here, so replacing x by y lists y as added before x as removed.
                middle.push_back({Kind::added, b[prefix + j], i, j});
                ++j;
            }
        }
    }

    std::vector<Line> result;
    result.reserve(static_cast<std::size_t>(prefix + suffix) + middle.size());
    const auto append = [&](Kind kind, const QString& text, std::int64_t number) {
        // The id is the position in the result, so ids run from 0 without gaps.
        result.push_back({static_cast<std::int64_t>(result.size()), kind, text, number});
    };
    for (qsizetype k = 0; k < prefix; ++k) {
        append(Kind::same, a[k], k + 1);
    }
    for (const MiddleEntry& entry : middle) {
        const std::int64_t index = entry.kind == Kind::removed ? entry.oldIndex : entry.newIndex;
        append(entry.kind, entry.text, prefix + index + 1);
    }
    for (qsizetype k = 0; k < suffix; ++k) {
        // Text and number come from the new side: with 5 new lines and a suffix of 2, the first is
        // at position 3 and has number 4.
        const qsizetype position = sizeB - suffix + k;
        append(Kind::same, b[position], position + 1);
    }
    return result;
}

std::vector<LineDiff::Row> LineDiff::fold(const std::vector<Line>& diff, std::int64_t context) {
    const auto count = static_cast<std::int64_t>(diff.size());
    std::vector<bool> shown(diff.size(), false);
    bool changed = false;
    // A negative context counts as 0, and a huge one can't overflow x + reach.
    const std::int64_t reach = std::clamp<std::int64_t>(context, 0, count);
    // Positions below this are marked already: overlapping ranges are walked once.
    std::int64_t marked = 0;
    for (std::int64_t x = 0; x < count; ++x) {
        if (diff[static_cast<std::size_t>(x)].kind == Kind::same) {
            continue;
        }
        changed = true;
        const std::int64_t last = std::min(count - 1, x + reach);
        for (std::int64_t y = std::max(marked, x - reach); y <= last; ++y) {
            shown[static_cast<std::size_t>(y)] = true;
        }
        marked = std::max(marked, last + 1);
    }
    std::vector<Row> rows;
    // Equal texts give no rows at all, not one big fold.
    if (!changed) {
        return rows;
    }
    std::int64_t pending = 0;
    for (std::int64_t x = 0; x < count; ++x) {
        if (!shown[static_cast<std::size_t>(x)]) {
            ++pending;
            continue;
        }
        if (pending > 0) {
            rows.push_back({Folded{x, pending}});
            pending = 0;
        }
        rows.push_back({diff[static_cast<std::size_t>(x)]});
    }
    if (pending > 0) {
        // The closing fold uses count, which no earlier fold can have, as their ids are below it.
        // In the same example it is Folded{7, 2}.
        rows.push_back({Folded{count, pending}});
    }
    return rows;
}

}  // namespace orbly
