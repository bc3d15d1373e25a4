/*
 * Lists the executable files of one folder and runs them by name as child processes, keeping a
 * status for each name. `refresh` and `run` each start a detached thread that calls the
 * environment's `execute`, by default the static one here, which leads to `list` or `run` in the
 * unnamed namespace. The worker gets copies and leaves the runner's members alone; results come
 * back through `postToMainThread`, and only there are the names and statuses updated. A run ends
 * when the program itself exits, even if something it started still holds its pipes.
 */
#include "app/palette/shortcut_runner.h"

#include "kit/foundation/app_paths.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/shortcuts_catalog.h"

#include <QDir>
#include <QFile>
#include <QPointer>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to `posix_spawn`, so a shortcut gets the app's own environment.
extern char** environ;

namespace orbly {

namespace {

// The status −1 marks a program that never started; a real run gives 0 to 255, or 128 plus a
// signal number.
AppShortcutRunner::ToolResult launchFailure(const QString& message) {
    return {-1, {}, message};
}

QString noSuchShortcut(const QString& name) {
    return QStringLiteral("No shortcut named \"%1\".").arg(name);
}

// An executable regular file, links followed.
bool isRunnable(const QByteArray& path) {
    // The file type is tested as well because `access` with X_OK also succeeds for a directory
    // that may be entered.
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.constData(), X_OK) == 0;
}

AppShortcutRunner::ToolResult list(const QString& folder) {
    AppShortcutRunner::ToolResult result;
    const QByteArray encoded = QFile::encodeName(folder);
    DIR* dir = ::opendir(encoded.constData());
    // A folder that cannot be opened gives the untouched result, with no message, and so no names.
    if (!dir) {
        return result;
    }
    QStringList names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // A name with a line break cannot come back through a listing of one name a line.
        if (name.startsWith('.') || name.contains('\n') || name.contains('\r')) {
            continue;
        }
        if (isRunnable(encoded + '/' + name)) {
            names.append(QFile::decodeName(name));
        }
    }
    ::closedir(dir);
    result.output = names.join(u'\n');
    return result;
}

// What a run keeps of its program's output: a program may print without end, so standard
// output (which nothing reads) keeps only its first bytes and standard error (whose first
// line names a failure) its last ones.
constexpr qsizetype kOutputKept = 64 * 1024;
constexpr qsizetype kErrorKept = 64 * 1024;

// Stream 0 is standard output and any other is standard error, matching the order of the
// descriptors in `collect`.
struct Capture {
    QByteArray out;
    QByteArray err;
    bool errCut = false;

    void take(std::size_t stream, const char* data, qsizetype count) {
        if (stream == 0) {
            // Only the room left is filled: with 65,530 bytes kept and 100 arriving, 6 are added.
            // Once full, nothing is, but the pipe is still read, so the program does not block.
            out.append(data, std::min(count, std::max<qsizetype>(0, kOutputKept - out.size())));
            return;
        }
        err.append(data, count);
        // Cut only beyond twice the limit, so that the costly removal from the front does not come
        // with each read. At 139,192 bytes, 73,656 are dropped and 65,536 stay.
        if (err.size() > 2 * kErrorKept) {
            err.remove(0, err.size() - kErrorKept);
            errCut = true;
        }
    }
    // The tail from its first whole line on, once its head was dropped.
    QByteArray errorTail() const {
        QByteArray tail = err.size() > kErrorKept ? err.right(kErrorKept) : err;
        // The flag is needed because a cut leaves exactly the limit, which the size alone would
        // not show as cut. The first line may then be a fragment and is dropped; with no line
        // break at all, nothing is left.
        if (errCut || err.size() > kErrorKept) {
            const qsizetype lineEnd = tail.indexOf('\n');
            tail = lineEnd < 0 ? QByteArray() : tail.mid(lineEnd + 1);
        }
        return tail;
    }
};

// One read from a pipe into the capture (or nowhere); false once the pipe is at its end.
bool readOnce(int fd, std::size_t stream, Capture* capture) {
    char buffer[8192];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0) {
            if (capture) {
                capture->take(stream, buffer, count);
            }
            return true;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // The end, or EAGAIN on a pipe that holds nothing now.
        return count < 0 && errno == EAGAIN;
    }
}

// Reads the pipes until the program itself has exited, not until their end: a program it
// started in the background (an editor, `sleep 120 &`) holds them open for its own life.
// Returns the wait status; what the program wrote before exiting is read too.
int collect(pid_t pid, std::array<int, 2>& fds, Capture& capture) {
    // This descriptor becomes readable when the process exits, so one `poll` can wait for output
    // and exit together. If it is −1, `poll` skips it, as it does the pipes set to −1 below.
    const int exitFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    int status = 0;
    bool exited = false;
    while (!exited) {
        std::array<pollfd, 3> polled{pollfd{fds[0], POLLIN, 0}, pollfd{fds[1], POLLIN, 0}, pollfd{exitFd, POLLIN, 0}};
        // Without a process descriptor (an older kernel) the exit is looked for every 0.1 s.
        if (::poll(polled.data(), polled.size(), exitFd >= 0 ? -1 : 100) < 0 && errno != EINTR) {
            break;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // Tests for any event, not just POLLIN: a pipe whose writers are gone may report only
            // POLLHUP, and the read is what finds its end. After a reported event, a single read
            // does not block.
            if (fds[i] >= 0 && polled[i].revents != 0 && !readOnce(fds[i], i, &capture)) {
                ::close(fds[i]);
                fds[i] = -1;
            }
        }
        // Without the descriptor, `waitpid` both notices the exit and collects the status. With
        // it, the status is still to be collected below.
        exited = exitFd >= 0 ? polled[2].revents != 0 : ::waitpid(pid, &status, WNOHANG) == pid;
    }
    if (exitFd >= 0) {
        ::close(exitFd);
        // Collects the child, which would otherwise remain as a zombie, and tries again if a
        // signal interrupts the wait.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // What is in the pipes now; whatever comes later is the background program's.
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if (fds[i] < 0) {
            continue;
        }
        ::fcntl(fds[i], F_SETFL, ::fcntl(fds[i], F_GETFL) | O_NONBLOCK);
        char buffer[8192];
        ssize_t count = 0;
        // Non-blocking by now: with a background program still holding the pipe, a blocking read
        // would wait for it. An empty pipe ends the loop with EAGAIN.
        while ((count = ::read(fds[i], buffer, sizeof buffer)) > 0 || (count < 0 && errno == EINTR)) {
            if (count > 0) {
                capture.take(i, buffer, count);
            }
        }
        // Zero means that no writer is left. After EAGAIN the descriptor stays open in `fds`, for
        // the caller to pass to `discardUntilEnd`.
        if (count == 0) {
            ::close(fds[i]);
            fds[i] = -1;
        }
    }
    return status;
}

// Reads what a program left running writes to the pipes, keeping nothing, until they end:
// it never blocks on a full pipe nor dies of a broken one.
void discardUntilEnd(std::array<int, 2> fds) {
    if (fds[0] < 0 && fds[1] < 0) {
        return;
    }
    // The thread has its own copy of the descriptors and closes them, so the caller must not use
    // them afterwards. It may last as long as the background program does.
    std::thread([fds]() mutable {
        while (fds[0] >= 0 || fds[1] >= 0) {
            std::array<pollfd, 2> polled{pollfd{fds[0], POLLIN, 0}, pollfd{fds[1], POLLIN, 0}};
            if (::poll(polled.data(), polled.size(), -1) < 0 && errno != EINTR) {
                break;
            }
            for (std::size_t i = 0; i < fds.size(); ++i) {
                if (fds[i] >= 0 && polled[i].revents != 0 && !readOnce(fds[i], i, nullptr)) {
                    ::close(fds[i]);
                    fds[i] = -1;
                }
            }
        }
        // Finds something to close only after a failed `poll`; the normal end leaves both at −1.
        for (const int fd : fds) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }).detach();
}

AppShortcutRunner::ToolResult run(const QString& folder, const QString& name) {
    // The name must be a single entry of the folder: a slash or ".." would lead elsewhere, and a
    // null character would cut the C path short.
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(QChar(0))) {
        return launchFailure(noSuchShortcut(name));
    }
    const QByteArray path = QFile::encodeName(folder) + '/' + QFile::encodeName(name);
    struct stat info {};
    // Only existence and type are checked here; a file without execute permission is left for
    // `posix_spawn` to refuse.
    if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return launchFailure(noSuchShortcut(name));
    }
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec, because several shortcuts can start at once on different threads: a child
    // that inherited another's write end would hold that pipe open. The copies made by `dup2` lose
    // the flag and so remain open in the program.
    if (::pipe2(outPipe, O_CLOEXEC) != 0) {
        return launchFailure(QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        // Kept before the closes, which may change `errno`.
        const int error = errno;
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return launchFailure(QString::fromLocal8Bit(std::strerror(error)));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A program that reads its input meets the end at once instead of sharing the app's.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The program starts with no signal blocked and SIGPIPE as the default, whatever the
    // app's threads have.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // The mask and the default set take effect only with these flags.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char* argv[] = {const_cast<char*>(path.constData()), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, path.constData(), &actions, &attributes, argv, environ);
    // The write ends are closed next, whether or not the start succeeded: while the app held them,
    // the pipes would never reach their end.
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // `posix_spawn` returns the error number itself, so the message is made from that and not from
    // `errno`.
    if (spawned != 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        return launchFailure(QString::fromLocal8Bit(std::strerror(spawned)));
    }
    Capture capture;
    std::array<int, 2> fds{outPipe[0], errPipe[0]};
    // `collect` sets each pipe that has ended to −1; whatever is still open goes to the discarding
    // thread.
    const int status = collect(pid, fds, capture);
    discardUntilEnd(fds);
    AppShortcutRunner::ToolResult result;
    // A program ended by a signal gets 128 plus its number, as in a shell: SIGKILL, 9, gives 137.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.output = QString::fromUtf8(capture.out);
    result.error = QString::fromUtf8(capture.errorTail());
    return result;
}

}  // namespace

AppShortcutRunner::AppShortcutRunner(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {
    if (!env_.execute) {
        // Captures the folder by value and not the runner, since it is called on a worker thread
        // that may outlast the runner.
        env_.execute = [folder = env_.folder](const QStringList& arguments) { return execute(folder, arguments); };
    }
}

AppShortcutRunner::~AppShortcutRunner() = default;

QString AppShortcutRunner::defaultFolder() {
    const std::optional<std::filesystem::path> folder = appFolder();
    if (!folder) {
        return {};
    }
    return QString::fromStdString((*folder / "Shortcuts").string());
}

QString AppShortcutRunner::displayFolder(const QString& folder) {
    const QString home = QDir::homePath();
    // The slash after the home folder keeps a longer sibling name out: with home /home/a,
    // /home/a/x becomes ~/x while /home/ab stays whole. A home of "/" is not shortened.
    if (!home.isEmpty() && home != u"/" && (folder == home || folder.startsWith(home + u'/'))) {
        return u'~' + folder.sliced(home.size());
    }
    return folder;
}

AppShortcutRunner::ToolResult AppShortcutRunner::execute(const QString& folder, const QStringList& arguments) {
    // `value(0)` gives an empty string for an empty list, so a request with no arguments ends at
    // the last line.
    if (arguments.value(0) == u"list") {
        return list(folder);
    }
    if (arguments.value(0) == u"run" && arguments.size() == 2) {
        // Qualified, because a plain `run` here would name the member function.
        return orbly::run(folder, arguments[1]);
    }
    return launchFailure(QStringLiteral("Unknown request."));
}

double AppShortcutRunner::uptime() const {
    return env_.clock ? env_.clock->uptime() : SystemClock::shared()->uptime();
}

void AppShortcutRunner::refresh(bool force) {
    const double now = uptime();
    // The interval counts from the start of the last listing, not its end. `force` skips this test
    // but not the next, so two listings never overlap.
    if (!force && lastRefresh_ && now - *lastRefresh_ < refreshInterval) {
        return;
    }
    if (isLoading_) {
        return;
    }
    // Both are set before the signal, so a slot sees the loading state and a refresh called from
    // it returns.
    lastRefresh_ = now;
    isLoading_ = true;
    Q_EMIT loadingChanged();
    QPointer<QObject> self(this);
    std::thread([self, execute = env_.execute] {
        const ToolResult result = execute({QStringLiteral("list")});
        QStringList names;
        // A failed listing leaves the names empty, and they replace the earlier ones just as a
        // good result would.
        if (result.exitStatus == 0) {
            names = ShortcutsCatalog::parseList(result.output);
        }
        postToMainThread(self, [self, names = std::move(names)] {
            // Used without a null check, so this relies on `postToMainThread` making the call only
            // while the object exists.
            auto* runner = static_cast<AppShortcutRunner*>(self.data());
            const bool changed = runner->available_ != names;
            runner->available_ = names;
            // Cleared before either signal, so a slot on `availableChanged` already finds the
            // listing finished.
            runner->isLoading_ = false;
            if (changed) {
                Q_EMIT runner->availableChanged();
            }
            Q_EMIT runner->loadingChanged();
        });
    }).detach();
}

void AppShortcutRunner::run(const QString& name) {
    const auto current = status_.find(name);
    // Only the same name is held back while it runs; other shortcuts may run beside it, each on
    // its own thread.
    if (current != status_.end() && current->second.state == Status::State::running) {
        return;
    }
    setStatus(name, Status{Status::State::running, {}});
    // A new try withdraws the failure of this shortcut only; one left by another name stays.
    if (lastFailure_ && lastFailure_->name == name) {
        lastFailure_.reset();
        Q_EMIT lastFailureChanged();
    }
    QPointer<QObject> self(this);
    std::thread([self, name, execute = env_.execute] {
        ToolResult result = execute({QStringLiteral("run"), name});
        postToMainThread(self, [self, name, result = std::move(result)] {
            static_cast<AppShortcutRunner*>(self.data())->finished(name, result);
        });
    }).detach();
}

void AppShortcutRunner::finished(const QString& name, const ToolResult& result) {
    // A failed status has no timer: it stays until the shortcut is run again.
    if (result.exitStatus != 0) {
        const QString message = ShortcutsCatalog::failureMessage(result.error, result.exitStatus);
        setStatus(name, Status{Status::State::failed, message});
        lastFailure_ = Failure{name, message};
        Q_EMIT lastFailureChanged();
        return;
    }
    setStatus(name, Status{Status::State::succeeded, {}});
    if (env_.succeeded) {
        env_.succeeded();
    }
    // Without a scheduler the succeeded status also stays until the next run.
    if (!env_.scheduler) {
        return;
    }
    QPointer<AppShortcutRunner> self(this);
    env_.scheduler(succeededSeconds, [self, name] {
        if (!self) {
            return;
        }
        // Looked up again because the shortcut may have been started anew during the wait; a
        // running or failed status must not be erased.
        const std::optional<Status> now = self->status(name);
        if (now && now->state == Status::State::succeeded) {
            self->setStatus(name, std::nullopt);
        }
    });
}

// No value removes the entry, so a name missing from the map is one with nothing to show. The
// signal goes out on each call, even if the status is the same.
void AppShortcutRunner::setStatus(const QString& name, std::optional<Status> status) {
    if (status) {
        status_[name] = std::move(*status);
    } else {
        status_.erase(name);
    }
    Q_EMIT statusChanged();
}

std::optional<AppShortcutRunner::Status> AppShortcutRunner::status(const QString& name) const {
    const auto it = status_.find(name);
    if (it == status_.end()) {
        return std::nullopt;
    }
    return it->second;
}

// Names without a status are absent from the map; the message has text only after a failure.
QVariantMap AppShortcutRunner::statusMap() const {
    QVariantMap map;
    for (const auto& [name, status] : status_) {
        QString state;
        switch (status.state) {
        case Status::State::running:
            state = QStringLiteral("running");
            break;
        case Status::State::succeeded:
            state = QStringLiteral("succeeded");
            break;
        case Status::State::failed:
            state = QStringLiteral("failed");
            break;
        }
        map.insert(name, QVariantMap{{QStringLiteral("state"), state}, {QStringLiteral("message"), status.message}});
    }
    return map;
}

QStringList AppShortcutRunner::favorites() const {
    if (!env_.settings) {
        return {};
    }
    // Read from the store on each call, so a changed pin needs no update here.
    return ShortcutsCatalog::favorites(env_.settings->stringValue(favoritesKey));
}

}  // namespace orbly
