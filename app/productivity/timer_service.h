#pragma once

#include "app/shell/notch_services.h"
#include "kit/foundation/clock.h"
#include "kit/timers/calendar.h"
#include "kit/timers/pomodoro_cycle.h"
#include "kit/timers/timer_board.h"
#include "kit/timers/timer_persistence.h"

#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace orbly {

class SettingsStore;

namespace platform {
class ClockChanges;
class EventSounds;
class NotificationCenter;
class SystemEvents;
}  // namespace platform

// The owner of the Timers jar: the countdowns, the stopwatch and the focus cycle, saved in
// "timers.json". One precise single-shot timer waits for the earliest deadline; finished
// timers and ended focus phases sound, notify and reach the notch through `onFinished`.
// Remaining times follow the boot clock, which counts sleep, so a set of the wall clock
// moves the deadlines along and a wake finishes whatever came due meanwhile.
class AppTimerService final : public TimerService {
    Q_OBJECT
public:
    // The focus alert currently offered to the user.
    struct FocusAlert {
        Uuid id;
        PomodoroCycle::Transition transition;
        PomodoroSettings settings;
        bool operator==(const FocusAlert&) const = default;
    };

    struct Environment {
        SettingsStore& settings;
        platform::NotificationCenter& notifications;
        platform::EventSounds& sounds;
        std::shared_ptr<const Clock> clock;
        // Wall-clock jumps and wake; either may be absent.
        platform::ClockChanges* clockChanges = nullptr;
        platform::SystemEvents* systemEvents = nullptr;
        // The folder that holds "Orbly/timers.json"; without one nothing is saved.
        std::optional<std::filesystem::path> dataFolder{};
        // The refused add.
        std::function<void()> beep{};
        // Days for counting focus sessions (the user's time zone when unset).
        std::function<Calendar()> calendar{};
        // The first check after start, in seconds.
        double startupDelay = 2.0;
    };

    static constexpr double writeDelay = 0.2;
    static constexpr double deadlineTolerance = 0.05;

    explicit AppTimerService(Environment environment, QObject* parent = nullptr);
    ~AppTimerService() override;

    // The shell's seam.
    void checkDue() override { tick(); }
    std::vector<QUuid> timerIDs() const override;
    void start(const std::optional<QString>& label, double seconds) override { add(label, seconds); }
    void flush() override;
    TimerBoard board() const override { return board_; }
    PomodoroCycle focus() const override { return focus_; }
    const std::optional<FocusAlert>& focusAlert() const { return focusAlert_; }

    // Countdowns.
    void add(const std::optional<QString>& label, double duration);
    void toggle(const Uuid& id);
    void restart(const Uuid& id);
    void remove(const Uuid& id);
    void clearFinished();
    // The stopwatch.
    void toggleStopwatch();
    void lapStopwatch();
    void resetStopwatch();
    // The focus cycle.
    void startFocus();
    void skipFocus();
    void stopFocus();
    void startNextPhase();
    void extendFocus(double seconds);
    void dismissFocusAlert();

    // Finishes what came due, advances the cycle and re-arms the deadline.
    void tick();
    void rescheduleDeadline();
    void clockDidChange();
    void didWake();

    // The wall time (seconds since 2001) the deadline timer is armed for, none when idle.
    std::optional<double> armedDeadline() const { return armedDeadline_; }
    // How often the deadline timer was replaced; operations that must not touch it leave
    // it alone.
    int deadlineReschedules() const { return reschedules_; }
    bool startupTickPending() const { return startupTimer_.isActive(); }
    // Saves waiting in the writer (tests wait on them).
    std::shared_ptr<TimerPersistence::Writer> writer() const { return writer_; }

Q_SIGNALS:
    void focusAlertChanged();

private:
    double now() const;
    double monotonic() const;
    void setBoard(TimerBoard board);
    void setFocus(PomodoroCycle focus);
    void setFocusAlert(std::optional<FocusAlert> alert);
    void persist();
    void askForNotificationsOnce();
    void playSound();
    void notifyFinished(const CountdownTimer& timer);
    void presentFocusAlert(const PomodoroCycle::Transition& transition);
    void loadSettingsIntoCycle();
    void deadlineFired();

    Environment env_;
    TimerBoard board_;
    PomodoroCycle focus_;
    std::optional<FocusAlert> focusAlert_;
    QTimer deadlineTimer_;
    QTimer startupTimer_;
    std::optional<double> armedDeadline_;
    int reschedules_ = 0;
    bool askedForNotifications_ = false;
    std::shared_ptr<TimerPersistence::Writer> writer_;
    WallClockDrift drift_;
};

}  // namespace orbly
