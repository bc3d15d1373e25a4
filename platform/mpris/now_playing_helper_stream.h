#pragma once

#include "platform/mpris/https_artwork_fetch.h"
#include "platform/mpris/mpris_client.h"
#include "platform/mpris/now_playing_helper_commands.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace orbly {
class Clock;
}

namespace orbly::platform {

// The now-playing helper's stream: follows the system's now-playing player among the
// MPRIS players and writes its state as JSON lines, a full report at start and on each
// switch of player, then only the members that changed (null clearing one). Changes
// within the debounce interval give one line; each report names the player's bus name
// ("busName"). The current player is, of the playing ones, the one that started playing
// last, else the one that changed last, except that the player reported last stays until
// another starts playing after it (a pause keeps it) or it stops or leaves; playerctld (a
// proxy that mirrors the others) is never followed. Main thread only.
class NowPlayingHelperStream final : public QObject {
    Q_OBJECT
public:
    // The bundle identifier of a player by its DesktopEntry; empty for none.
    using Identify = std::function<QString(const QString& desktopEntry)>;
    // Fetches an https artwork address: the body, or none on any failure.
    using Fetch = ArtworkFetch;
    // Writes one line (with its newline); false when it could not.
    using WriteLine = std::function<bool(const std::string& line)>;
    // Notes the bus name of the followed player (empty for none) for the one-shot runs.
    using NotePlayer = std::function<void(const QString& busName)>;

    static constexpr std::size_t artworkByteLimit = 10 * 1024 * 1024;
    static constexpr const char* proxyName = NowPlayingHelperCommand::proxyName.data();

    struct Options {
        Identify identify;
        Fetch fetch;
        WriteLine write;
        NotePlayer notePlayer;
        int debounceMs = 40;
    };

    NowPlayingHelperStream(MprisClient& client, const Clock& clock, Options options, QObject* parent = nullptr);

    // Lists the players and writes the first full report once each has been read.
    void start();

    // Emitted when a line could not be written (the reader has gone).
    Q_SIGNAL void writeFailed();

    // The state of one player as stream members (microsecond forms), without artwork.
    // `positionMicros` was read at `sampledAtMicros` (wall time).
    static nlohmann::json members(const QVariantMap& properties, std::optional<qlonglong> positionMicros,
                                  std::optional<std::int64_t> sampledAtMicros, const QString& bundleID);
    // The members of `after` that differ from `before`; null for the ones it lacks.
    static nlohmann::json difference(const nlohmann::json& before, const nlohmann::json& after);
    // A stream line: {"diff":…,"payload":…,"type":"data"}.
    static std::string line(const nlohmann::json& payload, bool diff);

private:
    struct Player {
        bool read = false;
        QString bundleID;
        QVariantMap properties;
        std::optional<qlonglong> position;
        std::optional<std::int64_t> sampledAt;
        // When it last started playing and last changed, in the order of events.
        std::uint64_t playingSince = 0;
        std::uint64_t changedAt = 0;
        int positionReads = 0;
        QString artUrl;
        // Bumped for each new address: a late load of an older one is dropped.
        int artworkGeneration = 0;
        std::optional<QByteArray> artworkData;
        QString artworkMimeType;
    };

    void appeared(const QString& busName);
    void vanished(const QString& busName);
    void changed(const QString& busName, const QVariantMap& changed, const QStringList& invalidated);
    void seeked(const QString& busName, qlonglong positionMicros);
    void readPosition(const QString& busName);
    void updateArtwork(const QString& busName);
    void artworkLoaded(const QString& busName, int generation, const std::optional<QByteArray>& bytes);
    void touch();
    void flush();
    QString current() const;
    nlohmann::json payload(const QString& busName) const;

    MprisClient& client_;
    const Clock& clock_;
    Options options_;
    std::map<QString, Player> players_;
    std::uint64_t sequence_ = 0;
    int pendingInitialReads_ = 0;
    bool listed_ = false;
    bool reported_ = false;
    QString reportedPlayer_;
    nlohmann::json reportedPayload_ = nlohmann::json::object();
    QTimer debounce_;
};

}  // namespace orbly::platform
