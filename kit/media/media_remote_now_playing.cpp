/*
 * Turns a now-playing dictionary into a NowPlayingInfo and maps commands to numbers. A non-empty
 * text title is required, while other entries of an unexpected type count as absent. The stored
 * position belongs to the moment of its timestamp, so it is carried forward to `now` before the
 * result is built.
 */
#include "kit/media/media_remote_now_playing.h"

#include "kit/media/finite_double.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace orbly {

std::optional<std::uint32_t> MediaRemoteNowPlaying::commandNumber(
    const NowPlayingCommand& command) {
    switch (command.kind) {
    case NowPlayingCommand::Kind::togglePlayPause:
        return 2;
    case NowPlayingCommand::Kind::nextTrack:
        return 4;
    case NowPlayingCommand::Kind::previousTrack:
        return 5;
    // These two kinds have no number, so a caller must handle the empty answer.
    case NowPlayingCommand::Kind::seek:
    case NowPlayingCommand::Kind::setPosition:
        break;
    }
    return std::nullopt;
}

double MediaRemoteNowPlaying::extrapolated(double elapsed, std::optional<double> sampledAt,
                                           double rate, std::optional<double> duration,
                                           double now) {
    // The negated comparison also catches a NaN rate, which `rate <= 0` would let through.
    if (!(rate > 0) || !sampledAt) {
        return elapsed;
    }
    // A position of 30 sampled at 100 with rate 1.5 gives 30 + 10 × 1.5 = 45 at 110; a duration of
    // 40 then holds it to 40.
    double value = elapsed + (now - *sampledAt) * rate;
    if (duration) {
        value = std::min(value, *duration);
    }
    return std::isfinite(value) ? value : elapsed;
}

std::optional<NowPlayingInfo> MediaRemoteNowPlaying::info(const QVariantMap& dictionary,
                                                          std::optional<bool> isPlaying,
                                                          const std::optional<QString>& bundleID,
                                                          double now) {
    if (dictionary.isEmpty()) {
        return std::nullopt;
    }
    const QVariant title = dictionary.value(Key::title);
    if (title.typeId() != QMetaType::QString || title.toString().isEmpty()) {
        return std::nullopt;
    }

    // A missing rate becomes 0, which leaves the position where it was sampled.
    const double rate = finiteDouble(dictionary.value(Key::playbackRate)).value_or(0.0);
    const auto duration = finiteDouble(dictionary.value(Key::duration));

    std::optional<double> elapsed = finiteDouble(dictionary.value(Key::elapsedTime));
    if (elapsed) {
        std::optional<double> sampledAt;
        const QVariant stamp = dictionary.value(Key::timestamp);
        if (stamp.typeId() == QMetaType::QDateTime && stamp.toDateTime().isValid()) {
            // Seconds since the Unix epoch, so `now` must be on the same scale.
            sampledAt = static_cast<double>(stamp.toDateTime().toMSecsSinceEpoch()) / 1000.0;
        }
        elapsed = extrapolated(*elapsed, sampledAt, rate, duration, now);
    }

    const auto text = [&](QLatin1String key) {
        const QVariant value = dictionary.value(key);
        return value.typeId() == QMetaType::QString ? value.toString() : QString();
    };
    std::optional<QByteArray> artwork;
    const QVariant artworkValue = dictionary.value(Key::artworkData);
    if (artworkValue.typeId() == QMetaType::QByteArray) {
        artwork = artworkValue.toByteArray();
    }

    // A known playing state wins over the rate, which decides only when the state is absent.
    return NowPlayingInfo(NowPlayingInfo::Source::mediaRemote, title.toString(),
                          text(Key::artist), text(Key::album), isPlaying.value_or(rate > 0),
                          duration, elapsed, std::nullopt, artwork, bundleID);
}

}  // namespace orbly
