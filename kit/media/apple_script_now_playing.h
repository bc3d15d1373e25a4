#pragma once

#include "kit/media/now_playing_command.h"
#include "kit/media/now_playing_info.h"

#include <QChar>
#include <QLatin1String>
#include <QString>
#include <QUrl>

#include <optional>

namespace orbly {

// The script texts sent to the two scriptable players and the reading of their status
// reply. Runs nothing itself.
struct AppleScriptNowPlaying {
    AppleScriptNowPlaying() = delete;

    // Separates the fields of the status reply ("ASCII character 31" in the scripts).
    static constexpr QChar separator{0x1F};
    static constexpr QLatin1String musicBundleID{"com.apple.Music"};
    // The only player that gets the Spotify form of the status script.
    static constexpr QLatin1String spotifyBundleID{"com.spotify.client"};
    static constexpr int defaultTimeout = 3;
    // The user refused automation of the player.
    static constexpr int notPermittedError = -1743;
    // A script ran past its timeout.
    static constexpr int timeoutError = -1712;

    // Replies: state, name, artist, album, duration, position (and, for Spotify, the artwork
    // address), separated by U+001F; "stopped" alone when stopped, the state alone when the
    // track cannot be read.
    static QString statusScript(const QString& bundleID);
    static QString commandScript(const QString& bundleID, const NowPlayingCommand& command);
    // The raw bytes of the current track's first artwork, asked of Music only.
    static QString artworkScript();
    // Timeouts below 1 s become 1 s.
    static QString withTimeout(const QString& script, int seconds);

    static std::optional<NowPlayingInfo> parse(const QString& reply,
                                               NowPlayingInfo::Source source);
    // The address when its scheme is "https" (any case) and it has a host.
    static std::optional<QUrl> secureArtworkURL(const std::optional<QUrl>& url);

    // Rounded to tenths, half away from zero, then "%.1f"; a non-finite value is "0.0".
    static QString scriptNumber(double value);
};

}  // namespace orbly
