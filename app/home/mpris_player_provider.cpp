#include "app/home/mpris_player_provider.h"

#include "kit/foundation/atomic_file.h"
#include "kit/foundation/c_number.h"
#include "kit/foundation/clock.h"
#include "app/home/background_queue.h"
#include "kit/foundation/main_thread.h"
#include "platform/mpris/https_artwork_fetch.h"
#include "platform/mpris/mpris_client.h"
#include "platform/observers/app_identity.h"

#include <QFile>

#include <cmath>

namespace orbly {

namespace {

constexpr double kMicros = 1'000'000.0;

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

std::optional<QString> MprisPlayerProvider::busName(const QString& bundleID) const {
    const auto it = busNames_.find(bundleID);
    if (it == busNames_.end()) {
        return std::nullopt;
    }
    return it->second;
}

void MprisPlayerProvider::start() {
    if (running_) {
        return;
    }
    running_ = true;
    client_.start();
    connections_.push_back(
        connect(&client_, &platform::MprisClient::playerAppeared, this, &MprisPlayerProvider::identify));
    connections_.push_back(
        connect(&client_, &platform::MprisClient::playerVanished, this, &MprisPlayerProvider::playerVanished));
    connections_.push_back(
        connect(&client_, &platform::MprisClient::propertiesChanged, this, &MprisPlayerProvider::propertiesChanged));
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
    sessions_.clear();
    states_.clear();
    busNames_.clear();
    dirty_.clear();
}

void MprisPlayerProvider::identify(const QString& name) {
    const int generation = generation_;
    QPointer<MprisPlayerProvider> self(this);
    client_.desktopEntry(name, [self, generation, name](std::optional<QString> entry) {
        if (!self || !self->running_ || self->generation_ != generation) {
            return;
        }
        const QString bundleID = entry && self->identify_ ? self->identify_(*entry) : QString();
        const Player* found = self->player(bundleID);
        for (const Player& p : players()) {
            if (!found && !p.busName.isEmpty() && p.busName == name) {
                found = &p;
            }
        }
        if (!found) {
            return;
        }
        self->busNames_[found->bundleID] = name;
        self->query(found->bundleID);
    });
}

void MprisPlayerProvider::playerVanished(const QString& name) {
    for (auto it = busNames_.begin(); it != busNames_.end();) {
        if (it->second != name) {
            ++it;
            continue;
        }
        const QString bundleID = it->first;
        it = busNames_.erase(it);
        states_.erase(bundleID);
        store(bundleID, std::nullopt);
    }
}

void MprisPlayerProvider::propertiesChanged(const QString& name, const QVariantMap& changed,
                                            const QStringList& invalidated) {
    if (!running_) {
        return;
    }
    for (const auto& [bundleID, busName] : busNames_) {
        if (busName != name) {
            continue;
        }
        const QString id = bundleID;
        MprisPlayerState& state = states_[id];
        const double now = clock_.now();
        state.apply(changed, invalidated, now);
        if (state.properties.value(MprisNowPlaying::Property::playbackStatus).toString() == QLatin1String("Stopped")) {
            store(id, std::nullopt);
            return;
        }
        if (auto info = state.nowPlayingInfo(id, now)) {
            info->source = player(id)->source;
            if (const auto stored = sessions_.find(id);
                stored != sessions_.end() && stored->second.title == info->title && stored->second.artist == info->artist) {
                if (!info->elapsed) {
                    info->elapsed = stored->second.elapsed;
                }
                if (!info->artworkURL) {
                    info->artworkURL = stored->second.artworkURL;
                }
                if (!info->duration) {
                    info->duration = stored->second.duration;
                }
            }
            store(id, info);
        }
        query(id);
        return;
    }
}

void MprisPlayerProvider::refresh() {
    if (!running_) {
        return;
    }
    for (const Player& p : players()) {
        const auto name = busName(p.bundleID);
        if (name && client_.hasOwner(*name)) {
            query(p.bundleID);
        } else if (sessions_.contains(p.bundleID)) {
            store(p.bundleID, std::nullopt);
        }
    }
}

void MprisPlayerProvider::query(const QString& bundleID) {
    if (!running_ || (shouldQuery_ && !shouldQuery_(bundleID)) || !player(bundleID)) {
        return;
    }
    // A player may be read while its name has an owner.
    const auto name = busName(bundleID);
    if (!name || !client_.hasOwner(*name)) {
        return;
    }
    if (inFlight_.contains(bundleID)) {
        dirty_.insert(bundleID);
        return;
    }
    inFlight_.insert(bundleID);
    QPointer<MprisPlayerProvider> self(this);
    client_.playerProperties(*name, [self, bundleID](std::optional<QVariantMap> properties) {
        if (self) {
            self->readDone(bundleID, properties);
        }
    });
}

void MprisPlayerProvider::readDone(const QString& bundleID, const std::optional<QVariantMap>& properties) {
    inFlight_.erase(bundleID);
    // A failed read keeps the last known session.
    if (properties && running_) {
        MprisPlayerState state;
        const double now = clock_.now();
        state.apply(*properties, {}, now);
        auto info = state.nowPlayingInfo(bundleID, now);
        if (info) {
            info->source = player(bundleID)->source;
        }
        states_[bundleID] = std::move(state);
        store(bundleID, info);
    }
    if (dirty_.erase(bundleID) > 0) {
        query(bundleID);
    }
}

void MprisPlayerProvider::store(const QString& bundleID, const std::optional<NowPlayingInfo>& info) {
    const auto it = sessions_.find(bundleID);
    if (!info) {
        if (it == sessions_.end()) {
            return;
        }
        sessions_.erase(it);
    } else {
        if (it != sessions_.end() && it->second == *info) {
            return;
        }
        sessions_.insert_or_assign(bundleID, *info);
    }
    report();
}

void MprisPlayerProvider::report() {
    if (!onChange) {
        return;
    }
    std::vector<NowPlayingInfo> list;
    for (const Player& p : players()) {
        if (const auto it = sessions_.find(p.bundleID); it != sessions_.end()) {
            list.push_back(it->second);
        }
    }
    onChange(list);
}

bool MprisPlayerProvider::send(const NowPlayingCommand& command, const NowPlayingInfo& info) {
    if (!info.bundleID || !player(*info.bundleID)) {
        return false;
    }
    const auto name = busName(*info.bundleID);
    if (!name) {
        return false;
    }
    const auto micros = [](double seconds) {
        return qlonglong(saturatingInt64(std::isfinite(seconds) ? seconds * kMicros : 0));
    };
    switch (command.kind) {
    case NowPlayingCommand::Kind::togglePlayPause:
        client_.callPlayer(*name, QStringLiteral("PlayPause"), {});
        return true;
    case NowPlayingCommand::Kind::nextTrack:
        client_.callPlayer(*name, QStringLiteral("Next"), {});
        return true;
    case NowPlayingCommand::Kind::previousTrack:
        client_.callPlayer(*name, QStringLiteral("Previous"), {});
        return true;
    case NowPlayingCommand::Kind::seek:
        client_.callPlayer(*name, QStringLiteral("Seek"), {micros(command.seconds)});
        return true;
    case NowPlayingCommand::Kind::setPosition: {
        const auto state = states_.find(*info.bundleID);
        const QString trackID =
            state == states_.end()
                ? QString()
                : state->second.properties.value(MprisNowPlaying::Property::metadata).toMap().value(MprisNowPlaying::Key::trackID).toString();
        // SetPosition names the track it applies to; without one the player ignores it.
        if (trackID.isEmpty() || trackID == MprisNowPlaying::noTrackID) {
            return false;
        }
        client_.callPlayer(*name, QStringLiteral("SetPosition"), {trackID, micros(std::max(command.seconds, 0.0))});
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
    const auto state = states_.find(music);
    const auto path = info.bundleID == music && state != states_.end()
                          ? MprisNowPlaying::artworkFilePath(state->second.properties)
                          : std::nullopt;
    if (!path) {
        completion(std::nullopt);
        return;
    }
    QPointer<QObject> self(this);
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
