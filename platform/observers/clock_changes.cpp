/*
 * Follows jumps of the wall clock through a kernel timer that is cancelled when the clock is set.
 * start creates the descriptor, arms it and hands it to a socket notifier, which calls readable
 * once the cancellation can be read; readable arms the timer again and emits clockDidChange. The
 * descriptor doubles as the running state, so giving up means closing it and putting it back to
 * -1.
 */
#include "platform/observers/clock_changes.h"

#include "kit/foundation/log_categories.h"

#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

namespace orbly::platform {

namespace {

QString failure(const char* call, int error) {
    return QStringLiteral("%1: %2").arg(QLatin1String(call), QString::fromLocal8Bit(std::strerror(error)));
}

}  // namespace

TimerfdClockChanges::TimerfdClockChanges(QObject* parent) : ClockChanges(parent) {}

TimerfdClockChanges::~TimerfdClockChanges() {
    stop();
}

void TimerfdClockChanges::start() {
    if (fd_ >= 0) {
        return;
    }
    fd_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ < 0) {
        lastError_ = failure("timerfd_create", errno);
        qCWarning(lcGeneral).noquote() << "Orbly: clock changes not followed:" << lastError_;
        return;
    }
    if (!arm()) {
        qCWarning(lcGeneral).noquote() << "Orbly: clock changes not followed:" << lastError_;
        ::close(fd_);
        fd_ = -1;
        return;
    }
    // Made after arming succeeded, so the failure paths above have no notifier to undo.
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TimerfdClockChanges::readable);
}

void TimerfdClockChanges::stop() {
    // The notifier goes first: it must not go on watching a number that is closed and that the
    // system may hand out again.
    notifier_.reset();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// An absolute expiry far away (2200-01-01, inside what the kernel accepts): it never
// fires, only gets cancelled.
bool TimerfdClockChanges::arm() {
    itimerspec spec{};
    spec.it_value.tv_sec = 7258118400;
    // The kernel takes the cancel flag into account only together with an absolute time on a
    // realtime clock.
    if (::timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) != 0) {
        lastError_ = failure("timerfd_settime", errno);
        return false;
    }
    return true;
}

void TimerfdClockChanges::readable() {
    std::uint64_t expirations = 0;
    const ssize_t count = ::read(fd_, &expirations, sizeof expirations);
    if (count < 0 && errno == ECANCELED) {
        // Cancelled stays readable until armed again.
        if (!arm()) {
            qCWarning(lcGeneral).noquote() << "Orbly: clock changes no longer followed:" << lastError_;
            stop();
        }
        // Sent even when arming failed, because the clock did change; isRunning then already
        // answers false.
        Q_EMIT clockDidChange();
        return;
    }
    if (count < 0 && errno != EAGAIN && errno != EINTR) {
        lastError_ = failure("read", errno);
        qCWarning(lcGeneral).noquote() << "Orbly: clock changes no longer followed:" << lastError_;
        stop();
        return;
    }
    // A real expiry (the far date came): arm again.
    if (count > 0 && !arm()) {
        stop();
    }
}

}  // namespace orbly::platform
