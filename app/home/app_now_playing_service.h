#pragma once

#include "app/home/background_queue.h"
#include "app/home/now_playing_provider.h"
#include "app/shell/notch_services.h"
#include "kit/media/now_playing_session_list.h"
#include "kit/media/playback_position.h"
#include "kit/media/rgb_color.h"

#include <QColor>
#include <QImage>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace orbly {

class Clock;
class LyricsService;
class NowPlayingActivityMonitor;

// The app's one source of what is playing: runs the providers while the monitor allows,
// merges their sessions, follows one (the pinned one, else the first in merged order) and
// publishes its track, playhead, artwork, tint and a short flash on a track change; hands
// transport commands to the provider of the followed session. Each published value
// changes, and signals, only when its value differs. Main thread only; artwork is decoded
// in the background.
class AppNowPlayingService final : public NowPlayingService {
    Q_OBJECT
public:
    // Runs work off the main thread (the thread pool; tests run it inline).
    using Background = BackgroundWork;

    // The index in `providers` is the precedence (lower wins).
    AppNowPlayingService(std::vector<std::unique_ptr<NowPlayingProvider>> providers,
                         std::unique_ptr<NowPlayingActivityMonitor> monitor, std::unique_ptr<LyricsService> lyrics,
                         const Clock& clock, Background background = {}, QObject* parent = nullptr);
    ~AppNowPlayingService() override;

    static constexpr double flashSeconds = 2.5;
    static constexpr int resyncIntervalMs = 5000;
    static constexpr int commandRefreshMs = 400;

    // The shell's interface.
    void start() override;
    void stop() override;
    void setActive(bool active) override;
    void markInactive() override { isActive_ = false; }
    void applyProviderState() override;
    void updateResyncTimer() override { rescheduleResync(); }
    bool hasInfo() const override { return info_.has_value(); }
    void perform(const NowPlayingCommand& command) override { send(command); }
    std::optional<NowPlayingInfo> info() const override { return info_; }
    std::optional<NowPlayingInfo> trackFlash() const override { return trackFlash_; }
    std::optional<QImage> artwork() const override { return artwork_; }
    std::optional<RGBColor> tint() const override { return tint_; }

    void send(const NowPlayingCommand& command);
    void rescheduleResync();
    // After the session list changed (a pin): republishes what follows from it.
    void publish();
    // Pins a session (none unpins) and publishes.
    void pin(const std::optional<QString>& sessionID);

    // Published, beside the track, flash, artwork and tint above.
    // The tint as a drawing colour; invalid without one.
    QColor tintColor() const;
    const std::optional<PlaybackPosition>& position() const { return position_; }
    int trackChangeCount() const { return trackChangeCount_; }
    const std::vector<NowPlayingInfo>& sessions() const { return sessions_; }
    bool isPinned() const { return isPinned_; }

    LyricsService& lyrics() const { return *lyrics_; }
    NowPlayingActivityMonitor& monitor() const { return *monitor_; }
    bool isStarted() const { return started_; }
    bool isActive() const { return isActive_; }
    const std::set<int>& activeProviders() const { return active_; }
    const NowPlayingSessionList& sessionList() const { return list_; }

    // For tests: the timers, and what each runs when it fires.
    const QTimer& resyncTimer() const { return resyncTimer_; }
    const QTimer& flashTimer() const { return flashTimer_; }
    const QTimer& commandRefreshTimer() const { return commandRefreshTimer_; }
    // The uptime at which the shown flash ends.
    std::optional<double> flashClearsAt() const { return flashClearsAt_; }
    void resyncTick();
    void clearFlash();
    void commandRefreshDue();

Q_SIGNALS:
    void positionChanged();
    void trackChangeCountChanged();
    void sessionsChanged();
    void isPinnedChanged();

private:
    void providerChanged(int index, const std::vector<NowPlayingInfo>& reported);
    bool isClaimedEarlier(const QString& sessionID, int index) const;
    void applyFollowed(const std::optional<NowPlayingInfo>& info, NowPlayingProvider* provider);
    void updatePosition(const std::optional<NowPlayingInfo>& info);
    void flashTrack(const NowPlayingInfo& info);
    void decodeArtwork(const QByteArray& bytes, const QString& key);
    void setInfo(const std::optional<NowPlayingInfo>& info);
    void setPosition(const std::optional<PlaybackPosition>& position);
    void setArtwork(const std::optional<QImage>& artwork);
    void setTint(const std::optional<RGBColor>& tint);
    void setTrackFlash(const std::optional<NowPlayingInfo>& flash);

    std::vector<std::unique_ptr<NowPlayingProvider>> providers_;
    std::unique_ptr<NowPlayingActivityMonitor> monitor_;
    std::unique_ptr<LyricsService> lyrics_;
    const Clock& clock_;
    Background background_;

    std::optional<NowPlayingInfo> info_;
    std::optional<QImage> artwork_;
    std::optional<RGBColor> tint_;
    std::optional<PlaybackPosition> position_;
    int trackChangeCount_ = 0;
    std::vector<NowPlayingInfo> sessions_;
    std::optional<NowPlayingInfo> trackFlash_;
    bool isPinned_ = false;

    NowPlayingSessionList list_;
    TrackChangeDetector detector_;
    std::set<int> active_;
    bool started_ = false;
    bool isActive_ = false;
    std::optional<QString> artworkKey_;
    std::optional<qsizetype> artworkBytes_;

    QTimer resyncTimer_;
    QTimer flashTimer_;
    std::optional<double> flashClearsAt_;
    QTimer commandRefreshTimer_;
    // The providers a command went to since the refresh timer was last started.
    std::set<int> refreshAfterCommand_;
};

}  // namespace orbly
