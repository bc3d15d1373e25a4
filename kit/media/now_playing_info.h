#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

namespace orbly {

// What one media player is playing right now. Every now-playing reader builds these;
// plain values, safe to copy between threads.
struct NowPlayingInfo {
    // Raw values equal the case names.
    enum class Source { mediaRemote, music, spotify, adapter };

    Source source;
    // Never empty when built by a reader: they answer no info instead.
    QString title;
    QString artist;
    QString album;
    bool isPlaying;
    // Seconds.
    std::optional<double> duration;
    // Seconds at the moment the value was built; readers extrapolate before building.
    std::optional<double> elapsed;
    // Only ever "https" with a host.
    std::optional<QUrl> artworkURL;
    std::optional<QByteArray> artworkData;
    std::optional<QString> bundleID;
    // Which of the player's running instances plays, where it runs several at once (mpv
    // started twice: the part of its bus name after the player's own); empty otherwise.
    QString instance;

    // A missing bundle identifier becomes the source's default one.
    NowPlayingInfo(Source source, QString title, QString artist, QString album, bool isPlaying,
                   std::optional<double> duration, std::optional<double> elapsed,
                   std::optional<QUrl> artworkURL, std::optional<QByteArray> artworkData,
                   std::optional<QString> bundleID, QString instance = {});

    static QString toString(Source source);
    // The session identifier of a player (bundle identifier or source) and an instance.
    static QString sessionID(const QString& player, const QString& instance);
    static std::optional<Source> sourceFromString(QStringView raw);
    // "com.apple.Music" for music, "com.spotify.client" for spotify, none otherwise.
    static std::optional<QString> defaultBundleID(Source source);

    // The player session: the bundle identifier, else the source's raw value; an instance
    // follows after "#", so each instance of one player is a session of its own.
    QString id() const;
    // The track: title, U+001F, artist.
    QString trackKey() const;
    // Artwork is loaded again only when this changes.
    QString artworkKey() const;
    // elapsed / duration held to 0...1; none without a positive duration or an elapsed time.
    std::optional<double> progress() const;

    // Every field, numbers exactly: two snapshots that differ only in the playhead differ.
    bool operator==(const NowPlayingInfo&) const = default;
};

// A track as the ear peek and the track flash show it: the title, then " — " and the
// artist when there is one. The album is never shown.
QString peekLine(const NowPlayingInfo& info);

}  // namespace orbly
