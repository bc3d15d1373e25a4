#pragma once

#include "kit/media/now_playing_info.h"

#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace orbly {

// Converts the properties of a media player's MPRIS Player interface into NowPlayingInfo.
// The D-Bus layer hands the values over demarshalled: Metadata as a QVariantMap, object
// paths (mpris:trackid) as text, numbers of any integer or floating type.
//
// Players bend the interface's rules, and the reading allows for it: Position may be
// missing (no elapsed time then), lengths come in the wrong unit or as 0, artist may be
// one text instead of a list, and Rate stays at 1 while paused. No input gives a
// non-finite position.
struct MprisNowPlaying {
    MprisNowPlaying() = delete;

    static constexpr QLatin1String playerInterface{"org.mpris.MediaPlayer2.Player"};
    // The track id of a player that has no current track.
    static constexpr QLatin1String noTrackID{"/org/mpris/MediaPlayer2/TrackList/NoTrack"};

    struct Property {
        static constexpr QLatin1String playbackStatus{"PlaybackStatus"};
        static constexpr QLatin1String metadata{"Metadata"};
        // Microseconds.
        static constexpr QLatin1String position{"Position"};
        static constexpr QLatin1String rate{"Rate"};
    };

    struct Key {
        static constexpr QLatin1String title{"xesam:title"};
        static constexpr QLatin1String artist{"xesam:artist"};
        static constexpr QLatin1String album{"xesam:album"};
        // Microseconds.
        static constexpr QLatin1String length{"mpris:length"};
        static constexpr QLatin1String artUrl{"mpris:artUrl"};
        static constexpr QLatin1String url{"xesam:url"};
        static constexpr QLatin1String trackID{"mpris:trackid"};
    };

    // The player's properties, the wall time (seconds since 1970) at which Position was
    // read, the player's bundle identifier and the wall time now. None while stopped,
    // without a current track or without a title (a local file's name stands in for a
    // missing title). The position runs on from its sample only while playing, at Rate,
    // capped at the length and held at 0 or above.
    static std::optional<NowPlayingInfo> info(const QVariantMap& properties,
                                              std::optional<double> positionSampledAt,
                                              const std::optional<QString>& bundleID,
                                              double now);

    // The track length in seconds from mpris:length, which is in microseconds (any
    // numeric D-Bus type is read). None for 0, negative or non-numeric lengths.
    static std::optional<double> lengthSeconds(const QVariant& length);

    // The local file of an artwork address with the "file" scheme, for the caller to
    // read; artworkURL only ever carries "https" addresses.
    static std::optional<QString> artworkFilePath(const QVariantMap& properties);
    // Which of a player's running instances a bus name is: what follows the player's own
    // name ("org.mpris.MediaPlayer2.mpv.instance4711" gives ".instance4711"); empty for
    // the plain name, which a single instance takes.
    static QString instanceOf(const QString& busName);
};

// One player's properties as the signals and reads of the Player interface leave them,
// with the moment Position was sampled. Position is never signalled on a change, so the
// state keeps the playhead honest without relying on Seeked: a pause or rate change
// freezes it where it was, a new track forgets it until it is read again (the owner
// reads Position after every change that answers true).
struct MprisPlayerState {
    QVariantMap properties;
    // Wall time (seconds since 1970) at which properties["Position"] held.
    std::optional<double> positionSampledAt;

    // PropertiesChanged, or the answer of a read (GetAll or Get Position). Answers whether
    // anything changed; a repeated signal changes nothing.
    bool apply(const QVariantMap& changed, const QStringList& invalidated, double now);
    // The Seeked signal.
    bool seeked(double positionMicros, double now);

    std::optional<NowPlayingInfo> nowPlayingInfo(const std::optional<QString>& bundleID,
                                                 double now) const {
        return MprisNowPlaying::info(properties, positionSampledAt, bundleID, now);
    }

    bool operator==(const MprisPlayerState&) const = default;
};

}  // namespace orbly
