/*
 * Finds the lyrics of the followed track by asking the player for its metadata, then reading files
 * in the background. The path runs from request through the player's reply and load to apply,
 * which publishes the answer and may cache it. Each step is asynchronous, so requested_ holds the
 * key still wanted, and a reply for another key is dropped. Lyrics and identity both none means
 * loading or nothing asked; an identity without lyrics means the track has none.
 */
#include "app/home/lyrics_service.h"

#include "kit/foundation/atomic_file.h"
#include "app/home/background_queue.h"
#include "kit/foundation/main_thread.h"
#include "platform/mpris/mpris_client.h"
#include "platform/observers/app_identity.h"

#include <QFile>
#include <QPointer>

namespace orbly {

LyricsService::LyricsService(platform::MprisClient& client, PlayerLookup player, Background background,
                             QObject* parent)
    : QObject(parent),
      client_(client),
      player_(std::move(player)),
      background_(background ? std::move(background) : serialBackground("app.corvana.orbly.lyrics")) {}

void LyricsService::set(const std::optional<Lyrics>& lyrics, const std::optional<QString>& identity) {
    // The lyrics change and are announced first, so a lyricsChanged handler still sees the
    // previous loadedIdentity.
    if (lyrics != lyrics_) {
        lyrics_ = lyrics;
        Q_EMIT lyricsChanged();
    }
    if (identity != loadedIdentity_) {
        loadedIdentity_ = identity;
        Q_EMIT loadedIdentityChanged();
    }
}

void LyricsService::request(const std::optional<NowPlayingInfo>& session) {
    const QString music = QString::fromLatin1(platform::AppIdentityResolver::musicPlayerBundleID);
    if (!session || session->bundleID != music) {
        // Forgetting the key also makes replies still under way fail their check.
        requested_.reset();
        set(std::nullopt, std::nullopt);
        return;
    }
    const QString key = session->trackKey();
    if (requested_ == key) {
        return;
    }
    requested_ = key;
    if (const auto hit = cache_.find(key); hit != cache_.end()) {
        set(hit->second, key);
        return;
    }
    set(std::nullopt, std::nullopt);
    // The player may be read while its name has an owner.
    const auto busName = player_ ? player_(music) : std::nullopt;
    if (!busName || !client_.hasOwner(*busName)) {
        set(std::nullopt, key);
        // Forgotten again, and not cached, so the next request for this track tries once more when
        // the player may be back.
        requested_.reset();
        return;
    }
    QPointer<LyricsService> self(this);
    const QString title = session->title;
    client_.playerProperties(*busName, [self, key, title](std::optional<QVariantMap> properties) {
        if (!self || self->requested_ != key) {
            return;
        }
        if (!properties) {
            // Not cached: a failed read says nothing about the track. The key stays requested, so
            // the same track is asked again only after another request has replaced it.
            self->apply(std::nullopt, key, false);
            return;
        }
        const auto read = MprisLyrics::read(properties->value(QStringLiteral("Metadata")).toMap());
        // The metadata describes what the player holds now, which may already be another track
        // than the one asked about.
        if (!read || read->title != title) {
            self->apply(std::nullopt, key, true);
            return;
        }
        self->background_([self, key, path = read->path, stored = read->lyrics] {
            auto loaded = load(path, stored);
            postToMainThread(self.get(), [self, key, loaded = std::move(loaded)] {
                // Checked again, since the track may have changed while the files were read.
                if (self && self->requested_ == key) {
                    self->apply(loaded, key, true);
                }
            });
        });
    });
}

std::optional<Lyrics> LyricsService::load(const std::optional<QString>& path, const std::optional<QString>& stored) {
    if (path) {
        for (const QString& candidate : LyricsSidecar::candidates(*path)) {
            // Regular files only, never 1,000,000 bytes or more: a FIFO or a huge file
            // named like a sidecar is skipped.
            const auto bytes = readFile(QFile::encodeName(candidate).toStdString(), sidecarByteLimit - 1);
            if (!bytes) {
                continue;
            }
            const auto text = LyricsSidecar::decode(QByteArray::fromStdString(*bytes));
            if (!text) {
                continue;
            }
            // A candidate without timed lines does not end the search; the next one is tried.
            if (auto synced = LRCParser::parse(*text)) {
                return Lyrics{std::move(*synced)};
            }
        }
    }
    if (stored) {
        PlainLyrics plain(*stored);
        if (!plain.lines.isEmpty()) {
            return Lyrics{std::move(plain)};
        }
    }
    return std::nullopt;
}

void LyricsService::apply(const std::optional<Lyrics>& value, const QString& key, bool cache) {
    set(value, key);
    if (!cache) {
        return;
    }
    cache_[key] = value;
    cacheOrder_.push_back(key);
    // The 17th entry pushes out the one stored first. A cache hit does not renew a track's place.
    if (int(cacheOrder_.size()) > cacheCapacity) {
        cache_.erase(cacheOrder_.front());
        cacheOrder_.pop_front();
    }
}

}  // namespace orbly
