#pragma once

#include "kit/media/now_playing_info.h"

#include <QLatin1String>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace orbly {

// The playback-state broadcasts of the two scriptable players, read into NowPlayingInfo.
struct PlayerNotification {
    PlayerNotification() = delete;

    // Raw values equal the case names.
    enum class State { playing, paused, stopped };

    static constexpr QLatin1String musicName{"com.apple.Music.playerInfo"};
    static constexpr QLatin1String spotifyName{"com.spotify.client.PlaybackStateChanged"};

    static QString toString(State state);
    static std::optional<State> stateFromString(QStringView raw);

    // The player behind a broadcast name; none for any other name.
    static std::optional<QString> bundleID(QStringView notificationName);

    // "Player State" as text, in any letter case; none when missing, not text or unknown.
    static std::optional<State> state(const QVariantMap& userInfo);

    // None while stopped, without a state or without a non-empty "Name". Lengths arrive in
    // milliseconds, the position in seconds.
    static std::optional<NowPlayingInfo> info(const QVariantMap& userInfo,
                                              const QString& bundleID);
};

}  // namespace orbly
