#pragma once

#include "app/home/background_queue.h"
#include "kit/media/lyrics.h"
#include "kit/media/now_playing_info.h"

#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <optional>

namespace orbly {

namespace platform {
class MprisClient;
}

// Lyrics of the followed track when the music player plays it: synced lines from an LRC
// file beside the track's file, else the plain lyrics the player's metadata carries.
// Answers for the last 16 tracks are kept, the answer "none" included. Main thread
// only; files are read in the background.
class LyricsService final : public QObject {
    Q_OBJECT
public:
    using Background = BackgroundWork;
    // The bus name of the player with that bundle identifier while it has one.
    using PlayerLookup = std::function<std::optional<QString>(const QString& bundleID)>;

    static constexpr int cacheCapacity = 16;
    // A sidecar of this many bytes or more is skipped.
    static constexpr std::size_t sidecarByteLimit = 1'000'000;

    LyricsService(platform::MprisClient& client, PlayerLookup player, Background background = {},
                  QObject* parent = nullptr);

    // The lyrics for loadedIdentity; none while loading and when the track has none.
    const std::optional<Lyrics>& lyrics() const { return lyrics_; }
    // The track key `lyrics` answers; none while a lookup runs or nothing is asked.
    const std::optional<QString>& loadedIdentity() const { return loadedIdentity_; }

    // Starts, reuses or drops a lookup for the followed session (none clears).
    void request(const std::optional<NowPlayingInfo>& session);

    // Synced lyrics from the first sidecar of the track's file that has timed lines,
    // else the stored text's plain lyrics when it has a line, else none. Reads files.
    static std::optional<Lyrics> load(const std::optional<QString>& path, const std::optional<QString>& stored);

Q_SIGNALS:
    void lyricsChanged();
    void loadedIdentityChanged();

private:
    void set(const std::optional<Lyrics>& lyrics, const std::optional<QString>& identity);
    void apply(const std::optional<Lyrics>& value, const QString& key, bool cache);

    platform::MprisClient& client_;
    PlayerLookup player_;
    Background background_;
    std::optional<Lyrics> lyrics_;
    std::optional<QString> loadedIdentity_;
    std::optional<QString> requested_;
    std::map<QString, std::optional<Lyrics>> cache_;
    std::deque<QString> cacheOrder_;
};

}  // namespace orbly
