/*
 * Starts an engine program over two pipes, or connects to its Unix-domain socket, and carries
 * bytes both ways. launch or connect builds the object, startReading then gives the reading side
 * to a detached thread, and write runs on its caller's thread. The sides meet in stopped_ and
 * wakeFd_: stop sets the flag, then makes the eventfd readable, which wakes a poll in the reader
 * as well as one in a waiting write. A program is also watched through a pidfd, so its reader can
 * outlast stop until the program has been reaped.
 */
#include "app/dictation/external_engine_connection.h"

#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace orbly {

namespace {

// sun_path keeps a terminating zero after the path's bytes; 103 matches the other
// systems' field.
constexpr std::size_t maxSocketPathBytes = 103;

// Through syscall: Debian 12's <sys/pidfd.h> declares these without C linkage.
int openPidFd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
// The handle names one process for good, so the signal cannot reach a stranger that was given the
// same pid after the program was reaped.
int signalPidFd(int pidFd, int signal) { return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidFd, signal, nullptr, 0)); }

// Resetting to -1 makes a second call harmless: stop may close writeFd_ and the destructor then
// skips it.
void closeIfOpen(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// A broken-pipe signal raised by this thread's failed write, taken before it is delivered.
void takePendingBrokenPipe() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    const timespec zero{0, 0};
    // The zero timeout makes this return at once when no signal is pending; only an interrupted
    // call is repeated.
    while (::sigtimedwait(&set, nullptr, &zero) < 0 && errno == EINTR) {
    }
}

}  // namespace

void ExternalEngineConnection::blockBrokenPipeSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool ExternalEngineConnection::makeWakeDescriptor() {
    // Nothing reads this counter back, so after stop has written to it the descriptor stays
    // readable for every later poll.
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return wakeFd_ >= 0;
}

std::expected<std::shared_ptr<ExternalEngineConnection>, DictationError> ExternalEngineConnection::launch(
    const QString& path, const QStringList& arguments) {
    const auto failed = [] { return std::unexpected(DictationError::engine(QStringLiteral("external.launch"))); };
    std::shared_ptr<ExternalEngineConnection> connection(new ExternalEngineConnection);
    if (!connection->makeWakeDescriptor()) {
        return failed();
    }
    // O_CLOEXEC keeps the pipe ends out of programs started elsewhere in the app. It also keeps
    // input[1] out of the engine itself, which would otherwise hold its own input open and never
    // see its end. The dup2 copies made for the child do not carry the flag.
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    if (::pipe2(input, O_CLOEXEC) != 0) {
        return failed();
    }
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        return failed();
    }
    // Kept in the object at once, so every return below closes them.
    connection->writeFd_ = input[1];
    connection->readFd_ = output[0];

    const QByteArray program = QFile::encodeName(path);
    std::vector<QByteArray> storage{program};
    for (const QString& argument : arguments) {
        storage.push_back(argument.toUtf8());
    }
    // The pointers lead into storage, so they are taken once it is complete, and it must live
    // until the spawn returns. A path with the arguments "-m" and "x" gives four entries: path,
    // "-m", "x" and the closing null.
    std::vector<char*> argv;
    for (QByteArray& item : storage) {
        argv.push_back(item.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The queue's thread blocks SIGPIPE; the engine starts as a fresh program would.
    sigset_t empty;
    sigemptyset(&empty);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigmask(&attributes, &empty);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.constData(), &actions, &attributes, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    ::close(input[0]);
    ::close(output[1]);
    // posix_spawn returns the error number itself. The child's pipe ends are closed in this
    // process on either outcome; an output[1] kept open here would stop the reader from ever
    // seeing the end of the output.
    if (spawned != 0) {
        return failed();
    }
    connection->pid_ = pid;
    connection->pidFd_ = openPidFd(pid);
    if (connection->pidFd_ < 0) {
        // Without a handle the program's end could be neither seen nor reaped.
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        return failed();
    }
    // Writes never block the queue for good: a full pipe is waited on with the stop signal.
    ::fcntl(connection->writeFd_, F_SETFL, ::fcntl(connection->writeFd_, F_GETFL) | O_NONBLOCK);
    return connection;
}

std::expected<std::shared_ptr<ExternalEngineConnection>, DictationError> ExternalEngineConnection::connect(
    const QString& path) {
    std::shared_ptr<ExternalEngineConnection> connection(new ExternalEngineConnection);
    connection->isSocket_ = true;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || !connection->makeWakeDescriptor()) {
        if (fd >= 0) {
            ::close(fd);
        }
        return std::unexpected(DictationError::engine(QStringLiteral("external.socket")));
    }
    // From here the destructor closes the socket on each failing return. Both fields hold one
    // descriptor, which the destructor must close only once.
    connection->readFd_ = fd;
    connection->writeFd_ = fd;
    const QByteArray bytes = path.toUtf8();
    if (static_cast<std::size_t>(bytes.size()) > maxSocketPathBytes) {
        return std::unexpected(DictationError::engine(QStringLiteral("external.socketPath")));
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // The length counts the family field, the path and its terminating zero, which the zeroed
    // address supplies. With sun_path at offset 2, a 20-byte path gives 23.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + bytes.size() + 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        return std::unexpected(DictationError::engine(QStringLiteral("external.connect")));
    }
    return connection;
}

ExternalEngineConnection::~ExternalEngineConnection() {
    if (writeFd_ != readFd_) {
        closeIfOpen(writeFd_);
    }
    closeIfOpen(readFd_);
    closeIfOpen(pidFd_);
    closeIfOpen(wakeFd_);
}

void ExternalEngineConnection::startReading(Handlers handlers) {
    // The thread's own shared pointer keeps the object alive, so the detached thread may be its
    // last holder and run the destructor.
    std::thread(readLoop, shared_from_this(), std::move(handlers)).detach();
}

void ExternalEngineConnection::readLoop(std::shared_ptr<ExternalEngineConnection> connection, Handlers handlers) {
    ::pthread_setname_np(::pthread_self(), "dictation-read");
    auto& c = *connection;
    // A socket has only reading to finish. A program has both, and its output may end before the
    // process does, so the loop goes on until each is false.
    bool reading = true;
    bool watching = c.pidFd_ >= 0;
    bool reported = false;
    // May run twice for a program, at the end of its output and again at its exit; reported lets
    // only the first reach the handler.
    const auto reportClosed = [&] {
        reading = false;
        if (!reported && !c.stopped_.load()) {
            reported = true;
            handlers.closed();
        }
    };
    std::vector<char> buffer(65536);
    // False at the end of the output.
    const auto readOnce = [&] {
        const ssize_t n = ::read(c.readFd_, buffer.data(), buffer.size());
        if (n > 0) {
            if (!c.stopped_.load()) {
                handlers.received(QByteArrayView(buffer.data(), n));
            }
            return true;
        }
        // An interrupted or empty read is not the end; zero bytes or another error is.
        return n < 0 && (errno == EINTR || errno == EAGAIN);
    };
    while (reading || watching) {
        if (c.stopped_.load()) {
            reading = false;  // stays only to reap the program
            if (!watching) {
                break;
            }
        }
        pollfd fds[3];
        nfds_t count = 0;
        int readIndex = -1;
        int processIndex = -1;
        if (reading) {
            readIndex = static_cast<int>(count);
            fds[count++] = {c.readFd_, POLLIN, 0};
        }
        if (watching) {
            processIndex = static_cast<int>(count);
            fds[count++] = {c.pidFd_, POLLIN, 0};
        }
        // Left out once stopped: the eventfd stays readable, so poll would return at once and the
        // loop would spin until the program exits.
        if (!c.stopped_.load()) {
            fds[count++] = {c.wakeFd_, POLLIN, 0};
        }
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        // Any event counts, not just POLLIN, because a closed pipe may show only as a hang-up; the
        // read then returns zero.
        if (readIndex >= 0 && fds[readIndex].revents != 0 && !readOnce()) {
            reportClosed();
        }
        if (processIndex >= 0 && fds[processIndex].revents != 0) {
            siginfo_t info{};
            ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(c.pidFd_), &info, WEXITED | WNOHANG);
            watching = false;
            // What the program wrote before it ended is handled before its end.
            while (reading) {
                pollfd ready{c.readFd_, POLLIN, 0};
                // The zero timeout takes only what is already there. A process started by the
                // engine may still hold the pipe open, and waiting for its end could last
                // indefinitely.
                if (::poll(&ready, 1, 0) <= 0 || ready.revents == 0 || !readOnce()) {
                    break;
                }
            }
            reportClosed();
        }
    }
}

bool ExternalEngineConnection::write(QByteArrayView bytes) {
    // Held for the whole line, waits included, so stop cannot close the descriptor in the middle
    // of a write.
    std::lock_guard lock(writeMutex_);
    const char* data = bytes.data();
    std::size_t left = static_cast<std::size_t>(bytes.size());
    while (left > 0) {
        if (stopped_.load() || writeFd_ < 0) {
            return true;
        }
        // The socket's descriptor is shared with the reader and stays blocking, so each send asks
        // for non-blocking behaviour itself; the pipe has O_NONBLOCK set in launch.
        const ssize_t n = isSocket_ ? ::send(writeFd_, data, left, MSG_NOSIGNAL | MSG_DONTWAIT)
                                    : ::write(writeFd_, data, left);
        if (n > 0) {
            // A call may take only part of the line: if 65536 of 100000 bytes go out, the next
            // round starts at the remaining 34464.
            data += n;
            left -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Waits for room or for stop. Either way the loop starts again, and the check at its
            // top tells which it was.
            pollfd fds[2] = {{writeFd_, POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
            ::poll(fds, 2, -1);
            continue;
        }
        if (n < 0 && errno == EPIPE && !isSocket_) {
            takePendingBrokenPipe();
        }
        return false;
    }
    return true;
}

void ExternalEngineConnection::stop() {
    bool expected = false;
    // Only the first caller gets past this, so later calls neither signal the program nor touch
    // the descriptors.
    if (!stopped_.compare_exchange_strong(expected, true)) {
        return;
    }
    // This has to follow the flag and come before the lock below: a writer waiting on a full pipe
    // holds writeMutex_, and it lets go only when woken to find stopped_ set.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t woken = ::write(wakeFd_, &one, sizeof one);
    // The signal comes first, so a program that ends at the end of its input still sees it.
    if (pidFd_ >= 0) {
        signalPidFd(pidFd_, SIGTERM);
    }
    if (isSocket_) {
        ::shutdown(readFd_, SHUT_RDWR);
    } else {
        // The engine sees the end of its input; the pipe's descriptor is ours alone once a
        // write in progress has seen the stop.
        std::lock_guard lock(writeMutex_);
        closeIfOpen(writeFd_);
    }
}

}  // namespace orbly
