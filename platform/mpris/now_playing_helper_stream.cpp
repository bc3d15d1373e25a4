/*
 * Keeps one record per MPRIS player, fed by the client's signals and replies, and turns the chosen
 * player's record into JSON lines. Handlers change the record and call touch(), which arms a
 * timer; on its timeout flush() picks a player, builds its payload and writes it whole or as a
 * difference from the last one reported. flush() holds back while the player list, an initial read
 * or the chosen player's position read is outstanding, and the reply that ends such a wait calls
 * touch() again. Replies may come after the stream or the player has gone, so the callbacks look
 * both up afresh.
 */
#include "platform/mpris/now_playing_helper_stream.h"

#include "kit/foundation/atomic_file.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/json.h"
#include "kit/media/apple_script_now_playing.h"
#include "kit/media/finite_double.h"
#include "kit/media/mpris_now_playing.h"
#include "platform/observers/app_identity.h"

#include <QFile>
#include <QMimeDatabase>
#include <QPointer>

#include <cmath>

namespace orbly::platform {

// The one-shot runs link no Qt and so keep their own copies of these.
static_assert(NowPlayingHelperCommand::namePrefix == MprisClient::namePrefix);
static_assert(NowPlayingHelperCommand::callTimeoutMs == MprisClient::callTimeoutMs);
static_assert(NowPlayingHelperCommand::noTrackID == std::string_view(MprisNowPlaying::noTrackID.data(),
                                                                     std::size_t(MprisNowPlaying::noTrackID.size())));

namespace {

const QString kStatus = QStringLiteral("PlaybackStatus");
const QString kMetadata = QStringLiteral("Metadata");
const QString kPosition = QStringLiteral("Position");
const QString kRate = QStringLiteral("Rate");

// A missing status reads as an empty string and so counts as not playing.
bool isPlaying(const QVariantMap& properties) {
    return properties.value(kStatus).toString() == QLatin1String("Playing");
}

// The track by its id; by title and address for players that give none.
QVariantList trackOf(const QVariantMap& properties) {
    // The result has one element for an id and two for title and address, so the two forms never
    // compare equal and a switch between them counts as a new track.
    const QVariantMap metadata = properties.value(kMetadata).toMap();
    const QVariant id = metadata.value(MprisNowPlaying::Key::trackID);
    if (!id.toString().isEmpty()) {
        return {id};
    }
    return {metadata.value(MprisNowPlaying::Key::title), metadata.value(MprisNowPlaying::Key::url)};
}

std::int64_t wallMicros(const Clock& clock) {
    // The clock counts seconds, so 1.5 becomes 1500000; rounding rather than truncating keeps a
    // value just under a whole microsecond from losing one.
    return std::llround(clock.now() * 1'000'000.0);
}

// The image type of artwork bytes; none when they are no image.
std::optional<QString> imageType(const QByteArray& bytes) {
    // The type is judged from the content alone, so a file's extension or a server's stated type
    // plays no part.
    const QString type = QMimeDatabase().mimeTypeForData(bytes).name();
    if (!type.startsWith(QLatin1String("image/"))) {
        return std::nullopt;
    }
    return type;
}

}  // namespace

NowPlayingHelperStream::NowPlayingHelperStream(MprisClient& client, const Clock& clock, Options options,
                                               QObject* parent)
    : QObject(parent), client_(client), clock_(clock), options_(std::move(options)) {
    debounce_.setSingleShot(true);
    // Qt's default coarse timer may be off by some five percent of the interval; a precise one
    // keeps to the milliseconds asked for.
    debounce_.setTimerType(Qt::PreciseTimer);
    debounce_.setInterval(std::max(options_.debounceMs, 0));
    connect(&debounce_, &QTimer::timeout, this, &NowPlayingHelperStream::flush);
}

void NowPlayingHelperStream::start() {
    // Connected before the client starts and the list is asked for, so that a player arriving in
    // between is not missed. One that comes both by signal and in the list is dropped the second
    // time by appeared().
    connect(&client_, &MprisClient::playerAppeared, this, &NowPlayingHelperStream::appeared);
    connect(&client_, &MprisClient::playerVanished, this, &NowPlayingHelperStream::vanished);
    connect(&client_, &MprisClient::propertiesChanged, this, &NowPlayingHelperStream::changed);
    connect(&client_, &MprisClient::seeked, this, &NowPlayingHelperStream::seeked);
    client_.start();
    QPointer<NowPlayingHelperStream> self(this);
    client_.listPlayers([self](const QStringList& names) {
        if (!self) {
            return;
        }
        for (const QString& name : names) {
            self->appeared(name);
        }
        // Set only after the loop, when every listed player has already been counted as a pending
        // read. The touch() below also gives a first report when the list is empty.
        self->listed_ = true;
        self->touch();
    });
}

void NowPlayingHelperStream::appeared(const QString& busName) {
    if (busName == QLatin1String(proxyName) || players_.contains(busName)) {
        return;
    }
    // The entry exists before any reply, so that changed() and seeked() can already store what
    // arrives during the reads.
    players_[busName];
    // Taken back only in the playerProperties reply below. Until then flush() writes nothing, for
    // this player or another, so the first report chooses among players that have been read.
    ++pendingInitialReads_;
    QPointer<NowPlayingHelperStream> self(this);
    client_.desktopEntry(busName, [self, busName](std::optional<QString> entry) {
        if (!self) {
            return;
        }
        // A player that vanished meanwhile is skipped here, yet its properties are still
        // requested, because that reply is what lowers the pending count.
        const auto it = self->players_.find(busName);
        if (it != self->players_.end()) {
            QString bundleID = entry && self->options_.identify ? self->options_.identify(*entry) : QString();
            if (bundleID.isEmpty()) {
                // Without a DesktopEntry a known app still shows by its bus name.
                QString suffix = busName.mid(qsizetype(qstrlen(MprisClient::namePrefix)));
                // Only the part before the first dot names the app: a suffix of "vlc.instance42"
                // gives "vlc".
                suffix = suffix.section(QLatin1Char('.'), 0, 0);
                bundleID = AppIdentityResolver::counterpartBundleID(suffix).value_or(QString());
            }
            it->second.bundleID = bundleID;
        }
        self->client_.playerProperties(busName, [self, busName](std::optional<QVariantMap> properties) {
            if (!self) {
                return;
            }
            // Lowered before the lookup, so that a player that has gone does not hold back the
            // reports of the others.
            --self->pendingInitialReads_;
            const auto it = self->players_.find(busName);
            if (it != self->players_.end()) {
                Player& player = it->second;
                // Set for a failed read too: properties that came by signal, now or later, then
                // make the player eligible in current().
                player.read = true;
                if (properties) {
                    // What came by signal meanwhile is newer than the read.
                    QVariantMap merged = *properties;
                    for (auto p = player.properties.begin(); p != player.properties.end(); ++p) {
                        merged.insert(p.key(), p.value());
                    }
                    player.properties = merged;
                    if (properties->contains(kPosition)) {
                        player.position = properties->value(kPosition).toLongLong();
                        player.sampledAt = wallMicros(self->clock_);
                    }
                }
                // Players already playing when first read are ranked by the order of their
                // replies, as nothing tells when they really started.
                player.changedAt = ++self->sequence_;
                if (isPlaying(player.properties)) {
                    player.playingSince = player.changedAt;
                }
                self->updateArtwork(busName);
            }
            self->touch();
        });
    });
}

void NowPlayingHelperStream::vanished(const QString& busName) {
    // A name without an entry, such as the proxy's, changes nothing and so needs no report.
    if (players_.erase(busName) > 0) {
        touch();
    }
}

void NowPlayingHelperStream::changed(const QString& busName, const QVariantMap& changed,
                                     const QStringList& invalidated) {
    const auto it = players_.find(busName);
    if (it == players_.end()) {
        return;
    }
    Player& player = it->second;
    // Playing state, status and track are taken before the merge below overwrites them; the
    // comparisons further down need the old values.
    const bool wasPlaying = isPlaying(player.properties);
    const QString status = player.properties.value(kStatus).toString();
    const QVariantList track = trackOf(player.properties);
    for (auto p = changed.begin(); p != changed.end(); ++p) {
        player.properties.insert(p.key(), p.value());
    }
    for (const QString& name : invalidated) {
        // A name both changed and invalidated keeps its new value.
        if (!changed.contains(name)) {
            player.properties.remove(name);
        }
    }
    player.changedAt = ++sequence_;
    // Only the step into playing moves playingSince. A new track during playback leaves it alone,
    // so it does not take the place of a player that started later.
    if (isPlaying(player.properties) && !wasPlaying) {
        player.playingSince = player.changedAt;
    }
    // No signal carries the position: read it when the playhead may have jumped or
    // stopped, a new track included (an old position would run on over it).
    if (player.properties.value(kStatus).toString() != status || trackOf(player.properties) != track) {
        readPosition(busName);
    }
    updateArtwork(busName);
    touch();
}

void NowPlayingHelperStream::seeked(const QString& busName, qlonglong positionMicros) {
    const auto it = players_.find(busName);
    if (it == players_.end()) {
        return;
    }
    // Position and sample time are set as a pair, since a reader works out the playhead from both.
    // The sequence is left as it is: a seek does not affect which player is chosen.
    it->second.position = positionMicros;
    it->second.sampledAt = wallMicros(clock_);
    touch();
}

void NowPlayingHelperStream::readPosition(const QString& busName) {
    // A count rather than a flag, because reads can overlap: with two under way, the first reply
    // leaves one and flush() goes on waiting for the second.
    ++players_[busName].positionReads;
    QPointer<NowPlayingHelperStream> self(this);
    client_.position(busName, [self, busName](std::optional<qlonglong> micros) {
        if (!self) {
            return;
        }
        const auto it = self->players_.find(busName);
        if (it == self->players_.end()) {
            return;
        }
        --it->second.positionReads;
        if (micros) {
            it->second.position = *micros;
            it->second.sampledAt = wallMicros(self->clock_);
        } else {
            // The player has no position (any more).
            it->second.position.reset();
            it->second.sampledAt.reset();
        }
        self->touch();
    });
}

void NowPlayingHelperStream::updateArtwork(const QString& busName) {
    Player& player = players_[busName];
    const QString url = player.properties.value(kMetadata).toMap().value(MprisNowPlaying::Key::artUrl).toString();
    // Runs on every property change, so an unchanged address must cost nothing. It also means that
    // a failed load is not tried again until the address changes.
    if (url == player.artUrl) {
        return;
    }
    player.artUrl = url;
    // Raised for an empty address too, so that a fetch still under way cannot bring back the
    // artwork cleared below.
    const int generation = ++player.artworkGeneration;
    player.artworkData.reset();
    player.artworkMimeType.clear();
    if (url.isEmpty()) {
        return;
    }
    if (const auto path = MprisNowPlaying::artworkFilePath(player.properties)) {
        // Regular files only (a FIFO or device gives nothing, without blocking), up to the limit.
        const auto bytes = readFile(QFile::encodeName(*path).toStdString(), artworkByteLimit);
        // Loaded within this call, with no touch() of its own: both callers of updateArtwork()
        // call it right after.
        artworkLoaded(busName, generation,
                      bytes ? std::optional<QByteArray>(QByteArray::fromStdString(*bytes)) : std::nullopt);
        return;
    }
    const auto secure = AppleScriptNowPlaying::secureArtworkURL(QUrl(url, QUrl::StrictMode));
    if (secure && options_.fetch) {
        QPointer<NowPlayingHelperStream> self(this);
        options_.fetch(*secure, [self, busName, generation](std::optional<QByteArray> bytes) {
            if (self) {
                self->artworkLoaded(busName, generation, bytes);
                // The fetch ends after the track may have been reported; the artwork then follows
                // as a difference line.
                self->touch();
            }
        });
    }
}

void NowPlayingHelperStream::artworkLoaded(const QString& busName, int generation,
                                           const std::optional<QByteArray>& bytes) {
    const auto it = players_.find(busName);
    // The size is checked here as well, which holds fetched bytes to the same limit as files.
    if (it == players_.end() || it->second.artworkGeneration != generation || !bytes ||
        bytes->size() > qsizetype(artworkByteLimit)) {
        return;
    }
    const auto type = imageType(*bytes);
    if (!type) {
        return;
    }
    it->second.artworkData = *bytes;
    it->second.artworkMimeType = *type;
}

void NowPlayingHelperStream::touch() {
    // A running timer is not restarted, so steady changes cannot put off a report for ever. At 40
    // ms, changes at 0, 10 and 39 ms share the line written at about 40 ms.
    if (!debounce_.isActive()) {
        debounce_.start();
    }
}

QString NowPlayingHelperStream::current() const {
    const Player* best = nullptr;
    QString name;
    for (const auto& [busName, player] : players_) {
        // Followed once read, and only when it told something (a failed read alone does not).
        if (!player.read || player.properties.isEmpty()) {
            continue;
        }
        const bool playing = isPlaying(player.properties);
        const bool bestPlaying = best && isPlaying(best->properties);
        // Playing beats not playing; among playing ones the latest start wins, otherwise the
        // latest change. With A playing since 5 and B since 8, B is chosen even if A changed at 9.
        // When no player qualifies the name stays empty.
        const bool better = !best || (playing && !bestPlaying) ||
                            (playing && bestPlaying && player.playingSince > best->playingSince) ||
                            (!playing && !bestPlaying && player.changedAt > best->changedAt);
        if (better) {
            best = &player;
            name = busName;
        }
    }
    // The player reported last stays while it has a track and no other started playing
    // after it did: a pause keeps it, as the desktop's own now playing does.
    if (reported_ && best && name != reportedPlayer_) {
        // If A, playing since 3, pauses while B has played since 2, B is best but A stays, as 2 is
        // not above 3. Had B started at 7, B would take over.
        const auto kept = players_.find(reportedPlayer_);
        if (kept != players_.end() && kept->second.read && !kept->second.properties.isEmpty() &&
            kept->second.properties.value(kStatus).toString() != QLatin1String("Stopped") &&
            !(isPlaying(best->properties) && best->playingSince > kept->second.playingSince)) {
            return reportedPlayer_;
        }
    }
    return name;
}

nlohmann::json NowPlayingHelperStream::members(const QVariantMap& properties, std::optional<qlonglong> positionMicros,
                                               std::optional<std::int64_t> sampledAtMicros, const QString& bundleID) {
    nlohmann::json out = nlohmann::json::object();
    // The track as the app's own MPRIS reading sees it: none while stopped or without a
    // title (a local file's name stands in for a missing one).
    if (const auto info = MprisNowPlaying::info(properties, std::nullopt, std::nullopt, 0)) {
        out["title"] = info->title.toStdString();
        if (!info->artist.isEmpty()) {
            out["artist"] = info->artist.toStdString();
        }
        if (!info->album.isEmpty()) {
            out["album"] = info->album.toStdString();
        }
        // The bound lies just under the largest 64-bit integer, about 9.22e18, beyond which
        // llround has no defined result; a NaN fails the comparison too. A duration of 215.5
        // seconds gives 215500000.
        if (info->duration && *info->duration * 1e6 < 9.2e18) {
            out["durationMicros"] = std::llround(*info->duration * 1'000'000.0);
        }
    }
    // A sample time means nothing without its position, so it is written only along with one.
    if (positionMicros) {
        out["elapsedTimeMicros"] = std::int64_t(*positionMicros);
        if (sampledAtMicros) {
            out["timestampEpochMicros"] = *sampledAtMicros;
        }
    }
    out["playbackRate"] = finiteDouble(properties.value(kRate)).value_or(1.0);
    out["playing"] = isPlaying(properties);
    if (!bundleID.isEmpty()) {
        out["bundleIdentifier"] = bundleID.toStdString();
    }
    return out;
}

nlohmann::json NowPlayingHelperStream::difference(const nlohmann::json& before, const nlohmann::json& after) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, value] : after.items()) {
        // From title A, artist X to title B with no artist, the result is title B and artist null.
        // Equal objects give an empty one, which flush() takes as nothing to write.
        if (!before.contains(key) || before.at(key) != value) {
            out[key] = value;
        }
    }
    for (const auto& [key, value] : before.items()) {
        if (!after.contains(key)) {
            out[key] = nullptr;
        }
    }
    return out;
}

std::string NowPlayingHelperStream::line(const nlohmann::json& payload, bool diff) {
    // Each element is a pair that begins with a string, which makes the library build an object
    // rather than an array.
    const nlohmann::json message{{"type", "data"}, {"diff", diff}, {"payload", payload}};
    // Texts from the bus are UTF-8 (D-Bus guarantees it), so the writer does not refuse them.
    return writeJson(message).value_or(std::string("null")) + "\n";
}

nlohmann::json NowPlayingHelperStream::payload(const QString& busName) const {
    const auto it = players_.find(busName);
    // The empty name of "no player" ends here, so the loss of the last player is reported as a
    // full line with an empty payload.
    if (it == players_.end()) {
        return nlohmann::json::object();
    }
    const Player& player = it->second;
    nlohmann::json out = members(player.properties, player.position, player.sampledAt, player.bundleID);
    // Which player this is, so that a reader tells two instances of one player apart.
    out["busName"] = busName.toStdString();
    if (player.artworkData) {
        // JSON strings hold text, not raw bytes, hence Base64, which makes the data about a third
        // longer.
        out["artworkData"] = player.artworkData->toBase64().toStdString();
        out["artworkMimeType"] = player.artworkMimeType.toStdString();
    }
    return out;
}

void NowPlayingHelperStream::flush() {
    if (!listed_ || pendingInitialReads_ > 0) {
        return;
    }
    const QString name = current();
    // A pause or a new track is written together with its fresh position.
    if (const auto it = players_.find(name); it != players_.end() && it->second.positionReads > 0) {
        // Nothing is lost by leaving: the position reply calls touch(), and so does the player's
        // departure.
        return;
    }
    const nlohmann::json now = payload(name);
    std::string text;
    // A difference makes sense only against the same player's last payload, so a first report or a
    // switch is written whole.
    if (!reported_ || name != reportedPlayer_) {
        text = line(now, false);
        if (options_.notePlayer) {
            options_.notePlayer(name);
        }
    } else {
        const nlohmann::json diff = difference(reportedPayload_, now);
        // Reached, for instance, when a player that is not followed has changed.
        if (diff.empty()) {
            return;
        }
        text = line(diff, true);
    }
    // The base for the next difference moves on before the write's result is known: a line that
    // fails is not repeated, and writeFailed() tells the owner.
    reported_ = true;
    reportedPlayer_ = name;
    reportedPayload_ = now;
    if (options_.write && !options_.write(text)) {
        Q_EMIT writeFailed();
    }
}

}  // namespace orbly::platform
