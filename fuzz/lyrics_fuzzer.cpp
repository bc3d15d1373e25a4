// Fuzzes the lyrics readers: an LRC file's bytes as a sidecar file is decoded (UTF-16
// after a byte-order mark, else UTF-8, else Latin-1), then read as synced lyrics and as
// plain lines. Besides the sanitizers' checks it asserts that synced lines have finite,
// non-negative times in order, that the line found for each line's own time starts at
// that time, and that plain lyrics hold no blank line at either end nor two in a row.

#include "fuzz/fuzz_support.h"
#include "kit/media/lyrics.h"

#include <cmath>

namespace {

using orbly::fuzz::require;

constexpr const char* kTarget = "lyrics fuzzer";

void checkSynced(const orbly::SyncedLyrics& lyrics) {
    require(!lyrics.lines.isEmpty(), kTarget, "synced lyrics without lines");
    double previous = 0;
    for (qsizetype i = 0; i < lyrics.lines.size(); ++i) {
        const double time = lyrics.lines[i].time;
        require(std::isfinite(time) && time >= previous, kTarget, "line times out of order or not finite");
        previous = time;
        const auto index = lyrics.lineIndex(time);
        require(index && *index >= i && lyrics.lines[*index].time == time, kTarget, "a line's own time finds another");
        const auto next = lyrics.nextTime(time);
        require(!next || *next > time, kTarget, "the next time is not later");
    }
    require(!lyrics.lineIndex(std::nan("")) && !lyrics.lineIndex(-1), kTarget, "a line before the start");
}

void checkPlain(const orbly::PlainLyrics& lyrics) {
    const QStringList& lines = lyrics.lines;
    if (lines.isEmpty()) {
        return;
    }
    require(!lines.front().isEmpty() && !lines.back().isEmpty(), kTarget, "a blank line at an end");
    for (qsizetype i = 1; i < lines.size(); ++i) {
        require(!lines[i].isEmpty() || !lines[i - 1].isEmpty(), kTarget, "two blank lines in a row");
    }
    for (const double fraction : {-1.0, 0.0, 0.5, 1.0, 2.0, std::nan("")}) {
        const qsizetype index = lyrics.lineIndex(fraction);
        require(index >= 0 && index < lines.size(), kTarget, "a plain line index out of range");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto text = orbly::LyricsSidecar::decode(bytes);
    for (const QString& candidate : {text.value_or(QString()), QString::fromUtf8(bytes)}) {
        if (const auto synced = orbly::LRCParser::parse(candidate)) {
            checkSynced(*synced);
        }
        checkPlain(orbly::PlainLyrics(candidate));
        orbly::LRCParser::stripWordTimings(candidate);
    }
    return 0;
}
