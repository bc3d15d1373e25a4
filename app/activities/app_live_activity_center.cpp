/*
 * Collects what is going on from system monitors, the notch model's services and the script hub on
 * one board, and hands the resulting ear layout to a callback when it changes. Most sources take
 * the same path: a handler turns the report into an activity, the board takes it under its source,
 * and publishEars compares layouts before calling out. The model must be attached before start,
 * which wires handlers and follows the services; applySettings then decides which monitors run. A
 * settings change that alters the activity preferences runs applySettings again. Stopping cuts the
 * connections and voids calls still queued.
 */
#include "app/activities/app_live_activity_center.h"

#include "app/activities/custom_activity_hub.h"
#include "app/shell/reveal_in_file_manager.h"
#include "app/shell/notch_view_model.h"
#include "kit/activities/meeting_soon.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/settings_store.h"
#include "kit/media/now_playing_settings.h"
#include "kit/notch/jar_layout.h"
#include "kit/timers/timer_settings.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <cmath>

namespace orbly {

namespace {

// The alerts while the battery source is off.
const BatteryAlertSettings kAlertsOff{false, 100, false, 20, 10};

// An empty maker means the source does not exist here and gives null, which run and the null
// checks further down accept.
template <typename T>
std::unique_ptr<T> make(const std::function<std::unique_ptr<T>()>& maker) {
    return maker ? maker() : nullptr;
}

// Starts or stops a source that may be missing (its maker was empty).
template <typename T>
void run(const std::unique_ptr<T>& source, bool on) {
    if (source) {
        on ? source->start() : source->stop();
    }
}

// Looks among the visible tabs only, so a hidden shelf counts as absent.
bool containsShelf(const TabPreferences& tabs) {
    return std::find(tabs.visible.begin(), tabs.visible.end(), NotchTab::shelf) != tabs.visible.end();
}

// Wall time (seconds since 1970) as a date.
QDateTime dateOf(double seconds) {
    // Rounded to the nearest millisecond rather than cut off: 12.3456 s becomes 12346 ms, not
    // 12345.
    return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000), Qt::UTC);
}

QString describe(const EarLayout& ears) {
    QStringList parts;
    for (const LiveActivity& activity : ears.activities()) {
        QString part = toString(activity.source());
        // Custom activities are logged with their id, since the source alone would not tell two of
        // them apart.
        if (const auto* custom = activity.get<CustomActivity>()) {
            part += QLatin1Char(' ') + custom->id;
        }
        parts << part;
    }
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
}

}  // namespace

// Fills in each option left empty and creates the sources without starting any. Battery alerts
// begin switched off and stay so until applySettings reads the preferences.
AppLiveActivityCenter::AppLiveActivityCenter(SettingsStore& settings, ActivityMonitorFactory factory,
                                             Options options, QObject* parent)
    : QObject(parent),
      settings_(settings),
      factory_(std::move(factory)),
      options_(std::move(options)),
      board_(JarLayout::standard().earSources()),
      batteryAlerts_(kAlertsOff),
      jarSources_(JarLayout::standard().earSources()),
      activityPrefs_(ActivityPreferences::load(settings)) {
    if (!options_.clock) {
        options_.clock = SystemClock::shared();
    }
    if (!options_.actions) {
        // Owned here only when the caller gave no actions; a caller's object is used but not
        // owned.
        ownActions_ = std::make_unique<ActivityActions>();
        options_.actions = ownActions_.get();
    }
    if (!options_.reveal) {
        options_.reveal = [](const QString& path) { revealInFileManager(path); };
    }
    if (!options_.openURL) {
        options_.openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    }
    privacy_ = make(factory_.privacy);
    volume_ = make(factory_.volume);
    bluetooth_ = make(factory_.bluetooth);
    reminderFeed_ = make(factory_.reminderFeed);
    downloads_ = make(factory_.downloads);
    drives_ = make(factory_.drives);
    capsLock_ = make(factory_.capsLock);
    micMute_ = make(factory_.micMute);
    // The one source with a fallback, so the later code calls it without a null check.
    custom_ = factory_.custom ? factory_.custom() : std::make_unique<CustomActivityHub>(options_.clock);
    meetingTimer_.setSingleShot(true);
    // Days ahead at most, and due within 5 s: a coarse timer may be 5 % late.
    meetingTimer_.setTimerType(Qt::PreciseTimer);
    // Publishes, because a firing is a change on its own with no caller that would publish
    // afterwards.
    connect(&meetingTimer_, &QTimer::timeout, this, [this] { refreshMeeting(true); });
}

AppLiveActivityCenter::~AppLiveActivityCenter() {
    // Skipped when start was never called or stop has already run.
    if (started_) {
        stop();
    }
}

void AppLiveActivityCenter::attachModel(NotchViewModel& model) {
    model_ = &model;
}

// Without a model all services are null. Callers test the one they need, and follow ignores a null
// sender.
NotchViewModel::Services AppLiveActivityCenter::services() const {
    return model_ ? model_->services() : NotchViewModel::Services{};
}

double AppLiveActivityCenter::now() const {
    return options_.clock->now();
}

// MARK: start and stop

template <typename T, typename Sender>
void AppLiveActivityCenter::follow(const Sender* sender, void (Sender::*signal)(), std::function<T()> read,
                                   std::function<void(const T&)> handle, bool dropEqual) {
    if (!sender) {
        return;
    }
    // Shared, because connect copies the lambda: the direct call below and later signals must
    // compare against the same last value. It starts empty, so the first value is delivered even
    // when that value is itself "none".
    auto last = std::make_shared<std::optional<T>>();
    auto deliver = [last, read = std::move(read), handle = std::move(handle), dropEqual] {
        T value = read();
        if (dropEqual && *last && **last == value) {
            return;
        }
        *last = value;
        handle(value);
    };
    // Connected first and delivered second, so a change caused by the delivery itself is not
    // missed.
    cancellables_.push_back(connect(sender, signal, this, deliver));
    deliver();
}

// Runs the call from the event loop, after the signal that asked for it has returned. It remembers
// the current generation, and stop raises that number: a call queued under generation 3 does
// nothing once the number is 4, even if start has run again.
void AppLiveActivityCenter::schedule(std::function<void()> call) {
    const int generation = generation_;
    QMetaObject::invokeMethod(
        this,
        [this, generation, call = std::move(call)] {
            if (generation == generation_) {
                call();
            }
        },
        Qt::QueuedConnection);
}

// Connects everything but leaves the monitors off: whether each runs depends on the settings and
// is decided in applySettings. Each follow also delivers its current value at once, so the board
// is filled during this call. A second call without a stop between does nothing.
void AppLiveActivityCenter::start() {
    if (started_) {
        return;
    }
    started_ = true;
    // 1. The centre's own monitors.
    if (privacy_) {
        privacy_->onChange = [this](const PrivacyState& state) { handlePrivacy(state); };
    }
    if (volume_) {
        volume_->onChange = [this](double level, bool muted, std::uint32_t device) {
            handleVolume(level, muted, device);
        };
    }
    if (bluetooth_) {
        bluetooth_->onEvent = [this](const LiveActivity& activity) { peekEvent(activity); };
    }
    wireSources();

    const NotchViewModel::Services s = services();
    // 3, 4. Now playing and its track flash.
    using Info = std::optional<NowPlayingInfo>;
    // The service pointer is copied into the reader, so later signals read from the service that
    // was followed at start.
    follow<Info>(s.nowPlaying, &NowPlayingService::infoChanged, [n = s.nowPlaying] { return n->info(); },
                 [this](const Info& info) { updateNowPlaying(info); }, true);
    follow<Info>(s.nowPlaying, &NowPlayingService::trackFlashChanged, [n = s.nowPlaying] { return n->trackFlash(); },
                 [this](const Info& flash) { handleTrackChange(flash); }, true);
    // 5, 6. The countdown that ends first, and the running focus phase.
    using Activity = std::optional<LiveActivity>;
    follow<Activity>(s.timers, &TimerService::boardChanged, [t = s.timers] { return soonestTimerActivity(t->board()); },
                     [this](const Activity& a) { setActivity(a, ActivitySource::timer); }, true);
    follow<Activity>(s.timers, &TimerService::focusChanged, [t = s.timers] { return focusActivity(t->focus()); },
                     [this](const Activity& a) { setActivity(a, ActivitySource::focus); }, true);
    // 7. Reminders due soon and falling due.
    if (reminderFeed_) {
        reminderFeed_->start([this](const Activity& a) { setActivity(a, ActivitySource::reminder); },
                             [this](const LiveActivity& a) { peekEvent(a); });
    }
    // 8. The meeting setting: the first change notification only records its value.
    auto lastUntilEnd = std::make_shared<std::optional<bool>>();
    auto firstSeen = std::make_shared<bool>(false);
    cancellables_.push_back(connect(&settings_, &SettingsStore::changed, this, [this, lastUntilEnd, firstSeen] {
        const bool untilEnd = readMeetingEarUntilEnd(settings_);
        // An empty record never equals a bool, so the first notification always gets past this
        // test. After that only a real flip does, since the signal also comes for other settings.
        if (*lastUntilEnd == untilEnd) {
            return;
        }
        *lastUntilEnd = untilEnd;
        if (!*firstSeen) {
            *firstSeen = true;
            return;
        }
        // Queued, so the meeting is worked out after the store has finished telling its listeners.
        schedule([this] { refreshMeeting(true); });
    }));
    // 9. The companions, made on their first start.
    if (!agents_ && factory_.agents && model_) {
        agents_ = factory_.agents(*model_);
    }
    run(agents_, true);
    if (!mailCodes_ && factory_.mailCodes && model_) {
        mailCodes_ = factory_.mailCodes(*model_);
    }
    run(mailCodes_, true);
    // 10. Every calendar fetch, equal or not, refreshes the meeting.
    using Events = QList<AgendaEvent>;
    // Equal lists are not dropped, because the result also depends on the time: the same events
    // may give another meeting now than at the last fetch.
    follow<Events>(s.calendar, &CalendarService::eventsChanged, [c = s.calendar] { return c->events(); },
                   [this](const Events&) { schedule([this] { refreshMeeting(true); }); }, false);
    // 11. Battery alerts.
    using Snapshot = std::optional<BatterySnapshot>;
    follow<Snapshot>(s.battery, &BatteryMonitor::snapshotChanged, [b = s.battery] { return b->snapshot(); },
                     [this](const Snapshot& snapshot) { handleBatterySnapshot(snapshot); }, true);
    // 12. Whether a file may be added to the shelf.
    follow<bool>(model_, &NotchViewModel::tabsChanged, [m = model_] { return containsShelf(m->tabs()); },
                 [this](const bool& shown) { options_.actions->setCanAddToShelf(shown); }, true);
}

void AppLiveActivityCenter::wireSources() {
    if (downloads_) {
        downloads_->onChange = [this](const std::optional<DownloadActivity>& d) { updateDownloads(d); };
        downloads_->onFinished = [this](const QUrl& file, std::int64_t bytes) { handleDownloadFinished(file, bytes); };
    }
    if (drives_) {
        drives_->onEvent = [this](const DriveActivity& drive) { handleDriveEvent(drive); };
    }
    if (capsLock_) {
        capsLock_->onChange = [this](bool on) { handleCapsLock(on); };
    }
    if (micMute_) {
        micMute_->onChange = [this](bool muted) { handleMicMute(muted); };
    }
    // Set before applySettings can start the hub, so its first activity already finds a handler.
    custom_->onCurrent = [this](const std::optional<CustomActivity>& a) { updateCustom(a); };
    custom_->onEnded = [this](const CustomActivity& a) { handleCustomEnded(a); };
    // The actions object may belong to the caller and outlive this centre; the guarded pointer
    // turns a late press into nothing.
    QPointer<AppLiveActivityCenter> self(this);
    options_.actions->handler = [self](const ActivityActions::Action& action) {
        if (self) {
            self->perform(action);
        }
    };
    // 2. Settings changes reload the activity preferences.
    disconnect(defaultsObserver_);
    defaultsObserver_ = connect(&settings_, &SettingsStore::changed, this, [this] { reloadPreferences(); });
}

void AppLiveActivityCenter::stop() {
    // Raised before anything else, so that calls already queued by schedule find themselves out of
    // date.
    ++generation_;
    for (const auto& connection : cancellables_) {
        disconnect(connection);
    }
    cancellables_.clear();
    if (reminderFeed_) {
        reminderFeed_->stop();
    }
    // A timer left running would refresh the meeting and publish ears after the stop.
    meetingTimer_.stop();
    run(privacy_, false);
    run(volume_, false);
    run(bluetooth_, false);
    run(agents_, false);
    run(mailCodes_, false);
    stopSources();
    started_ = false;
}

void AppLiveActivityCenter::stopSources() {
    // Cut before the sources stop, so a settings change can no longer start them again through
    // applySettings.
    disconnect(defaultsObserver_);
    defaultsObserver_ = {};
    run(downloads_, false);
    run(drives_, false);
    run(capsLock_, false);
    run(micMute_, false);
    custom_->stop();
    // An empty function instead of none: views may still hold the actions, and a press then has
    // something harmless to call.
    options_.actions->handler = [](const ActivityActions::Action&) {};
}

// MARK: settings

std::set<ActivitySource> AppLiveActivityCenter::expandedJarSources(std::set<ActivitySource> sources) {
    if (sources.contains(ActivitySource::timer)) {
        sources.insert(ActivitySource::focus);
    }
    if (sources.contains(ActivitySource::meeting)) {
        sources.insert(ActivitySource::reminder);
    }
    return sources;
}

// Brings everything in line with the settings. The order matters: the board learns the enabled
// sources first, because the steps after it ask the board which ones to run. The ears are
// published once at the end, when all sources have been synced.
void AppLiveActivityCenter::applySettings() {
    std::set<ActivitySource> enabled = expandedJarSources(jarSources_);
    // A source is on when either the jar or the activity preferences ask for it; turning it off
    // takes both.
    enabled.merge(activityPrefs_.enabledSources());
    board_.setEnabled(enabled);
    if (mailCodes_) {
        mailCodes_->applySettings();
    }
    const auto on = [this](ActivitySource source) { return board_.enabled().contains(source); };
    run(privacy_, on(ActivitySource::privacy));
    run(volume_, on(ActivitySource::volume));
    if (!on(ActivitySource::volume)) {
        // The first report after a later start must not peek.
        volumeFilter_ = VolumeChangeFilter(volumeEpsilon);
    }
    run(bluetooth_, on(ActivitySource::bluetooth));
    // Asks for fresh events as soon as meetings are on. A result that changes the events comes
    // back through the calendar follow in start.
    if (on(ActivitySource::meeting) && services().calendar) {
        services().calendar->refresh();
    }
    startSources();
    syncModelActivities();
    publishEars();
}

void AppLiveActivityCenter::startSources() {
    const std::set<ActivitySource> enabled = board_.enabled();
    const auto on = [&enabled](ActivitySource source) { return enabled.contains(source); };
    run(downloads_, on(ActivitySource::download));
    if (!on(ActivitySource::download)) {
        // A stopped source sends no more updates, so its last download is taken off the board here
        // or it could linger.
        board_.set(std::nullopt, ActivitySource::download);
    }
    run(drives_, on(ActivitySource::drive));
    run(capsLock_, on(ActivitySource::capsLock));
    if (on(ActivitySource::custom)) {
        // Remembered so that only a failed attempt to start is logged, not an old error of a hub
        // that was already running. A hub that failed is tried again each time the settings are
        // applied.
        const bool wasRunning = custom_->isRunning();
        custom_->start();
        if (!wasRunning && !custom_->isRunning() && custom_->lastError()) {
            logFailure(lcActivities(), QStringLiteral("cannot serve scripts and builds"), *custom_->lastError());
        }
    } else {
        custom_->stop();
        board_.set(std::nullopt, ActivitySource::custom);
    }
    // Only the settings change: the last snapshot and the alerts already fired stay.
    batteryAlerts_.settings = on(ActivitySource::battery) ? activityPrefs_.battery : kAlertsOff;
    // Click to mute needs both its own preference and the privacy source, whose dots carry the
    // button. The flag given to the actions is what the ears read when they build those dots.
    const bool micMuteOn = activityPrefs_.micMuteClick && on(ActivitySource::privacy);
    run(micMute_, micMuteOn);
    options_.actions->setMicMuteEnabled(micMuteOn);
}

void AppLiveActivityCenter::reloadPreferences() {
    const ActivityPreferences loaded = ActivityPreferences::load(settings_);
    // The store signals changes of any setting, so equal preferences end here and spare a restart
    // of the sources.
    if (loaded == activityPrefs_) {
        return;
    }
    activityPrefs_ = loaded;
    applySettings();
}

// MARK: model-fed activities

void AppLiveActivityCenter::syncModelActivities() {
    const NotchViewModel::Services s = services();
    board_.set(nowPlayingActivity(s.nowPlaying ? s.nowPlaying->info() : std::nullopt), ActivitySource::nowPlaying);
    board_.set(s.timers ? soonestTimerActivity(s.timers->board()) : std::nullopt, ActivitySource::timer);
    const PrivacyState reported = privacy_ ? privacy_->state() : PrivacyState{};
    // The mute state comes from its own monitor, not from the privacy report, and counts as
    // unmuted without one.
    board_.setPrivacy({reported.microphone, reported.camera, micMute_ && micMute_->isMuted()});
    board_.set(s.timers ? focusActivity(s.timers->focus()) : std::nullopt, ActivitySource::focus);
    board_.set(reminderFeed_ ? reminderFeed_->currentActivity() : std::nullopt, ActivitySource::reminder);
    // No publishing here, or the ears could go out once from the meeting and again from
    // applySettings.
    refreshMeeting(false);
}

void AppLiveActivityCenter::refreshReminderFeed(bool announce) {
    if (reminderFeed_) {
        reminderFeed_->refresh(announce);
    }
}

// Paused timers and those without an end are passed over. With ends at 100, 90 and 90, the second
// replaces the first and the third leaves it in place, so equal ends keep the board's order.
std::optional<LiveActivity> AppLiveActivityCenter::soonestTimerActivity(const TimerBoard& board) {
    const CountdownTimer* soonest = nullptr;
    for (const CountdownTimer& timer : board.timers()) {
        const std::optional<double> endsAt = timer.isRunning() ? timer.endsAt() : std::nullopt;
        // A later countdown wins only when it ends strictly sooner.
        if (endsAt && (!soonest || *endsAt < *soonest->endsAt())) {
            soonest = &timer;
        }
    }
    if (!soonest) {
        return std::nullopt;
    }
    return LiveActivity::Timer{soonest->label, *soonest->endsAt(), soonest->duration};
}

std::optional<LiveActivity> AppLiveActivityCenter::focusActivity(const PomodoroCycle& cycle) {
    const std::optional<double> endsAt = cycle.endsAt();
    // No end date means no phase is counting down, and the ears show no focus.
    if (!endsAt) {
        return std::nullopt;
    }
    // The cycle counts in 64 bits and the activity in int; a larger number is held at the limit
    // instead of wrapping round.
    const int session = int(std::clamp<std::int64_t>(cycle.session, INT_MIN, INT_MAX));
    return LiveActivity::Focus{cycle.phase, session, *endsAt, cycle.phaseDuration};
}

std::optional<LiveActivity> AppLiveActivityCenter::nowPlayingActivity(const std::optional<NowPlayingInfo>& info) {
    // A paused track counts as nothing playing, so pausing takes it off the ears.
    if (!info || !info->isPlaying) {
        return std::nullopt;
    }
    return LiveActivity::NowPlaying{info->title, info->artist, true};
}

void AppLiveActivityCenter::setActivity(const std::optional<LiveActivity>& activity, ActivitySource source) {
    // The board reports whether the entry changed anything, so repeated equal updates stop here.
    // Passing none removes the source's entry.
    if (board_.set(activity, source)) {
        publishEars();
    }
}

void AppLiveActivityCenter::updateNowPlaying(const std::optional<NowPlayingInfo>& info) {
    setActivity(nowPlayingActivity(info), ActivitySource::nowPlaying);
}

void AppLiveActivityCenter::updateDownloads(const std::optional<DownloadActivity>& download) {
    setActivity(download ? std::optional<LiveActivity>(*download) : std::nullopt, ActivitySource::download);
}

void AppLiveActivityCenter::updateCustom(const std::optional<CustomActivity>& activity) {
    setActivity(activity ? std::optional<LiveActivity>(*activity) : std::nullopt, ActivitySource::custom);
}

void AppLiveActivityCenter::handlePrivacy(const PrivacyState& state) {
    qCDebug(lcActivities) << "privacy: microphone" << state.microphone << "camera" << state.camera;
    // The report knows only microphone and camera; the mute state is added again, or each report
    // would wipe it.
    board_.setPrivacy({state.microphone, state.camera, micMute_ && micMute_->isMuted()});
    publishEars();
}

void AppLiveActivityCenter::handleMicMute(bool muted) {
    qCDebug(lcActivities) << "microphone muted:" << muted;
    // Starts from the board's present state so that only the mute flag changes and the other two
    // stay as last reported.
    PrivacyState privacy = board_.privacy();
    privacy.microphoneMuted = muted;
    board_.setPrivacy(privacy);
    publishEars();
}

// MARK: meeting

double AppLiveActivityCenter::meetingGrace() const {
    return readMeetingEarUntilEnd(settings_) ? meetingGraceUntilEnd : meetingGraceShort;
}

// Puts the meeting for this moment on the board and arms the timer for the next point at which the
// answer may change. Pass false when the caller publishes the ears itself.
void AppLiveActivityCenter::refreshMeeting(bool publish) {
    // One timer serves every path into this method, so the old wait goes first, even when no new
    // one follows.
    meetingTimer_.stop();
    const double wall = now();
    const QDateTime at = dateOf(wall);
    const QList<AgendaEvent> events = services().calendar ? services().calendar->events() : QList<AgendaEvent>{};
    const MeetingSoon rule(meetingLead, meetingGrace());
    const bool changed = board_.set(rule.activity(events, at), ActivitySource::meeting);
    const std::optional<QDateTime> boundary = rule.nextBoundary(events, at);
    // No timer while meetings are off; enabling them comes back here through applySettings.
    if (boundary && board_.enabled().contains(ActivitySource::meeting)) {
        const double delay = double(boundary->toMSecsSinceEpoch()) / 1000 - wall + meetingTimerDelay;
        // Held to what a timer can take: a later boundary is met by re-arming on firing.
        const double ms = std::clamp(std::round(delay * 1000), 0.0, double(INT_MAX));
        // A boundary 30 days away is 2,592,000,000 ms, more than an int holds, so the wait is cut
        // to 2,147,483,647 ms, about 24.8 days, and the firing arms the rest. A boundary already
        // past gives 0 and fires on the next turn of the event loop.
        meetingTimer_.start(int(ms));
    }
    if (changed && publish) {
        publishEars();
    }
}

// Gives the link to open for a click at this point, or none. The meeting must be the primary
// activity and have a link, and the point must lie on the ears beside the notch, since the ears'
// rectangle may include the notch itself.
std::optional<QUrl> AppLiveActivityCenter::meetingJoinURL(Point point, const NotchGeometry& geometry) const {
    const EarLayout layout = board_.earLayout(minimal_);
    const auto* meeting = layout.primary ? layout.primary->get<LiveActivity::Meeting>() : nullptr;
    if (!meeting || !meeting->hasLink) {
        return std::nullopt;
    }
    if (!holds(geometry.earsRect, point) || holds(geometry.notchRect, point)) {
        return std::nullopt;
    }
    const QList<AgendaEvent> events = services().calendar ? services().calendar->events() : QList<AgendaEvent>{};
    const QDateTime at = dateOf(now());
    // The activity only says that a link exists, so the event is looked up again with the same
    // lead and grace. It may have ended since the ears were drawn, and then there is nothing to
    // join.
    const std::optional<AgendaEvent> event = MeetingSoon(meetingLead, meetingGrace()).current(events, at);
    if (!event) {
        return std::nullopt;
    }
    const std::optional<MeetingLink> link = event->meetingLink();
    return link ? std::optional<QUrl>(link->url) : std::nullopt;
}

// MARK: ears and the track flash

void AppLiveActivityCenter::publishEars() {
    const EarLayout layout = board_.earLayout(minimal_);
    // Several handlers may run for one change, so an unchanged layout goes no further.
    // republishEars skips this test.
    if (lastEars_ == layout) {
        return;
    }
    lastEars_ = layout;
    qCDebug(lcActivities).noquote() << "ears:" << describe(layout);
    if (onEarsChanged) {
        onEarsChanged(layout);
    }
}

// Sends the layout even when it is the same as before, for when the rules around it have changed
// rather than the activities.
void AppLiveActivityCenter::republishEars() {
    if (model_ && model_->earFlash()) {
        const std::optional<LiveActivity> flashed = nowPlayingActivity(model_->earFlash());
        // Takes down a flash that is no longer allowed. A flash whose track is not playing gives
        // no activity to ask about and stays.
        if (flashed && !allows(*flashed)) {
            model_->setEarFlash(std::nullopt);
        }
    }
    lastEars_ = board_.earLayout(minimal_);
    if (onEarsChanged) {
        onEarsChanged(*lastEars_);
    }
}

bool AppLiveActivityCenter::shelfTabShown() const {
    return model_ && containsShelf(model_->tabs());
}

bool AppLiveActivityCenter::allows(const LiveActivity& activity) const {
    // Without a rule set, every activity is allowed.
    return !allowsPeek || allowsPeek(activity);
}

// Shows, repeats or clears the track flash on the model. The branches below run in order: not
// permitted clears it, a different track replaces it, and the same track is repeated only while
// the notch is collapsed.
void AppLiveActivityCenter::handleTrackChange(const std::optional<NowPlayingInfo>& flash) {
    if (!model_) {
        return;
    }
    if (!flash) {
        model_->setEarFlash(std::nullopt);
        return;
    }
    // All four must hold: the setting is on, the display is not minimal, now playing is enabled,
    // and the rule allows this track. The activity is built as playing, whatever the flash itself
    // says.
    const bool mayShow = boolValue(settings_, QString(trackChangeFlashKey), trackChangeFlashDefault) && !minimal_ &&
                         board_.enabled().contains(ActivitySource::nowPlaying) &&
                         allows(LiveActivity::NowPlaying{flash->title, flash->artist, true});
    if (!mayShow) {
        model_->setEarFlash(std::nullopt);
    } else if (model_->earFlash() != flash) {
        model_->setEarFlash(flash);
    } else if (model_->presentation() == NotchPresentation::collapsed) {
        // The same track again while collapsed: the ears flash it once more.
        model_->republishEarFlash();
    } else {
        // The same track while the notch is not collapsed: the flash is cleared instead of being
        // repeated.
        model_->setEarFlash(std::nullopt);
    }
}

}  // namespace orbly
