#pragma once

#include "app/home/background_queue.h"
#include "app/home/now_playing_provider.h"
#include "kit/media/mpris_now_playing.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <map>
#include <set>

namespace orbly {

class Clock;
namespace platform {
class MprisClient;
}

// The two players the notch follows by name over MPRIS, whatever "nowPlayingAnyApp"
// says: Spotify's client, then the desktop's default audio player (which carries the
// music player's bundle identifier). A player is known by its DesktopEntry through the
// app identity resolver, Spotify also by its bus name. Reads are GetAll of the Player
// interface; a property change is merged over the last known properties and followed by
// a read (at most one more while one runs); a player that leaves the bus loses its
// session. Nothing runs while no player signals. Main thread only.
class MprisPlayerProvider final : public QObject, public NowPlayingProvider {
    Q_OBJECT
public:
    struct Player {
        QString bundleID;
        NowPlayingInfo::Source source;
        // A bus name that identifies the player without asking it; empty for none.
        QString busName;
    };
    // The bundle identifier of an app by its desktop-file id.
    using Identify = std::function<QString(const QString& desktopFileID)>;
    // Fetches an https address: the body, or none on any failure.
    using Fetch = std::function<void(const QUrl&, std::function<void(std::optional<QByteArray>)>)>;
    using Background = BackgroundWork;

    static constexpr std::size_t artworkByteLimit = 10 * 1024 * 1024;

    MprisPlayerProvider(platform::MprisClient& client, Identify identify, const Clock& clock, Fetch fetch = {},
                        Background background = {}, QObject* parent = nullptr);
    ~MprisPlayerProvider() override;

    static const std::vector<Player>& players();

    QString name() const override { return QStringLiteral("MPRIS"); }
    void start() override;
    void stop() override;
    void refresh() override;
    bool send(const NowPlayingCommand& command, const NowPlayingInfo& info) override;
    void loadArtwork(const NowPlayingInfo& info, std::function<void(std::optional<QByteArray>)> completion) override;
    bool usesPrivateAPI() const override { return false; }
    bool readsPlayersDirectly() const override { return true; }
    void setShouldQuery(std::function<bool(const QString&)> shouldQuery) override {
        shouldQuery_ = std::move(shouldQuery);
    }

    bool isRunning() const { return running_; }
    // The bus name of the player with that bundle identifier, while known.
    std::optional<QString> busName(const QString& bundleID) const;

private:
    const Player* player(const QString& bundleID) const;
    void identify(const QString& busName);
    void playerVanished(const QString& busName);
    void propertiesChanged(const QString& busName, const QVariantMap& changed, const QStringList& invalidated);
    void query(const QString& bundleID);
    void readDone(const QString& bundleID, const std::optional<QVariantMap>& properties);
    void store(const QString& bundleID, const std::optional<NowPlayingInfo>& info);
    void report();

    platform::MprisClient& client_;
    Identify identify_;
    const Clock& clock_;
    Fetch fetch_;
    Background background_;
    std::function<bool(const QString&)> shouldQuery_;
    bool running_ = false;
    // Bumped by stop: identifications started before are dropped.
    int generation_ = 0;
    std::map<QString, QString> busNames_;  // bundle identifier → bus name
    std::map<QString, MprisPlayerState> states_;
    std::map<QString, NowPlayingInfo> sessions_;
    std::set<QString> inFlight_;
    std::set<QString> dirty_;
    std::vector<QMetaObject::Connection> connections_;
};

// Fetches artwork addresses over https only (redirects included), with a 10 s time-out;
// bodies over the byte limit are dropped. Status and type are not examined.
MprisPlayerProvider::Fetch httpsArtworkFetch(QObject* owner);

}  // namespace orbly
