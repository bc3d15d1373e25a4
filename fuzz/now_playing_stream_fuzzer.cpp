// Fuzzes what the app reads from the now-playing helper: its byte stream, cut into reads
// at places the input chooses, through the line buffer into the stream of reports. The
// first input byte picks the read size, the second the line limit. Besides the
// sanitizers' checks it asserts that the buffer keeps within its limit, that a line
// applied twice changes nothing the second time, and that what the app would show has a
// title and a finite playhead within the track.

#include "fuzz/fuzz_support.h"
#include "kit/media/adapter_stream.h"
#include "kit/media/line_buffer.h"

#include <cmath>

namespace {

using orbly::fuzz::require;

constexpr const char* kTarget = "now playing stream fuzzer";

// 2026-06-10 14:30 UTC, seconds since 1970.
constexpr double kNow = 1781101800.0;

void checkShown(const orbly::AdapterPayload& payload) {
    for (const double now : {kNow, 0.0, -1e300, 1e300}) {
        const auto info = payload.nowPlayingInfo(now);
        if (!info) {
            continue;
        }
        require(!info->title.isEmpty(), kTarget, "shown without a title");
        if (info->duration) {
            require(*info->duration > 0, kTarget, "a track length that is not positive");
        }
        if (info->elapsed) {
            require(std::isfinite(*info->elapsed) && *info->elapsed >= 0, kTarget, "a playhead that is not finite");
            require(!info->duration || *info->elapsed <= *info->duration, kTarget, "a playhead beyond the track");
        }
        if (const auto progress = info->progress()) {
            require(*progress >= 0 && *progress <= 1, kTarget, "progress out of range");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orbly::fuzz::Input input(data, size);
    const qsizetype step = 1 + input.byte() * 13;
    const std::size_t limit = 16 + input.byte() * 64;
    const QByteArrayView bytes = input.rest();

    orbly::LineBuffer buffer(limit);
    orbly::AdapterStream stream;
    for (qsizetype at = 0; at < bytes.size(); at += step) {
        for (const QString& line : buffer.append(bytes.sliced(at, std::min(step, bytes.size() - at)))) {
            require(!line.contains(u'\n'), kTarget, "a line with a line feed");
            stream.ingest(line);
            checkShown(stream.payload);
            const int rejected = stream.rejectedLines;
            require(!stream.ingest(line), kTarget, "a line changes the report again");
            require(stream.rejectedLines == rejected || stream.rejectedLines == rejected + 1, kTarget,
                    "a line counted as rejected more than once");
        }
        require(static_cast<std::size_t>(buffer.buffer.size()) <= limit, kTarget, "the buffer grew beyond its limit");
    }
    return 0;
}
