#pragma once

#include "kit/media/now_playing_info.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace orbly {

// The now-playing helper's last reported state: the last full report plus the difference
// reports after it. Every field is optional.
struct AdapterPayload {
    std::optional<QString> bundleIdentifier;
    std::optional<QString> parentBundleIdentifier;
    std::optional<bool> playing;
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> album;
    // Seconds.
    std::optional<double> duration;
    // Seconds at `timestamp`.
    std::optional<double> elapsed;
    // A second form of the position, used unchanged when `elapsed` is absent.
    std::optional<double> elapsedNow;
    // Wall time in seconds since 1970 at which `elapsed` was taken.
    std::optional<double> timestamp;
    std::optional<double> playbackRate;
    std::optional<QByteArray> artworkData;
    std::optional<QString> artworkMimeType;
    // The MPRIS bus name of the player (our helper's own member), which tells instances
    // of one player apart.
    std::optional<QString> busName;

    // Applies a JSON object's members (anything else is ignored). With `replace` the
    // payload is emptied first. A present member sets its field, to none when its value
    // does not convert; of two forms of a field the microsecond one wins.
    void merge(const nlohmann::json& object, bool replace);

    bool isEmpty() const { return *this == AdapterPayload{}; }

    // For wall time `now` (seconds since 1970); none without a non-empty title. The
    // position runs on while playing and is held to 0...duration.
    std::optional<NowPlayingInfo> nowPlayingInfo(double now) const;

    bool operator==(const AdapterPayload&) const = default;
};

}  // namespace orbly
