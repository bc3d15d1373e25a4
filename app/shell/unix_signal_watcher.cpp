/*
 * Carries a process signal from its handler to the Qt event loop through one process-wide pipe:
 * the handler writes a byte, the notifier wakes, and drain emits `received` for each byte read.
 */
#include "app/shell/unix_signal_watcher.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace orbly {
namespace {

int pipeFds[2] = {-1, -1};

extern "C" void onSignal(int number) {
    // The handler can interrupt code between a failed call and its look at errno, so the value is
    // put back after write.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] ssize_t n = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}

}  // namespace

UnixSignalWatcher::UnixSignalWatcher(std::initializer_list<int> signalNumbers, QObject* parent)
    : QObject(parent) {
    if (pipeFds[0] < 0 && ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("Orbly: pipe2 failed for the signal watcher: errno %d", errno);
        return;
    }
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &UnixSignalWatcher::drain);
    for (int number : signalNumbers) {
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(number, &action, nullptr);
    }
}

UnixSignalWatcher::~UnixSignalWatcher() = default;

void UnixSignalWatcher::drain() {
    unsigned char byte = 0;
    // Several signals can wait behind one wake-up. The read end is non-blocking, so an empty pipe
    // ends the loop instead of stalling it.
    while (::read(pipeFds[0], &byte, 1) == 1) {
        emit received(byte);
    }
}

}  // namespace orbly
