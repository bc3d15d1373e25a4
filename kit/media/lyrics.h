#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariantMap>

#include <optional>
#include <variant>

namespace orbly {

struct LyricLine {
    double time = 0;  // seconds from the start of the track
    QString text;     // may be empty

    bool operator==(const LyricLine&) const = default;
};

// Time-stamped lines, sorted by time (lines of equal time keep their order).
struct SyncedLyrics {
    QList<LyricLine> lines;

    SyncedLyrics() = default;
    explicit SyncedLyrics(QList<LyricLine> lines);

    // The last line whose time is at most `time`; none before the first line or for a
    // non-finite time.
    std::optional<qsizetype> lineIndex(double time) const;
    // The first line time after `time`.
    std::optional<double> nextTime(double time) const;

    bool operator==(const SyncedLyrics&) const = default;
};

// Lines without times: trimmed, leading and trailing blank lines dropped, runs of blank
// lines shrunk to one.
struct PlainLyrics {
    QStringList lines;

    PlainLyrics() = default;
    explicit PlainLyrics(QStringView text);

    // The line at a fraction of the track played.
    qsizetype lineIndex(double fraction) const;

    bool operator==(const PlainLyrics&) const = default;
};

struct Lyrics {
    std::variant<SyncedLyrics, PlainLyrics> value;

    bool isSynced() const { return std::holds_alternative<SyncedLyrics>(value); }

    bool operator==(const Lyrics&) const = default;
};

// LRC text: lines that begin with [mm:ss.xx] time tags, with the format's common
// variants, an [offset:ms] tag and word times in angle brackets.
namespace LRCParser {

// None when no time-stamped line was found.
std::optional<SyncedLyrics> parse(QStringView text);
// The inside of a time tag in seconds: "01:02.50", "01:02:50" (hundredths), "1:02:03"
// (hours).
std::optional<double> time(QStringView tag);
// The inside of an offset tag in seconds; a positive offset makes the times earlier.
std::optional<double> offset(QStringView tag);
// The text without word time tags ("<00:01.00>Hello" gives "Hello").
QString stripWordTimings(QStringView text);

}  // namespace LRCParser

// LRC files next to an audio file.
namespace LyricsSidecar {

// "<path without extension>.lrc", "….LRC" and, for a path with an extension,
// "<path>.lrc".
QStringList candidates(const QString& audioPath);
// UTF-16 after a byte-order mark (none when malformed), else UTF-8, else Latin-1.
std::optional<QString> decode(const QByteArray& bytes);

}  // namespace LyricsSidecar

// What a media player's MPRIS metadata says about the current track's lyrics: its
// title, its local file (from a "file" xesam:url, for the sidecar files) and its
// embedded lyrics (xesam:asText).
namespace MprisLyrics {

struct Result {
    QString title;
    std::optional<QString> path;    // absent when the track is no local file
    std::optional<QString> lyrics;  // absent when blank, otherwise untrimmed

    bool operator==(const Result&) const = default;
};

// None when the metadata has neither a local file nor lyrics.
std::optional<Result> read(const QVariantMap& metadata);

}  // namespace MprisLyrics

}  // namespace orbly
