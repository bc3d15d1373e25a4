#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

namespace orbly::platform {

// Reports when the wall clock jumps: set by hand, by a time server's step or a change
// of the system time. Timers aimed at a wall-clock moment re-arm on it. One instance
// serves the whole app; signals come on the main thread.
class ClockChanges : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starting twice is harmless; a backend that cannot watch logs why and stays quiet.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

Q_SIGNALS:
    void clockDidChange();
};

// For tests: `clockDidChange` is sent by hand (or through `change`).
class FakeClockChanges final : public ClockChanges {
    Q_OBJECT
public:
    using ClockChanges::ClockChanges;
    void start() override { running_ = true; }
    void stop() override { running_ = false; }
    bool isRunning() const override { return running_; }
    // Reports a change while running, as the real one would.
    void change() {
        if (running_) {
            Q_EMIT clockDidChange();
        }
    }

private:
    bool running_ = false;
};

// A CLOCK_REALTIME timerfd armed far in the future with TFD_TIMER_CANCEL_ON_SET: the
// kernel cancels it (read fails with ECANCELED) whenever the realtime clock is set
// discontinuously; then it reports and arms again.
class TimerfdClockChanges final : public ClockChanges {
    Q_OBJECT
public:
    explicit TimerfdClockChanges(QObject* parent = nullptr);
    ~TimerfdClockChanges() override;

    void start() override;
    void stop() override;
    bool isRunning() const override { return fd_ >= 0; }

    // The last system-call failure ("timerfd_settime: …"), empty when none.
    const QString& lastError() const { return lastError_; }

private:
    bool arm();
    void readable();

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    QString lastError_;
};

}  // namespace orbly::platform
