#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

// A line-by-line comparison of two texts for previews, with long unchanged runs folded into
// one row. Lines that are canonically equivalent count as equal.
namespace orbly {

struct LineDiff {
    enum class Kind {
        same,
        added,
        removed,
    };

    struct Line {
        // Position in the diff result, from 0.
        std::int64_t id = 0;
        Kind kind = Kind::same;
        // Without its line feed.
        QString text;
        // 1-based, in the new text for same and added lines, in the old one for removed lines.
        std::int64_t number = 0;

        bool operator==(const Line&) const = default;
    };

    // A hidden run of `count` unchanged lines; `id` is the position of the first line shown
    // after it, or the number of lines when the run reaches the end.
    struct Folded {
        std::int64_t id = 0;
        std::int64_t count = 0;

        bool operator==(const Folded&) const = default;
    };

    struct Row {
        std::variant<Line, Folded> value;

        // The line's id, or ~id for a folded row, so the two never clash.
        std::int64_t identity() const;

        bool operator==(const Row&) const = default;
    };

    // Middles with more compared pairs than this come out as removals then additions.
    static constexpr std::int64_t maxComparedPairs = 4'000'000;

    static QString toString(Kind kind);
    static std::optional<Kind> kindFromString(const QString& raw);

    // Splits at every line feed; one empty last piece (a final line feed, or an empty text)
    // is dropped. A carriage return stays at the end of its line.
    static QStringList lines(const QString& text);

    static std::vector<Line> diff(const QString& oldText, const QString& newText);

    // Up to `context` unchanged lines on each side of every change; nothing at all when
    // nothing changed.
    static std::vector<Row> fold(const std::vector<Line>& diff, std::int64_t context);
};

}  // namespace orbly
