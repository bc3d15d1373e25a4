#pragma once

#include "app/home/background_queue.h"
#include "app/home/now_playing_provider.h"
#include "kit/media/mpris_now_playing.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <cstdint>
#include <map>
#include <set>

namespace orbly {

class Clock;
namespace platform {
class MprisClient;
}

// The two players the notch follows by name over MPRIS, whatever "nowPlayingAnyApp"
// says: Spotify's client, then the desktop's default audio player (which carries the
// music player's bundle identifier); with "nowPlayingAnyApp" on, every other MPRIS player
// too (its bundle identifier from its DesktopEntry, else its bus name's player part; the
// source mediaRemote). A player is known by its DesktopEntry through the app identity
// resolver, Spotify also by its bus name. Reads are GetAll of the Player interface; a
// property change is merged over the last known properties and followed by a read (at
// most one more while one runs); a player that leaves the bus loses its session. A
// player may run as several instances, one bus name each (mpv's "….instance<pid>"): each
// instance is a session of its own (NowPlayingInfo::instance), commands go to the
// instance of the session they name. Nothing runs while no player signals. Main thread
// only.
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
    // Switching lists the players again.
    void setAnyApp(bool anyApp) override;

    bool isRunning() const { return running_; }
    // The bus name of the followed instance of the player with that bundle identifier,
    // while one is known.
    std::optional<QString> busName(const QString& bundleID) const;

private:
    // One bus name of a player.
    struct Instance {
        QString bundleID;
        NowPlayingInfo::Source source = NowPlayingInfo::Source::mediaRemote;
        MprisPlayerState state;
        // Its track as last read or signalled; none while stopped or unread.
        std::optional<NowPlayingInfo> info;
        // When it last changed and last started playing, in the order of events.
        std::uint64_t changedAt = 0;
        std::uint64_t playingSince = 0;
    };

    const Player* player(const QString& bundleID) const;
    const Instance* followed(const QString& bundleID, QString* busName = nullptr) const;
    // The bus name of the instance a session names; empty when none is known.
    QString busNameOf(const NowPlayingInfo& info) const;
    // Whether an earlier provider reports the instance's session already.
    bool claimedEarlier(const QString& busName, const Instance& instance) const;
    void identify(const QString& busName);
    void playerVanished(const QString& busName);
    void propertiesChanged(const QString& busName, const QVariantMap& changed, const QStringList& invalidated);
    void query(const QString& busName);
    void readDone(const QString& busName, const std::optional<QVariantMap>& properties);
    // Notes a change of the instance, and whether it started playing.
    void touch(Instance& instance, bool wasPlaying);
    // Stores the instance's session.
    void store(const QString& busName, const std::optional<NowPlayingInfo>& info);
    void report();

    platform::MprisClient& client_;
    Identify identify_;
    const Clock& clock_;
    Fetch fetch_;
    Background background_;
    std::function<bool(const QString&)> shouldQuery_;
    bool running_ = false;
    bool anyApp_ = false;
    // Bumped by stop: identifications started before are dropped.
    int generation_ = 0;
    std::map<QString, Instance> instances_;  // bus name → instance
    std::uint64_t sequence_ = 0;
    std::map<QString, NowPlayingInfo> sessions_;  // bus name → session
    // The list last handed to onChange.
    std::vector<NowPlayingInfo> reported_;
    // Bus names with a read in flight, and with one more asked for meanwhile.
    std::set<QString> inFlight_;
    std::set<QString> dirty_;
    std::vector<QMetaObject::Connection> connections_;
};

// Fetches artwork addresses over https only (redirects included), with a 10 s time-out;
// bodies over the byte limit are dropped. Status and type are not examined.
MprisPlayerProvider::Fetch httpsArtworkFetch(QObject* owner);

}  // namespace orbly
