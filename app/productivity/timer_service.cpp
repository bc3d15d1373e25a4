/*
 * Runs countdowns, a stopwatch and a focus cycle on wall-clock deadlines. An operation copies the
 * board or the cycle, changes the copy and hands it to setBoard() or setFocus(), which ignore an
 * equal value and otherwise store, save and signal it. Operations that can move a deadline then
 * call rescheduleDeadline(), which arms one timer for the earliest one. When that fires, tick()
 * finishes what is due, reports it through sound, notification and onFinished, and arms the timer
 * again. A set of the wall clock shifts the stored times instead of finishing them early or late.
 */
#include "app/productivity/timer_service.h"

#include "kit/foundation/l10n.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/orbly_defaults.h"
#include "kit/timers/focus_text.h"
#include "platform/notifications/notification_center.h"
#include "platform/observers/clock_changes.h"
#include "platform/observers/system_events.h"
#include "platform/sounds/event_sounds.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orbly {

namespace {

QString uuidText(const Uuid& id) {
    return QString::fromStdString(id.toString());
}

// Passes the raw bytes on in RFC 4122 order; fromRfc4122() gives a null id for any length but 16.
QUuid toQUuid(const Uuid& id) {
    return QUuid::fromRfc4122(QByteArray(reinterpret_cast<const char*>(id.bytes.data()), id.bytes.size()));
}

}  // namespace

AppTimerService::AppTimerService(Environment environment, QObject* parent)
    : TimerService(), env_(std::move(environment)), drift_(0, 0) {
    setParent(parent);
    // now() and monotonic() dereference the clock, so it must be in place before drift_ gets its
    // real starting point; the zeros in the initialiser list only fill the member until then.
    if (!env_.clock) {
        env_.clock = SystemClock::shared();
    }
    drift_ = WallClockDrift(now(), monotonic());

    deadlineTimer_.setSingleShot(true);
    // Qt's default coarse timers may be off by about 5 %, which on a 25 minute wait is 75 seconds.
    deadlineTimer_.setTimerType(Qt::PreciseTimer);
    connect(&deadlineTimer_, &QTimer::timeout, this, &AppTimerService::deadlineFired);
    startupTimer_.setSingleShot(true);
    startupTimer_.setTimerType(Qt::PreciseTimer);
    connect(&startupTimer_, &QTimer::timeout, this, &AppTimerService::tick);

    if (env_.dataFolder) {
        const TimerPersistence persistence(*env_.dataFolder);
        const TimerSnapshot loaded = persistence.load();
        writer_ = persistence.makeWriter(writeDelay, WriteRetryPolicy::standard(), {}, env_.clock);
        // Marked as written before it is stored, so restoring writes nothing.
        writer_->markWritten(loaded);
        setBoard(loaded.board);
        setFocus(loaded.focus);
    }

    if (env_.clockChanges) {
        connect(env_.clockChanges, &platform::ClockChanges::clockDidChange, this, &AppTimerService::clockDidChange);
        env_.clockChanges->start();
    }
    if (env_.systemEvents) {
        connect(env_.systemEvents, &platform::SystemEvents::didWake, this, &AppTimerService::didWake);
    }

    // Restored deadlines are not armed here. The startup tick finishes what came due while the app
    // was not running and arms the rest; a negative delay counts as zero, and 2.0 becomes 2000 ms.
    if (board_.nextDeadline() || focus_.isRunning()) {
        startupTimer_.start(static_cast<int>(std::lround(std::max(env_.startupDelay, 0.0) * 1000)));
    }
}

AppTimerService::~AppTimerService() {
    // Pushes out a save that is still waiting for writeDelay to pass.
    flush();
}

double AppTimerService::now() const {
    return secondsSinceReferenceDate(env_.clock->now());
}

double AppTimerService::monotonic() const {
    // Boot-clock seconds: they keep counting through sleep, unlike uptime.
    return env_.clock->now() - env_.clock->bootTime();
}

std::vector<QUuid> AppTimerService::timerIDs() const {
    std::vector<QUuid> ids;
    ids.reserve(board_.timers().size());
    for (const CountdownTimer& timer : board_.timers()) {
        ids.push_back(toQUuid(timer.id));
    }
    return ids;
}

void AppTimerService::flush() {
    if (writer_) {
        writer_->flush();
    }
}

// MARK: state

void AppTimerService::setBoard(TimerBoard board) {
    if (board == board_) {
        return;
    }
    // The member is replaced before persist(), which reads it, and before the signal, so that
    // listeners see the new board.
    board_ = std::move(board);
    persist();
    Q_EMIT boardChanged();
}

void AppTimerService::setFocus(PomodoroCycle focus) {
    if (focus == focus_) {
        return;
    }
    focus_ = std::move(focus);
    persist();
    Q_EMIT focusChanged();
}

void AppTimerService::setFocusAlert(std::optional<FocusAlert> alert) {
    if (alert == focusAlert_) {
        return;
    }
    focusAlert_ = std::move(alert);
    Q_EMIT focusAlertChanged();
}

// A snapshot holds both halves, so a change of either one saves the two together. Without a data
// folder there is no writer and nothing is scheduled.
void AppTimerService::persist() {
    if (writer_) {
        writer_->schedule(TimerSnapshot{board_, focus_});
    }
}

void AppTimerService::loadSettingsIntoCycle() {
    PomodoroCycle cycle = focus_;
    cycle.settings = PomodoroSettings::load(env_.settings);
    setFocus(std::move(cycle));
}

// MARK: countdowns

void AppTimerService::add(const std::optional<QString>& label, double duration) {
    TimerBoard board = board_;
    const auto added = board.add(label, Uuid::random(), duration, now());
    if (!added) {
        // The refused copy is dropped: the board, the deadline and the notification permission
        // stay untouched.
        if (env_.beep) {
            env_.beep();
        }
        return;
    }
    setBoard(std::move(board));
    askForNotificationsOnce();
    rescheduleDeadline();
}

void AppTimerService::toggle(const Uuid& id) {
    TimerBoard board = board_;
    board.toggle(id, now());
    setBoard(std::move(board));
    rescheduleDeadline();
}

void AppTimerService::restart(const Uuid& id) {
    TimerBoard board = board_;
    const double at = now();
    board.update(id, [at](CountdownTimer& timer) { timer.restart(at); });
    setBoard(std::move(board));
    rescheduleDeadline();
}

void AppTimerService::remove(const Uuid& id) {
    TimerBoard board = board_;
    board.remove(id);
    setBoard(std::move(board));
    // Notifications are posted under the countdown's id, so the same text withdraws them.
    env_.notifications.withdraw(uuidText(id));
    rescheduleDeadline();
}

void AppTimerService::clearFinished() {
    // Withdrawn before the board is cleared, because afterwards the ids of the finished timers are
    // no longer in it.
    for (const CountdownTimer& timer : board_.timers()) {
        if (timer.isFinished()) {
            env_.notifications.withdraw(uuidText(timer.id));
        }
    }
    TimerBoard board = board_;
    board.clearFinished();
    setBoard(std::move(board));
}

// MARK: stopwatch

void AppTimerService::toggleStopwatch() {
    // The stopwatch operations leave the deadline timer alone, since nothing about a stopwatch
    // comes due.
    TimerBoard board = board_;
    board.stopwatch().toggle(now());
    setBoard(std::move(board));
}

void AppTimerService::lapStopwatch() {
    TimerBoard board = board_;
    board.stopwatch().lap(now());
    setBoard(std::move(board));
}

void AppTimerService::resetStopwatch() {
    TimerBoard board = board_;
    board.stopwatch().reset();
    setBoard(std::move(board));
}

// MARK: focus

void AppTimerService::startFocus() {
    // This replaces focus_, so it has to run before the copy below is taken; a copy made earlier
    // would put the old settings back.
    loadSettingsIntoCycle();
    PomodoroCycle cycle = focus_;
    cycle.start(now());
    setFocus(std::move(cycle));
    askForNotificationsOnce();
    rescheduleDeadline();
}

void AppTimerService::skipFocus() {
    loadSettingsIntoCycle();
    PomodoroCycle cycle = focus_;
    cycle.skip(now());  // skipping is quiet: no sound, no alert
    setFocus(std::move(cycle));
    dismissFocusAlert();
    rescheduleDeadline();
}

void AppTimerService::stopFocus() {
    PomodoroCycle cycle = focus_;
    cycle.stop();
    setFocus(std::move(cycle));
    dismissFocusAlert();
    rescheduleDeadline();
}

void AppTimerService::startNextPhase() {
    // While the alert is up, tick() has usually advanced the cycle into the next phase already.
    // That phase is then restarted at the time of the press; a cycle that is not running is
    // started afresh.
    if (!focus_.isRunning()) {
        startFocus();
    } else {
        PomodoroCycle cycle = focus_;
        cycle.restartPhase(now());
        setFocus(std::move(cycle));
    }
    dismissFocusAlert();
    rescheduleDeadline();
}

void AppTimerService::extendFocus(double seconds) {
    PomodoroCycle cycle = focus_;
    cycle.extendEnded(seconds, now());
    setFocus(std::move(cycle));
    dismissFocusAlert();
    rescheduleDeadline();
}

void AppTimerService::dismissFocusAlert() {
    if (!focusAlert_) {
        return;
    }
    // The notification goes first, as its id is read from the alert that the next line clears.
    env_.notifications.withdraw(uuidText(focusAlert_->id));
    setFocusAlert(std::nullopt);
}

// MARK: finishing

void AppTimerService::tick() {
    // Any tick does the work of the startup check, so a pending one is cancelled.
    startupTimer_.stop();
    TimerBoard board = board_;
    const std::vector<CountdownTimer> finished = board.finishDue(now());
    // Stored before anything is announced, so onFinished handlers that call back into the service
    // already see these timers as finished.
    setBoard(std::move(board));
    for (const CountdownTimer& timer : finished) {
        qCInfo(lcTimers).noquote() << "timer finished:" << timer.label;
        playSound();
        notifyFinished(timer);
        if (onFinished) {
            onFinished(std::make_shared<const CountdownTimer>(timer));
        }
    }
    if (focus_.isRunning()) {
        // Settings changed during a phase apply from the next one.
        loadSettingsIntoCycle();
        PomodoroCycle cycle = focus_;
        const Calendar calendar = env_.calendar ? env_.calendar() : Calendar::current();
        const std::vector<PomodoroCycle::Transition> transitions = cycle.advance(calendar, now());
        setFocus(std::move(cycle));
        // One advance can end several phases, for instance after a long sleep. Only the last is
        // presented: three transitions give one sound and one alert.
        if (!transitions.empty()) {
            presentFocusAlert(transitions.back());
        }
    }
    rescheduleDeadline();
}

void AppTimerService::playSound() {
    if (!env_.settings.boolValue(OrblyDefaults::timerSound)) {
        return;
    }
    if (!env_.sounds.play(QStringLiteral("Glass"))) {
        env_.sounds.play(QStringLiteral("Ping"));
    }
}

void AppTimerService::askForNotificationsOnce() {
    if (askedForNotifications_) {
        return;
    }
    // Kept in memory only, so the request is made at most once per service object.
    askedForNotifications_ = true;
    env_.notifications.requestAuthorization();
}

void AppTimerService::notifyFinished(const CountdownTimer& timer) {
    env_.notifications.post({uuidText(timer.id), L10n::string(QStringLiteral("Timer finished")),
                             L10n::format(QStringLiteral("%@ is up."), {FormatArg(timer.label)})});
}

void AppTimerService::presentFocusAlert(const PomodoroCycle::Transition& transition) {
    qCInfo(lcTimers) << "focus phase ended";
    playSound();
    dismissFocusAlert();
    const FocusAlert alert{Uuid::random(), transition, focus_.settings};
    // Must precede onFinished below: the alert model compares this id with the placeholder's, and
    // would build a plain countdown alert if the focus alert were not yet set.
    setFocusAlert(alert);
    const QString title = FocusText::alertTitle(transition);
    env_.notifications.post({uuidText(alert.id), title, FocusText::alertBody(transition, focus_.settings)});
    // The phase end travels the timer alert road as a finished countdown.
    const double length = focus_.isRunning() ? focus_.phaseDuration : 0;
    const CountdownTimer placeholder(alert.id, title, std::max(length, 1.0), CountdownTimer::Finished{transition.at});
    if (onFinished) {
        onFinished(std::make_shared<const CountdownTimer>(placeholder));
    }
}

// MARK: deadline

void AppTimerService::rescheduleDeadline() {
    ++reschedules_;
    deadlineTimer_.stop();
    armedDeadline_.reset();
    std::optional<double> deadline = board_.nextDeadline();
    // A phase end counts only while the cycle runs. With a countdown due at 500 and a phase ending
    // at 300, the timer is armed for 300.
    if (const auto phaseEnd = focus_.endsAt(); phaseEnd && focus_.isRunning()) {
        deadline = deadline ? std::min(*deadline, *phaseEnd) : *phaseEnd;
    }
    if (!deadline || !std::isfinite(*deadline)) {
        return;
    }
    armedDeadline_ = deadline;
    // A wait longer than a QTimer holds is served in pieces (deadlineFired re-arms).
    const double wait = std::clamp(std::ceil((*deadline - now()) * 1000), 0.0,
                                   static_cast<double>(std::numeric_limits<int>::max()));
    deadlineTimer_.start(static_cast<int>(wait));
}

void AppTimerService::deadlineFired() {
    // Also catches a wall clock that now reads earlier than when the timer was armed.
    if (armedDeadline_ && now() < *armedDeadline_) {
        rescheduleDeadline();
        return;
    }
    tick();
}

// MARK: clock

void AppTimerService::clockDidChange() {
    const std::optional<double> delta = drift_.update(now(), monotonic());
    if (!delta) {
        return;
    }
    // The deadlines move by the same amount as the clock, so the remaining time stays: with the
    // clock set forward by 3600 s, a deadline at 1000 becomes 4600. The timer is armed again
    // because armedDeadline_ still holds the old time.
    TimerBoard board = board_;
    board.shift(*delta);
    setBoard(std::move(board));
    if (focus_.isRunning()) {
        PomodoroCycle cycle = focus_;
        cycle.shift(*delta);
        setFocus(std::move(cycle));
    }
    rescheduleDeadline();
}

void AppTimerService::didWake() {
    // A change of the wall clock during sleep is not shifted; the controller's wake
    // handling checks what came due.
    drift_ = WallClockDrift(now(), monotonic());
}

}  // namespace orbly
