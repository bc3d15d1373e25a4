#pragma once

#include "kit/media/now_playing_command.h"
#include "kit/media/now_playing_info.h"

#include <QLatin1String>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>

namespace orbly {

// Converts the system's now-playing information dictionary into NowPlayingInfo.
struct MediaRemoteNowPlaying {
    MediaRemoteNowPlaying() = delete;

    struct Key {
        static constexpr QLatin1String title{"kMRMediaRemoteNowPlayingInfoTitle"};
        static constexpr QLatin1String artist{"kMRMediaRemoteNowPlayingInfoArtist"};
        static constexpr QLatin1String album{"kMRMediaRemoteNowPlayingInfoAlbum"};
        // Seconds.
        static constexpr QLatin1String duration{"kMRMediaRemoteNowPlayingInfoDuration"};
        // Seconds at the time stamp.
        static constexpr QLatin1String elapsedTime{"kMRMediaRemoteNowPlayingInfoElapsedTime"};
        // 1 is normal speed, 0 paused.
        static constexpr QLatin1String playbackRate{"kMRMediaRemoteNowPlayingInfoPlaybackRate"};
        // Encoded image bytes (QByteArray).
        static constexpr QLatin1String artworkData{"kMRMediaRemoteNowPlayingInfoArtworkData"};
        // When the elapsed time was sampled (QDateTime).
        static constexpr QLatin1String timestamp{"kMRMediaRemoteNowPlayingInfoTimestamp"};
    };

    // The transport command numbers; none for seek and setPosition, which set the elapsed
    // time instead.
    static std::optional<std::uint32_t> commandNumber(const NowPlayingCommand& command);

    // `now` is wall time in seconds since 1970. The rate, not the playing flag, drives the
    // extrapolation; it is capped at the duration and never raised to 0.
    static std::optional<NowPlayingInfo> info(const QVariantMap& dictionary,
                                              std::optional<bool> isPlaying,
                                              const std::optional<QString>& bundleID,
                                              double now);

    // elapsed + (now − sampledAt) × rate when the rate is above 0 and a sample time is
    // known, capped at the duration; the sample unchanged otherwise, or when the sum is
    // not finite.
    static double extrapolated(double elapsed, std::optional<double> sampledAt, double rate,
                               std::optional<double> duration, double now);
};

}  // namespace orbly
