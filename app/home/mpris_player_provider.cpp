/*
 * Keeps one session for each admitted bus name that has a track, and hands the sorted list to
 * onChange when it differs from the last. Names come from the client's listing and its signals
 * through identify, which decides whether a player is admitted. Reads and property changes then
 * update its instance, store copies the result into sessions_, and report filters and sorts.
 * Replies from the client may come after a stop, so they check a weak pointer, the generation or
 * the maps before changing a session. Commands find their player again through the bus name.
 */
#include "app/home/mpris_player_provider.h"

#include "kit/foundation/atomic_file.h"
#include "kit/foundation/c_number.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/log_categories.h"
#include "app/home/background_queue.h"
#include "kit/foundation/main_thread.h"
#include "platform/mpris/https_artwork_fetch.h"
#include "platform/mpris/mpris_client.h"
#include "platform/observers/app_identity.h"

#include <QFile>

#include <cmath>
#include <tuple>

namespace orbly {

namespace {

constexpr double kMicros = 1'000'000.0;
// A proxy that mirrors the other players: never a player of its own.
constexpr QLatin1String kProxyName("org.mpris.MediaPlayer2.playerctld");
constexpr QLatin1String kPlayerPrefix("org.mpris.MediaPlayer2.");

}  // namespace

MprisPlayerProvider::MprisPlayerProvider(platform::MprisClient& client, Identify identify, const Clock& clock,
                                         Fetch fetch, Background background, QObject* parent)
    : QObject(parent),
      client_(client),
      identify_(std::move(identify)),
      clock_(clock),
      fetch_(fetch ? std::move(fetch) : httpsArtworkFetch(this)),
      background_(background ? std::move(background) : serialBackground("app.corvana.orbly.mpris.artwork")) {}

MprisPlayerProvider::~MprisPlayerProvider() {
    stop();
}

// The order matters: report ranks a session by its player's place here. The second entry has no
// bus name, so it is recognised by its bundle identifier alone.
const std::vector<MprisPlayerProvider::Player>& MprisPlayerProvider::players() {
    static const std::vector<Player> players{
        {QStringLiteral("com.spotify.client"), NowPlayingInfo::Source::spotify,
         QStringLiteral("org.mpris.MediaPlayer2.spotify")},
        {QString::fromLatin1(platform::AppIdentityResolver::musicPlayerBundleID), NowPlayingInfo::Source::music, {}},
    };
    return players;
}

const MprisPlayerProvider::Player* MprisPlayerProvider::player(const QString& bundleID) const {
    for (const Player& p : players()) {
        if (p.bundleID == bundleID) {
            return &p;
        }
    }
    return nullptr;
}

const MprisPlayerProvider::Instance* MprisPlayerProvider::followed(const QString& bundleID, QString* busName) const {
    // Instances with a track first; among them, as among the rest, the one that started
    // playing last, else the one that changed last.
    const Instance* best = nullptr;
    for (const auto& [name, instance] : instances_) {
        if (instance.bundleID != bundleID) {
            continue;
        }
        // Tuples compare from the left, so a track beats none, playing beats paused, and only then
        // do the times count. With A playing since 5 and changed at 9, and B playing since 7 and
        // changed at 7, B wins on 7 over 5 and changedAt is not looked at. A paused instance gets
        // 0 there, so its old playingSince has no say.
        const auto rank = [](const Instance& i) {
            const bool playing = i.info && i.info->isPlaying;
            return std::tuple(i.info.has_value(), playing, playing ? i.playingSince : 0, i.changedAt);
        };
        if (!best || rank(instance) > rank(*best)) {
            best = &instance;
            if (busName) {
                *busName = name;
            }
        }
    }
    return best;
}

QString MprisPlayerProvider::busNameOf(const NowPlayingInfo& info) const {
    if (!info.bundleID) {
        return {};
    }
    for (const auto& [name, instance] : instances_) {
        if (instance.bundleID == *info.bundleID && MprisNowPlaying::instanceOf(name) == info.instance) {
            return name;
        }
    }
    return {};
}

bool MprisPlayerProvider::claimedEarlier(const QString& busName, const Instance& instance) const {
    return shouldQuery_ &&
           !shouldQuery_(NowPlayingInfo::sessionID(instance.bundleID, MprisNowPlaying::instanceOf(busName)));
}

void MprisPlayerProvider::setAnyApp(bool anyApp) {
    if (anyApp == anyApp_) {
        return;
    }
    anyApp_ = anyApp;
    if (running_) {
        stop();
        start();
        report();
    }
}

std::optional<QString> MprisPlayerProvider::busName(const QString& bundleID) const {
    QString name;
    if (!followed(bundleID, &name)) {
        return std::nullopt;
    }
    return name;
}

void MprisPlayerProvider::start() {
    if (running_) {
        return;
    }
    running_ = true;
    client_.start();
    // Connected before the list is asked for, so that a player appearing meanwhile is not missed.
    // One that comes both ways is identified twice, which only renews its entry and asks for
    // another read.
    connections_.push_back(
        connect(&client_, &platform::MprisClient::playerAppeared, this, &MprisPlayerProvider::identify));
    connections_.push_back(
        connect(&client_, &platform::MprisClient::playerVanished, this, &MprisPlayerProvider::playerVanished));
    connections_.push_back(
        connect(&client_, &platform::MprisClient::propertiesChanged, this, &MprisPlayerProvider::propertiesChanged));
    // A reply may arrive after a stop and a new start, when running_ is true again: asked for at
    // generation 0, it finds 1 and is dropped, since the new start has sent its own listing.
    const int generation = generation_;
    QPointer<MprisPlayerProvider> self(this);
    client_.listPlayers([self, generation](const QStringList& names) {
        if (!self || !self->running_ || self->generation_ != generation) {
            return;
        }
        for (const QString& name : names) {
            self->identify(name);
        }
    });
}

void MprisPlayerProvider::stop() {
    if (!running_) {
        return;
    }
    running_ = false;
    ++generation_;
    for (const auto& connection : connections_) {
        disconnect(connection);
    }
    connections_.clear();
    client_.stop();
    // onChange is not called here. With reported_ emptied as well, the same players found after a
    // restart are reported again instead of being taken for the list already sent.
    sessions_.clear();
    reported_.clear();
    instances_.clear();
    dirty_.clear();
}

void MprisPlayerProvider::identify(const QString& name) {
    const int generation = generation_;
    QPointer<MprisPlayerProvider> self(this);
    client_.desktopEntry(name, [self, generation, name](std::optional<QString> entry) {
        if (!self || !self->running_ || self->generation_ != generation) {
            return;
        }
        // The bundle identifier decides first; the bus name is tried only when that finds no named
        // player, and then the table's own identifier replaces whatever the desktop entry gave.
        QString bundleID = entry && self->identify_ ? self->identify_(*entry) : QString();
        const Player* found = self->player(bundleID);
        for (const Player& p : players()) {
            if (!found && !p.busName.isEmpty() && p.busName == name) {
                found = &p;
            }
        }
        NowPlayingInfo::Source source = NowPlayingInfo::Source::mediaRemote;
        if (found) {
            bundleID = found->bundleID;
            source = found->source;
        } else if (!self->anyApp_ || name == kProxyName || !name.startsWith(kPlayerPrefix)) {
            return;
        } else if (bundleID.isEmpty()) {
            // Keeps the part after the prefix up to the next dot:
            // "org.mpris.MediaPlayer2.mpv.instance42" gives "mpv", so all instances of one player
            // share an identifier.
            bundleID = name.mid(kPlayerPrefix.size()).section(QLatin1Char('.'), 0, 0);
        }
        Instance& instance = self->instances_[name];
        instance.bundleID = bundleID;
        instance.source = source;
        instance.changedAt = ++self->sequence_;
        self->query(name);
    });
}

void MprisPlayerProvider::playerVanished(const QString& name) {
    const auto it = instances_.find(name);
    if (it == instances_.end()) {
        return;
    }
    // Erased first, so that a read still under way finds no instance in readDone and cannot bring
    // the session back.
    instances_.erase(it);
    store(name, std::nullopt);
}

// Counts events instead of reading a clock, so no two changes get the same number. From sequence_
// 4, a start of play sets both fields to 5; a title change while playing then sets changedAt to 6
// and leaves playingSince at 5. The caller must take wasPlaying before it replaces info.
void MprisPlayerProvider::touch(Instance& instance, bool wasPlaying) {
    instance.changedAt = ++sequence_;
    if (instance.info && instance.info->isPlaying && !wasPlaying) {
        instance.playingSince = instance.changedAt;
    }
}

void MprisPlayerProvider::propertiesChanged(const QString& name, const QVariantMap& changed,
                                            const QStringList& invalidated) {
    if (!running_) {
        return;
    }
    const auto it = instances_.find(name);
    if (it == instances_.end()) {
        return;
    }
    Instance& instance = it->second;
    const QString id = instance.bundleID;
    const bool wasPlaying = instance.info && instance.info->isPlaying;
    const double now = clock_.now();
    instance.state.apply(changed, invalidated, now);
    // A stopped player has no session: its info is dropped and no read is asked for, while the
    // instance stays and can show a track again at a later signal.
    if (instance.state.properties.value(MprisNowPlaying::Property::playbackStatus).toString() ==
        QLatin1String("Stopped")) {
        instance.info.reset();
        touch(instance, wasPlaying);
        store(name, std::nullopt);
        return;
    }
    if (auto info = instance.state.nowPlayingInfo(id, now)) {
        info->source = instance.source;
        info->instance = MprisNowPlaying::instanceOf(name);
        // The same title and artist are taken as the same track, so what the merged properties
        // lack is kept from the last info until the read below answers. On another track nothing
        // is carried over, or it would show the old cover and position.
        if (const auto& stored = instance.info;
            stored && stored->title == info->title && stored->artist == info->artist) {
            if (!info->elapsed) {
                info->elapsed = stored->elapsed;
            }
            if (!info->artworkURL) {
                info->artworkURL = stored->artworkURL;
            }
            if (!info->duration) {
                info->duration = stored->duration;
            }
        }
        instance.info = std::move(info);
    }
    touch(instance, wasPlaying);
    store(name, instance.info);
    query(name);
}

void MprisPlayerProvider::refresh() {
    if (!running_) {
        return;
    }
    // The names are gathered first because store can call onChange and query calls the client, and
    // either could lead to a change of instances_ under a running loop.
    std::vector<QString> gone;
    std::vector<QString> owned;
    for (auto it = instances_.begin(); it != instances_.end();) {
        if (client_.hasOwner(it->first)) {
            owned.push_back(it->first);
            ++it;
        } else {
            gone.push_back(it->first);
            it = instances_.erase(it);
        }
    }
    for (const QString& name : gone) {
        store(name, std::nullopt);
    }
    for (const QString& name : owned) {
        query(name);
    }
    // What an earlier provider reports may have changed meanwhile.
    report();
}

void MprisPlayerProvider::query(const QString& name) {
    const auto it = instances_.find(name);
    if (!running_ || it == instances_.end()) {
        return;
    }
    if (claimedEarlier(name, it->second)) {
        return;
    }
    // A player may be read while its name has an owner.
    if (!client_.hasOwner(name)) {
        return;
    }
    // One read per name at a time. Three requests during a read leave one entry in dirty_, so
    // readDone starts just one more.
    if (inFlight_.contains(name)) {
        dirty_.insert(name);
        return;
    }
    inFlight_.insert(name);
    QPointer<MprisPlayerProvider> self(this);
    client_.playerProperties(name, [self, name](std::optional<QVariantMap> properties) {
        if (self) {
            self->readDone(name, properties);
        }
    });
}

void MprisPlayerProvider::readDone(const QString& name, const std::optional<QVariantMap>& properties) {
    // Taken out before anything else, also for a failed read: the query at the end would otherwise
    // find the name in flight and only mark it dirty again.
    inFlight_.erase(name);
    const auto it = instances_.find(name);
    // A failed read keeps the last known session.
    if (properties && running_ && it != instances_.end()) {
        Instance& instance = it->second;
        const QString bundleID = instance.bundleID;
        // A read is complete, so it builds a fresh state instead of merging: a property the player
        // no longer has disappears, unlike in propertiesChanged.
        MprisPlayerState state;
        const double now = clock_.now();
        state.apply(*properties, {}, now);
        auto info = state.nowPlayingInfo(bundleID, now);
        if (info) {
            info->source = instance.source;
            info->instance = MprisNowPlaying::instanceOf(name);
        }
        instance.state = std::move(state);
        // A read that only finds the playhead further on is no change of the player.
        const auto& before = instance.info;
        // The name before still refers to instance.info, so changed and wasPlaying must be worked
        // out ahead of the move below. With the same track playing and elapsed gone from 30 to 42,
        // changed stays false, touch is skipped and the instance keeps its rank in followed.
        const bool changed = before.has_value() != info.has_value() ||
                             (info && (before->isPlaying != info->isPlaying || before->title != info->title ||
                                       before->artist != info->artist || before->album != info->album));
        const bool wasPlaying = before && before->isPlaying;
        instance.info = std::move(info);
        if (changed) {
            touch(instance, wasPlaying);
        }
        store(name, instance.info);
    }
    if (dirty_.erase(name) > 0) {
        query(name);
    }
}

void MprisPlayerProvider::store(const QString& busName, const std::optional<NowPlayingInfo>& info) {
    const auto it = sessions_.find(busName);
    if (!info) {
        if (it == sessions_.end()) {
            return;
        }
        sessions_.erase(it);
    } else {
        if (it != sessions_.end() && it->second == *info) {
            return;
        }
        sessions_.insert_or_assign(busName, *info);
    }
    report();
}

void MprisPlayerProvider::report() {
    if (!onChange) {
        return;
    }
    // The named players first, in their order, then any others; the instances of one
    // player by bus name. Sessions an earlier provider reports are left to it.
    const auto rank = [](const NowPlayingInfo& info) {
        // Spotify ranks 0, the music player 1 and any other player 2, the place of end(), so the
        // others come after both and are then ordered by bundle identifier.
        const auto& named = players();
        const auto at = std::find_if(named.begin(), named.end(),
                                     [&info](const Player& p) { return info.bundleID == p.bundleID; });
        return at - named.begin();
    };
    std::vector<std::pair<QString, NowPlayingInfo>> kept;
    // Claimed sessions are left out of the list but stay in sessions_, so a later report can show
    // them once they are no longer claimed.
    for (const auto& [name, info] : sessions_) {
        const auto instance = instances_.find(name);
        if (instance == instances_.end() || !claimedEarlier(name, instance->second)) {
            kept.emplace_back(name, info);
        }
    }
    std::stable_sort(kept.begin(), kept.end(), [&rank](const auto& a, const auto& b) {
        return std::tuple(rank(a.second), a.second.bundleID, a.first) < std::tuple(rank(b.second), b.second.bundleID, b.first);
    });
    std::vector<NowPlayingInfo> list;
    for (auto& [name, info] : kept) {
        list.push_back(std::move(info));
    }
    if (list == reported_) {
        return;
    }
    // Set before the call, so that a report caused from within onChange is compared with the list
    // being handed over.
    reported_ = list;
    onChange(list);
}

bool MprisPlayerProvider::send(const NowPlayingCommand& command, const NowPlayingInfo& info) {
    const QString name = busNameOf(info);
    const auto it = instances_.find(name);
    // A name without an owner reaches no player: the command is not reported as sent.
    if (name.isEmpty() || it == instances_.end() || !client_.hasOwner(name)) {
        qCDebug(lcMedia).noquote() << "no player for the command:" << (name.isEmpty() ? QStringLiteral("no bus name") : name)
                                   << (it == instances_.end() ? "not listed" : "without an owner");
        return false;
    }
    const Instance* instance = &it->second;
    // A value that is not finite counts as 0. Seek takes an offset, so -10 gives -10000000 and
    // jumps back; SetPosition takes a place in the track, so its seconds are first raised to at
    // least 0, and 90.5 gives 90500000.
    const auto micros = [](double seconds) {
        return qlonglong(saturatingInt64(std::isfinite(seconds) ? seconds * kMicros : 0));
    };
    switch (command.kind) {
    case NowPlayingCommand::Kind::togglePlayPause:
        qCDebug(lcMedia).noquote() << "PlayPause to" << name;
        client_.callPlayer(name, QStringLiteral("PlayPause"), {});
        return true;
    case NowPlayingCommand::Kind::nextTrack:
        client_.callPlayer(name, QStringLiteral("Next"), {});
        return true;
    case NowPlayingCommand::Kind::previousTrack:
        client_.callPlayer(name, QStringLiteral("Previous"), {});
        return true;
    case NowPlayingCommand::Kind::seek:
        client_.callPlayer(name, QStringLiteral("Seek"), {micros(command.seconds)});
        return true;
    case NowPlayingCommand::Kind::setPosition: {
        const QString trackID = instance->state.properties.value(MprisNowPlaying::Property::metadata)
                                    .toMap()
                                    .value(MprisNowPlaying::Key::trackID)
                                    .toString();
        // SetPosition names the track it applies to; without one the player ignores it.
        if (trackID.isEmpty() || trackID == MprisNowPlaying::noTrackID) {
            return false;
        }
        client_.callPlayer(name, QStringLiteral("SetPosition"), {trackID, micros(std::max(command.seconds, 0.0))});
        return true;
    }
    }
    return false;
}

void MprisPlayerProvider::loadArtwork(const NowPlayingInfo& info,
                                      std::function<void(std::optional<QByteArray>)> completion) {
    if (info.artworkData) {
        completion(info.artworkData);
        return;
    }
    if (info.artworkURL) {
        fetch_(*info.artworkURL, std::move(completion));
        return;
    }
    const QString music = QString::fromLatin1(platform::AppIdentityResolver::musicPlayerBundleID);
    // Only the music player's cover is looked for in a local file; for any other player without
    // data or address the answer is none.
    const auto it = info.bundleID == music ? instances_.find(busNameOf(info)) : instances_.end();
    const auto path = it != instances_.end() ? MprisNowPlaying::artworkFilePath(it->second.state.properties) : std::nullopt;
    if (!path) {
        completion(std::nullopt);
        return;
    }
    QPointer<QObject> self(this);
    // The path is copied into the task, so the worker reads no member of the provider. A file that
    // cannot be read reaches completion as an empty optional.
    background_([self, path = *path, completion = std::move(completion)]() mutable {
        // Regular files of at most 10 MiB, read off the main thread.
        const auto bytes = readFile(QFile::encodeName(path).toStdString(), artworkByteLimit);
        std::optional<QByteArray> data;
        if (bytes) {
            data = QByteArray::fromStdString(*bytes);
        }
        postToMainThread(self, [completion = std::move(completion), data = std::move(data)] { completion(data); });
    });
}

MprisPlayerProvider::Fetch httpsArtworkFetch(QObject* owner) {
    return platform::httpsArtworkFetch(owner, qint64(MprisPlayerProvider::artworkByteLimit));
}

}  // namespace orbly
