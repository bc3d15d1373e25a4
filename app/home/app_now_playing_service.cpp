/*
 * Turns the reports of several providers into one followed session and what is shown of it. A
 * provider's report goes through providerChanged into the session list, and publish then works out
 * the followed session and updates track, playhead, artwork and flash from it. Which providers run
 * is decided in applyProviderState from the started state and the monitor. Commands go the other
 * way, to the provider of the followed session, and are shown at once before a delayed refresh
 * reads the player again. Callbacks that can arrive late hold a guarded pointer, and artwork
 * results also carry the key of the track they belong to.
 */
#include "app/home/app_now_playing_service.h"

#include "app/home/lyrics_service.h"
#include "app/home/now_playing_activity_monitor.h"
#include "app/home/now_playing_artwork.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/log_categories.h"
#include "app/home/background_queue.h"
#include "kit/foundation/main_thread.h"

#include <QPointer>

#include <cmath>

namespace orbly {

namespace {

// NaN has to be replaced before any clamping: std::max(NaN, 0.0) returns NaN, because the
// comparison inside it is false.
double finiteOrZero(double value) {
    return std::isfinite(value) ? value : 0;
}

}  // namespace

AppNowPlayingService::AppNowPlayingService(std::vector<std::unique_ptr<NowPlayingProvider>> providers,
                                           std::unique_ptr<NowPlayingActivityMonitor> monitor,
                                           std::unique_ptr<LyricsService> lyrics, const Clock& clock,
                                           Background background, QObject* parent)
    : providers_(std::move(providers)),
      monitor_(std::move(monitor)),
      lyrics_(std::move(lyrics)),
      clock_(clock),
      background_(background ? std::move(background) : serialBackground("app.corvana.orbly.nowplaying.artwork")) {
    setParent(parent);
    QPointer<AppNowPlayingService> self(this);
    for (int i = 0; i < int(providers_.size()); ++i) {
        // The index is captured with the callback because it is both the provider's identity in
        // the session list and its precedence.
        providers_[i]->onChange = [self, i](const std::vector<NowPlayingInfo>& reported) {
            if (self) {
                self->providerChanged(i, reported);
            }
        };
        // Lets provider i ask whether a session is still open to it. The answer is no when an
        // earlier provider has already reported that session, and also once the service is gone.
        providers_[i]->setShouldQuery([self, i](const QString& sessionID) {
            return self && !self->isClaimedEarlier(sessionID, i);
        });
    }
    // Coarse: at most 250 ms late, within the resync's one-second tolerance.
    resyncTimer_.setInterval(resyncIntervalMs);
    resyncTimer_.setTimerType(Qt::CoarseTimer);
    connect(&resyncTimer_, &QTimer::timeout, this, &AppNowPlayingService::resyncTick);
    flashTimer_.setSingleShot(true);
    // 2.5 s becomes 2500 ms. Starting the timer while it runs begins the full time again, so a
    // second track change gets a whole flash.
    flashTimer_.setInterval(int(flashSeconds * 1000));
    connect(&flashTimer_, &QTimer::timeout, this, &AppNowPlayingService::clearFlash);
    // Each command restarts this timer, so quick commands share one refresh: with commands at 0
    // and 300 ms it fires at 700 ms.
    commandRefreshTimer_.setSingleShot(true);
    commandRefreshTimer_.setInterval(commandRefreshMs);
    connect(&commandRefreshTimer_, &QTimer::timeout, this, &AppNowPlayingService::commandRefreshDue);
}

// The guarded pointers in the callbacks clear only in the QObject base destructor, after this
// class's members are gone. The callbacks are therefore detached here, while the providers and the
// monitor still exist, so that nothing they do during teardown calls into a half-destroyed
// service.
AppNowPlayingService::~AppNowPlayingService() {
    for (const auto& provider : providers_) {
        provider->onChange = nullptr;
        provider->setShouldQuery({});
    }
    if (monitor_) {
        monitor_->onChange = nullptr;
    }
}

QColor AppNowPlayingService::tintColor() const {
    return tint_ ? QColor::fromRgbF(float(tint_->red), float(tint_->green), float(tint_->blue)) : QColor();
}

void AppNowPlayingService::start() {
    if (started_) {
        return;
    }
    started_ = true;
    QPointer<AppNowPlayingService> self(this);
    // Set before the monitor starts, so a change it reports while starting is heard. The call to
    // applyProviderState at the end covers a monitor that reports nothing at first.
    monitor_->onChange = [self] {
        if (self) {
            self->applyProviderState();
        }
    };
    monitor_->start();
    applyProviderState();
}

void AppNowPlayingService::stop() {
    started_ = false;
    monitor_->stop();
    // With started_ already false this stops every running provider, removes its sessions and
    // publishes the emptied list.
    applyProviderState();
    resyncTimer_.stop();
    commandRefreshTimer_.stop();
    // Refreshes still owed to earlier commands are dropped together with their timer.
    refreshAfterCommand_.clear();
}

void AppNowPlayingService::setActive(bool active) {
    const bool was = isActive_;
    isActive_ = active;
    applyProviderState();
    // Only the step from inactive to active refreshes. The resync timer does not run while
    // inactive, so the playhead may have drifted by then.
    if (!was && active) {
        for (const int index : active_) {
            providers_[index]->refresh();
        }
    }
    rescheduleResync();
}

void AppNowPlayingService::applyProviderState() {
    const bool wanted = started_ && monitor_->activity().isActive();
    bool stopped = false;
    for (int i = 0; i < int(providers_.size()); ++i) {
        NowPlayingProvider& provider = *providers_[i];
        provider.setAnyApp(monitor_->anyApp());
        // A provider that uses a private API needs the monitor's anyApp as well; the others need
        // only a started service and an active monitor.
        const bool run = wanted && (!provider.usesPrivateAPI() || monitor_->anyApp());
        if (run && !active_.contains(i)) {
            // Marked active before it starts, because providerChanged drops reports from providers
            // outside active_ and the first one may come during start().
            active_.insert(i);
            provider.start();
        } else if (!run && active_.contains(i)) {
            // Taken out of active_ before it stops, so a report made while stopping cannot put its
            // sessions back into the list.
            active_.erase(i);
            provider.stop();
            list_.remove(i);
            stopped = true;
        }
    }
    if (stopped) {
        publish();
        // The stopped provider may have claimed sessions that the remaining ones can now report,
        // so they are asked again. The loop walks a copy and checks active_ each time, since a
        // refresh can lead back here and change the set.
        for (const int index : std::set<int>(active_)) {
            if (active_.contains(index)) {
                providers_[index]->refresh();
            }
        }
    }
}

void AppNowPlayingService::providerChanged(int index, const std::vector<NowPlayingInfo>& reported) {
    if (!active_.contains(index)) {
        return;
    }
    // A session this provider no longer reports may be another's to report now.
    bool vanished = false;
    // Has to run before list_.update replaces this provider's entries, as it compares the old ones
    // with the new report. Entries without a bundleID are left out of the comparison.
    for (const auto& entry : list_.entries) {
        if (entry.provider != index || !entry.info.bundleID) {
            continue;
        }
        const bool stillThere = std::any_of(reported.begin(), reported.end(), [&](const NowPlayingInfo& info) {
            return info.id() == entry.info.id();
        });
        vanished = vanished || !stillThere;
    }
    list_.update(index, reported, clock_.uptime());
    publish();
    if (vanished) {
        // Only later providers are refreshed, since only they are turned away by an earlier claim.
        // If provider 0 drops a session, providers 1 and up are asked, and isClaimedEarlier no
        // longer holds them back on its account.
        for (int i = index + 1; i < int(providers_.size()); ++i) {
            providers_[i]->refresh();
        }
    }
}

bool AppNowPlayingService::isClaimedEarlier(const QString& sessionID, int index) const {
    return std::any_of(list_.entries.begin(), list_.entries.end(), [&](const NowPlayingSessionList::Entry& entry) {
        // Strictly less, so a provider's own entry never blocks it: for index 1 an entry of
        // provider 0 counts, one of provider 1 or 2 does not.
        return entry.provider < index && entry.info.id() == sessionID;
    });
}

// Safe to call when nothing changed, as the list and the pin signal only on a difference. The
// followed track is applied before the flash, so whoever reacts to the flash already finds the new
// info and position.
void AppNowPlayingService::publish() {
    if (auto sessions = list_.sessions(); sessions != sessions_) {
        sessions_ = std::move(sessions);
        Q_EMIT sessionsChanged();
    }
    if (const bool pinned = list_.pinnedID.has_value(); pinned != isPinned_) {
        isPinned_ = pinned;
        Q_EMIT isPinnedChanged();
    }
    const auto current = list_.current();
    std::optional<NowPlayingInfo> followed;
    NowPlayingProvider* provider = nullptr;
    if (current) {
        followed = current->info;
        if (current->provider >= 0 && current->provider < int(providers_.size())) {
            provider = providers_[current->provider].get();
        }
    }
    applyFollowed(followed, provider);
    // The detector is called first in the condition so that it also observes the moments when
    // nothing is followed; only a change to an actual track flashes.
    if (detector_.observe(followed) && followed) {
        flashTrack(*followed);
        rescheduleResync();
        return;
    }
    if (trackFlash_ && followed && trackFlash_->title == followed->title && *trackFlash_ != *followed) {
        // The shown flash follows the track's updates without restarting its time.
        trackFlash_ = followed;
        Q_EMIT trackFlashChanged();
    }
    rescheduleResync();
}

void AppNowPlayingService::pin(const std::optional<QString>& sessionID) {
    list_.pin(sessionID);
    publish();
}

void AppNowPlayingService::applyFollowed(const std::optional<NowPlayingInfo>& info, NowPlayingProvider* provider) {
    setInfo(info);
    updatePosition(info);
    // Clearing the key also disarms pending loads and decodes: their results compare against
    // artworkKey_ and are dropped.
    if (!info || !provider) {
        setArtwork(std::nullopt);
        artworkKey_.reset();
        artworkBytes_.reset();
        setTint(std::nullopt);
        return;
    }
    const QString key = info->artworkKey();
    if (key == artworkKey_) {
        // Same track: the byte count serves as a cheap test for new artwork. While no bytes have
        // been taken for this key artworkBytes_ is empty, which differs from every size, so data
        // that arrives in a later report is decoded too.
        if (info->artworkData && info->artworkData->size() != artworkBytes_) {
            decodeArtwork(*info->artworkData, key);
        }
        return;
    }
    // A new track loses the old image at once but keeps the old tint until its own artwork is
    // decoded or turns out to be missing.
    setArtwork(std::nullopt);
    artworkKey_ = key;
    artworkBytes_.reset();
    ++trackChangeCount_;
    Q_EMIT trackChangeCountChanged();
    if (info->artworkData) {
        decodeArtwork(*info->artworkData, key);
        return;
    }
    QPointer<AppNowPlayingService> self(this);
    // The provider may answer after another track is followed; the key comparison discards such an
    // answer.
    provider->loadArtwork(*info, [self, key](std::optional<QByteArray> data) {
        if (!self || self->artworkKey_ != key) {
            return;
        }
        if (data) {
            self->decodeArtwork(*data, key);
        } else {
            self->setTint(std::nullopt);
        }
    });
}

void AppNowPlayingService::updatePosition(const std::optional<NowPlayingInfo>& info) {
    if (!info || !info->elapsed) {
        setPosition(std::nullopt);
        return;
    }
    const double elapsed = std::max(finiteOrZero(*info->elapsed), 0.0);
    std::optional<double> duration;
    if (info->duration && std::isfinite(*info->duration) && *info->duration > 0) {
        duration = info->duration;
    }
    const double now = clock_.uptime();
    // Small differences keep the running playhead, so regular reports do not make it jump or
    // signal. If it reads 15.0 s, a report of 15.4 is ignored, while 16.0 replaces it. A changed
    // play state or duration always sets a new position.
    if (position_ && position_->isPlaying == info->isPlaying && position_->duration == duration &&
        std::abs(position_->currentElapsed(now) - elapsed) < 1.0) {
        return;
    }
    setPosition(PlaybackPosition(elapsed, duration, info->isPlaying, now));
}

void AppNowPlayingService::flashTrack(const NowPlayingInfo& info) {
    setTrackFlash(info);
    flashClearsAt_ = clock_.uptime() + flashSeconds;
    flashTimer_.start();
}

void AppNowPlayingService::clearFlash() {
    flashTimer_.stop();
    flashClearsAt_.reset();
    setTrackFlash(std::nullopt);
}

void AppNowPlayingService::decodeArtwork(const QByteArray& bytes, const QString& key) {
    // Recorded before the decode finishes, so repeated reports of the same data do not queue it
    // again.
    artworkBytes_ = bytes.size();
    QPointer<AppNowPlayingService> self(this);
    background_([self, bytes, key] {
        NowPlayingArtwork decoded = NowPlayingArtwork::decode(bytes);
        postToMainThread(self.get(), [self, key, decoded = std::move(decoded)] {
            // Checked on the main thread once the decode is done, because the track may have
            // changed meanwhile. Image and tint are set together from the same result.
            if (!self || self->artworkKey_ != key) {
                return;
            }
            self->setArtwork(decoded.image);
            self->setTint(decoded.tint);
        });
    });
}

// Hands the command to the provider of the followed session and, once accepted, shows its expected
// effect. A refusal returns early, leaving the shown state, the session order and the pending
// refresh untouched.
void AppNowPlayingService::send(const NowPlayingCommand& command) {
    if (!info_) {
        qCDebug(lcMedia) << "command not sent: no track";
        return;
    }
    const auto current = list_.current();
    if (!current || current->provider < 0 || current->provider >= int(providers_.size())) {
        qCDebug(lcMedia) << "command not sent: no session followed";
        return;
    }
    NowPlayingProvider& provider = *providers_[current->provider];
    const double now = clock_.uptime();
    // A command no player received shows no change: the optimistic updates below follow
    // only a command that was handed on.
    switch (command.kind) {
    case NowPlayingCommand::Kind::seek: {
        NowPlayingInfo sent = *info_;
        if (position_) {
            // The elapsed time in info_ dates from the last report, so the provider gets the
            // playhead as it stands now.
            sent.elapsed = position_->currentElapsed(now);
        }
        if (!provider.send(command, sent)) {
            return;
        }
        if (position_) {
            setPosition(PlaybackPosition(finiteOrZero(position_->skipTarget(command.seconds, now)), position_->duration,
                                         position_->isPlaying, now));
        }
        break;
    }
    case NowPlayingCommand::Kind::setPosition:
        if (!provider.send(command, *info_)) {
            return;
        }
        if (position_) {
            setPosition(PlaybackPosition(std::max(finiteOrZero(command.seconds), 0.0), position_->duration,
                                         position_->isPlaying, now));
        }
        break;
    case NowPlayingCommand::Kind::togglePlayPause: {
        if (!provider.send(command, *info_)) {
            qCDebug(lcMedia).noquote() << "play/pause not sent: provider" << current->provider << "refused"
                                       << info_->title;
            return;
        }
        qCDebug(lcMedia).noquote() << "play/pause sent through provider" << current->provider << "for" << info_->title
                                   << "playing" << info_->isPlaying;
        // Flips the shown state without waiting for a report, then starts a new position from the
        // current playhead with the new play state.
        NowPlayingInfo toggled = *info_;
        toggled.isPlaying = !toggled.isPlaying;
        setInfo(toggled);
        if (position_) {
            setPosition(PlaybackPosition(std::max(finiteOrZero(position_->currentElapsed(now)), 0.0),
                                         position_->duration, toggled.isPlaying, now));
        }
        break;
    }
    case NowPlayingCommand::Kind::nextTrack:
    case NowPlayingCommand::Kind::previousTrack:
        if (!provider.send(command, *info_)) {
            return;
        }
        break;
    }
    // The card and the peek keep following the session the user acted on, also once a
    // pause has put another one that plays ahead of it.
    list_.act(current->info.id(), now);
    refreshAfterCommand_.insert(current->provider);
    commandRefreshTimer_.start();
}

void AppNowPlayingService::commandRefreshDue() {
    // The set is emptied before the refreshes run, so a command sent during one of them is kept
    // for the next round.
    const std::set<int> due = std::exchange(refreshAfterCommand_, {});
    for (const int index : due) {
        providers_[index]->refresh();
    }
}

void AppNowPlayingService::rescheduleResync() {
    const auto current = list_.current();
    // Polling is needed only while the service is active, the followed track plays and its
    // provider reads the players directly.
    const bool wanted = isActive_ && !active_.empty() && info_ && info_->isPlaying && current &&
                        current->provider >= 0 && current->provider < int(providers_.size()) &&
                        providers_[current->provider]->readsPlayersDirectly();
    if (!wanted) {
        resyncTimer_.stop();
    } else if (!resyncTimer_.isActive()) {
        resyncTimer_.start();
    }
}

void AppNowPlayingService::resyncTick() {
    const auto current = list_.current();
    if (current && current->provider >= 0 && current->provider < int(providers_.size())) {
        providers_[current->provider]->refresh();
    }
}

void AppNowPlayingService::setInfo(const std::optional<NowPlayingInfo>& info) {
    if (info != info_) {
        info_ = info;
        Q_EMIT infoChanged();
    }
}

void AppNowPlayingService::setPosition(const std::optional<PlaybackPosition>& position) {
    if (position != position_) {
        position_ = position;
        Q_EMIT positionChanged();
    }
}

void AppNowPlayingService::setArtwork(const std::optional<QImage>& artwork) {
    // Images are not compared: only going from none to none is silent, and every decoded image
    // signals.
    if (!artwork && !artwork_) {
        return;
    }
    artwork_ = artwork;
    Q_EMIT artworkChanged();
}

void AppNowPlayingService::setTint(const std::optional<RGBColor>& tint) {
    if (tint != tint_) {
        tint_ = tint;
        Q_EMIT tintChanged();
    }
}

void AppNowPlayingService::setTrackFlash(const std::optional<NowPlayingInfo>& flash) {
    if (flash != trackFlash_) {
        trackFlash_ = flash;
        Q_EMIT trackFlashChanged();
    }
}

}  // namespace orbly
