/*
 * Turns a player's broadcast into NowPlayingInfo. The broadcast name gives the bundle ID through
 * bundleID, which info then needs beside the payload to choose the source. Text fields are used
 * only if they really hold a string, and a payload without a usable state or title yields nothing.
 */
#include "kit/media/player_notification.h"

#include "kit/foundation/qstring_text.h"
#include "kit/media/finite_double.h"

#include <array>

namespace orbly {
namespace {

struct StateName {
    PlayerNotification::State state;
    QStringView name;
};

// Both conversions search this table, so a new state needs a row here; without one, toString
// returns a null string and stateFromString rejects the name.
constexpr std::array<StateName, 3> kStateNames{{
    {PlayerNotification::State::playing, u"playing"},
    {PlayerNotification::State::paused, u"paused"},
    {PlayerNotification::State::stopped, u"stopped"},
}};

const QString kSpotifyBundleID = QStringLiteral("com.spotify.client");

// The type is checked because QVariant would otherwise turn a number into text.
QString textOrEmpty(const QVariant& value) {
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

}  // namespace

QString PlayerNotification::toString(State state) {
    for (const auto& entry : kStateNames) {
        if (entry.state == state) {
            return entry.name.toString();
        }
    }
    return {};
}

std::optional<PlayerNotification::State> PlayerNotification::stateFromString(QStringView raw) {
    for (const auto& entry : kStateNames) {
        if (entry.name == raw) {
            return entry.state;
        }
    }
    return std::nullopt;
}

std::optional<QString> PlayerNotification::bundleID(QStringView notificationName) {
    if (notificationName == musicName) {
        return QStringLiteral("com.apple.Music");
    }
    if (notificationName == spotifyName) {
        return kSpotifyBundleID;
    }
    return std::nullopt;
}

std::optional<PlayerNotification::State> PlayerNotification::state(const QVariantMap& userInfo) {
    const QVariant value = userInfo.value(QStringLiteral("Player State"));
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    // The table holds lower-case names and is compared exactly, so "Playing" matches only after
    // lowercasing.
    return stateFromString(text::lowercased(value.toString()));
}

std::optional<NowPlayingInfo> PlayerNotification::info(const QVariantMap& userInfo,
                                                       const QString& bundleID) {
    const auto playerState = state(userInfo);
    // Returning here also guarantees that playerState holds a value where it is dereferenced
    // below.
    if (!playerState || *playerState == State::stopped) {
        return std::nullopt;
    }
    const QVariant name = userInfo.value(QStringLiteral("Name"));
    if (name.typeId() != QMetaType::QString || name.toString().isEmpty()) {
        return std::nullopt;
    }

    // Any identifier other than Spotify's counts as Music, so pass only what bundleID returned.
    const auto source = bundleID == kSpotifyBundleID ? NowPlayingInfo::Source::spotify
                                                     : NowPlayingInfo::Source::music;

    // "Duration" only stands in when "Total Time" gives no number at all.
    auto length = finiteDouble(userInfo.value(QStringLiteral("Total Time")));
    // A zero or negative "Total Time" is still a number: with 0 there and 200000 in "Duration",
    // the fallback is not read and the duration stays absent.
    if (!length) {
        length = finiteDouble(userInfo.value(QStringLiteral("Duration")));
    }
    std::optional<double> duration;
    // 215000 ms becomes 215 s.
    if (length && *length > 0) {
        duration = *length / 1000.0;
    }

    return NowPlayingInfo(source, name.toString(),
                          textOrEmpty(userInfo.value(QStringLiteral("Artist"))),
                          textOrEmpty(userInfo.value(QStringLiteral("Album"))),
                          *playerState == State::playing, duration,
                          finiteDouble(userInfo.value(QStringLiteral("Playback Position"))),
                          std::nullopt, std::nullopt, bundleID);
}

}  // namespace orbly
