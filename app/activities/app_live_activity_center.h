#pragma once

#include "app/activities/activity_actions.h"
#include "app/activities/activity_monitors.h"
#include "app/shell/notch_services.h"
#include "app/shell/notch_view_model.h"
#include "kit/activities/battery_alert_tracker.h"
#include "kit/activities/live_activity_board.h"
#include "kit/activities/volume_change_filter.h"
#include "kit/notch/activity_preferences.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace orbly {

class Clock;
class CustomActivityHub;
class SettingsStore;

// The app's one owner of live activities (the shell's LiveActivityCenter). It keeps the
// board, runs the monitors of the enabled sources, follows the services that carry
// activities of their own (now playing, timers and focus, reminders, calendar meetings,
// battery), hands the ear layout and the peeks to the notch controller, keeps the track
// flash in the view model and carries out the buttons' actions (ActivityActions).
//
// Life: made at launch with its monitors (from the factory) and not started; the
// controller attaches its view model, installs onEarsChanged, onPeek and allowsPeek, calls
// start once, then applySettings on its first settings pass. Which monitors run follows
// the last applySettings; stop ends everything start and applySettings set going, and the
// board keeps its contents. The view model's services are read through the model; an
// absent one shows nothing. Main thread only.
class AppLiveActivityCenter final : public QObject, public LiveActivityCenter {
    Q_OBJECT
public:
    // The meeting ear's window opens this long before a start.
    static constexpr double meetingLead = 600;
    // How long after its start a meeting stays in the ear: a week while
    // "meetingEarUntilEnd" is on (the meeting's own end comes first), else 5 minutes.
    static constexpr double meetingGraceUntilEnd = 604800;
    static constexpr double meetingGraceShort = 300;
    // The meeting timer fires this long after a window boundary.
    static constexpr double meetingTimerDelay = 0.5;
    static constexpr double volumeEpsilon = 0.004;
    static constexpr double volumePeekSeconds = 1.6;
    // Bluetooth devices, reminders falling due and the charger.
    static constexpr double eventPeekSeconds = 3;

    struct Options {
        // Wall time for meetings and the custom activities' hub (the system clock when null).
        std::shared_ptr<const Clock> clock;
        // Shows a file in the file manager (by default over the session bus).
        std::function<void(const QString& path)> reveal;
        // Opens a file URL with its default app (by default the desktop's handler).
        std::function<void(const QUrl&)> openURL;
        // Where the views' buttons send their actions (the app's); none: the centre keeps
        // its own.
        QPointer<ActivityActions> actions;
    };

    AppLiveActivityCenter(SettingsStore& settings, ActivityMonitorFactory factory, Options options = {},
                          QObject* parent = nullptr);
    // Stops first when started.
    ~AppLiveActivityCenter() override;

    // Where the views' buttons reach the centre while it runs.
    ActivityActions& actions() const { return *options_.actions; }

    // The shell's side.
    bool minimal() const override { return minimal_; }
    void setMinimal(bool value) override { minimal_ = value; }
    void setJarSources(const std::set<ActivitySource>& sources) override { jarSources_ = sources; }
    void attachModel(NotchViewModel& model) override;
    // Installs every callback and subscription; applies no settings. Once; a second call
    // while started does nothing.
    void start() override;
    void stop() override;
    // Recomputes the enabled sources, starts or stops every source, refreshes the
    // model-fed activities and publishes the ears.
    void applySettings() override;
    // Hands the ear layout to onEarsChanged when it differs from the last one handed out.
    void publishEars() override;
    // Drops a track flash that allowsPeek now refuses, then hands out the layout even
    // when unchanged.
    void republishEars() override;
    void handlePowerTransition(const PowerTransitionEvent& event) override;
    std::optional<QUrl> meetingJoinURL(Point point, const NotchGeometry& geometry) const override;
    // Re-reads now playing, timers, privacy, focus, the reminder feed and the meeting,
    // without publishing.
    void syncModelActivities() override;
    void refreshReminderFeed(bool announce) override;
    bool setBoardActivity(const std::optional<LiveActivity>& activity, ActivitySource source) override {
        return board_.set(activity, source);
    }
    bool isSourceEnabled(ActivitySource source) const override { return board_.isEnabled(source); }

    // Recomputes the meeting activity and re-arms the meeting timer; publishes when asked
    // and the activity changed.
    void refreshMeeting(bool publish);

    // The peeks: each is handed to onPeek only while its source is enabled.
    void handleVolume(double level, bool muted, std::uint32_t device);
    // Bluetooth devices and reminders falling due.
    void peekEvent(const LiveActivity& activity);
    void handleBatterySnapshot(const std::optional<BatterySnapshot>& snapshot);
    void handleDownloadFinished(const QUrl& file, std::int64_t bytes);
    void handleDriveEvent(const DriveActivity& drive);
    void handleCapsLock(bool on);
    void handleCustomEnded(const CustomActivity& activity);
    // What a button of an ear or a peek asked for.
    void perform(const ActivityActions::Action& action);

    const LiveActivityBoard& board() const { return board_; }
    LiveActivityBoard& board() { return board_; }
    const std::set<ActivitySource>& jarSources() const { return jarSources_; }
    const ActivityPreferences& activityPrefs() const { return activityPrefs_; }
    bool isStarted() const { return started_; }

    // For tests.
    const QTimer& meetingTimer() const { return meetingTimer_; }
    const BatteryAlertTracker& batteryAlerts() const { return batteryAlerts_; }
    const std::optional<EarLayout>& lastEars() const { return lastEars_; }
    CustomActivityHub* customHub() const { return custom_.get(); }

private:
    template <typename T, typename Sender>
    void follow(const Sender* sender, void (Sender::*signal)(), std::function<T()> read,
                std::function<void(const T&)> handle, bool dropEqual);
    // Runs the call later on the main thread unless the centre stops first.
    void schedule(std::function<void()> call);
    void wireSources();
    void startSources();
    void stopSources();
    static std::set<ActivitySource> expandedJarSources(std::set<ActivitySource> sources);
    void setActivity(const std::optional<LiveActivity>& activity, ActivitySource source);
    static std::optional<LiveActivity> soonestTimerActivity(const TimerBoard& board);
    static std::optional<LiveActivity> focusActivity(const PomodoroCycle& cycle);
    static std::optional<LiveActivity> nowPlayingActivity(const std::optional<NowPlayingInfo>& info);
    void updateNowPlaying(const std::optional<NowPlayingInfo>& info);
    void handleTrackChange(const std::optional<NowPlayingInfo>& flash);
    void handlePrivacy(const PrivacyState& state);
    void handleMicMute(bool muted);
    void updateDownloads(const std::optional<DownloadActivity>& download);
    void updateCustom(const std::optional<CustomActivity>& activity);
    void reloadPreferences();
    void peek(const LiveActivity& activity, double seconds);
    bool allows(const LiveActivity& activity) const;
    // Whether the panel's visible tabs hold the shelf.
    bool shelfTabShown() const;
    double meetingGrace() const;
    double now() const;
    NotchViewModel::Services services() const;

    SettingsStore& settings_;
    ActivityMonitorFactory factory_;
    std::unique_ptr<ActivityActions> ownActions_;
    Options options_;
    LiveActivityBoard board_;
    bool minimal_ = false;
    NotchViewModel* model_ = nullptr;
    std::unique_ptr<PrivacyMonitor> privacy_;
    std::unique_ptr<VolumeMonitor> volume_;
    std::unique_ptr<BluetoothMonitor> bluetooth_;
    VolumeChangeFilter volumeFilter_{volumeEpsilon};
    std::unique_ptr<ReminderFeed> reminderFeed_;
    QTimer meetingTimer_;
    std::vector<QMetaObject::Connection> cancellables_;
    std::optional<EarLayout> lastEars_;
    std::unique_ptr<ActivityCompanion> agents_;
    std::unique_ptr<ActivityCompanion> mailCodes_;
    std::unique_ptr<DownloadsMonitor> downloads_;
    std::unique_ptr<DriveMonitor> drives_;
    std::unique_ptr<CapsLockMonitor> capsLock_;
    std::unique_ptr<MicMuteController> micMute_;
    std::unique_ptr<CustomActivityHub> custom_;
    BatteryAlertTracker batteryAlerts_;
    std::set<ActivitySource> jarSources_;
    ActivityPreferences activityPrefs_;
    QMetaObject::Connection defaultsObserver_;
    bool started_ = false;
    // Raised by stop: calls scheduled before it are dropped.
    int generation_ = 0;
};

}  // namespace orbly
