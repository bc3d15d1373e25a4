#pragma once

#include <QObject>
#include <QTimer>

namespace orbly {

class Clock;
struct PomodoroCycle;
class TimerBoard;
class TimerService;

// The time the timers views draw at: the wall clock (seconds since 2001) re-read ten
// times a second while a countdown, the stopwatch or the focus cycle runs and a view is
// on screen, standing still otherwise; the snapshot date instead whenever one is set.
// Actions never use it: the service reads the clock itself. Main thread only.
class TimersTimeline : public QObject {
    Q_OBJECT
    Q_PROPERTY(double now READ now NOTIFY nowChanged)
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
public:
    static constexpr int intervalMilliseconds = 100;

    TimersTimeline(TimerService& service, const Clock& clock, QObject* parent = nullptr);

    // Whether anything the views draw moves with time; never while a snapshot date holds
    // the picture still.
    static bool shouldRun(const TimerBoard& board, const PomodoroCycle& focus, bool hasSnapshotDate);

    double now() const;
    bool isRunning() const { return timer_.isActive(); }
    // Views on screen; without one the timeline stands still.
    void addViewer();
    void removeViewer();
    int viewers() const { return viewers_; }
    // One frame: reads the clock (the 100 ms timer's slot).
    void advance();

Q_SIGNALS:
    void nowChanged();
    void runningChanged();

private:
    void refresh();

    TimerService& service_;
    const Clock& clock_;
    QTimer timer_;
    double now_ = 0;
    int viewers_ = 0;
};

}  // namespace orbly
