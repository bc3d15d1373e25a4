#pragma once

#include "app/shelf/shelf_conversion.h"

#include <chrono>
#include <optional>

namespace orbly::ShelfMediaExport {

// What libavformat tells about a source: its length and its first audio stream.
struct MediaSource {
    double durationSeconds = 0;  // 0 when unknown
    bool hasAudio = false;
    int sampleRate = 0;  // of the first audio stream; 0 when it reports none
    int channels = 0;
};

std::optional<MediaSource> probe(const QString& path);

// The ffmpeg arguments that convert `input` to `output` by the plan; none for a plan this
// app cannot map, or a linear PCM plan on a source without audio.
std::optional<QStringList> ffmpegArguments(const MediaExportPlan& plan, const MediaSource& source, const QString& input,
                                           const QString& output);

// Lets progress through at most every 150 ms and only on a rise of at least 0.01.
class ProgressGate {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    // The fraction to post (at most 1), or none.
    std::optional<double> pass(double fraction, TimePoint now);

private:
    double last_ = -1;
    std::optional<TimePoint> lastTime_;
};

struct Options {
    QString program = QStringLiteral("ffmpeg");
    std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
    // How long a SIGTERMed ffmpeg gets before SIGKILL.
    std::chrono::milliseconds killAfter{2000};
};

// Converts the source by the plan into `temporary` with ffmpeg, reporting progress; a
// failure or a cancel removes the partial file, and cancelled wins over any failure.
ShelfConversionExpected<void> exportMedia(const QString& item, const MediaExportPlan& plan,
                                          const std::filesystem::path& temporary, ShelfCancelToken& token,
                                          const ShelfConversionProgress& progress, const Options& options = {});

}  // namespace orbly::ShelfMediaExport
