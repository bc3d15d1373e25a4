#include "app/palette/shortcut_runner.h"

#include "kit/foundation/app_paths.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/shortcuts_catalog.h"

#include <QDir>
#include <QFile>
#include <QPointer>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orbly {

namespace {

AppShortcutRunner::ToolResult launchFailure(const QString& message) {
    return {-1, {}, message};
}

QString noSuchShortcut(const QString& name) {
    return QStringLiteral("No shortcut named \"%1\".").arg(name);
}

// An executable regular file, links followed.
bool isRunnable(const QByteArray& path) {
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.constData(), X_OK) == 0;
}

AppShortcutRunner::ToolResult list(const QString& folder) {
    AppShortcutRunner::ToolResult result;
    const QByteArray encoded = QFile::encodeName(folder);
    DIR* dir = ::opendir(encoded.constData());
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

// Reads both pipes to their ends at once, so the program never blocks on a full one.
void drain(int outFd, int errFd, QByteArray& out, QByteArray& err) {
    std::array<pollfd, 2> fds{pollfd{outFd, POLLIN, 0}, pollfd{errFd, POLLIN, 0}};
    std::array<QByteArray*, 2> sinks{&out, &err};
    int open = 2;
    char buffer[8192];
    while (open > 0) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            const ssize_t count = ::read(fds[i].fd, buffer, sizeof buffer);
            if (count > 0) {
                sinks[i]->append(buffer, count);
            } else if (count == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

AppShortcutRunner::ToolResult run(const QString& folder, const QString& name) {
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(QChar(0))) {
        return launchFailure(noSuchShortcut(name));
    }
    const QByteArray path = QFile::encodeName(folder) + '/' + QFile::encodeName(name);
    struct stat info {};
    if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return launchFailure(noSuchShortcut(name));
    }
    int outPipe[2];
    int errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) {
        return launchFailure(QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return launchFailure(QString::fromLocal8Bit(std::strerror(error)));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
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
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char* argv[] = {const_cast<char*>(path.constData()), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, path.constData(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (spawned != 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        return launchFailure(QString::fromLocal8Bit(std::strerror(spawned)));
    }
    QByteArray out;
    QByteArray err;
    drain(outPipe[0], errPipe[0], out, err);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    AppShortcutRunner::ToolResult result;
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.output = QString::fromUtf8(out);
    result.error = QString::fromUtf8(err);
    return result;
}

}  // namespace

AppShortcutRunner::AppShortcutRunner(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {
    if (!env_.execute) {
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
    if (!home.isEmpty() && home != u"/" && (folder == home || folder.startsWith(home + u'/'))) {
        return u'~' + folder.sliced(home.size());
    }
    return folder;
}

AppShortcutRunner::ToolResult AppShortcutRunner::execute(const QString& folder, const QStringList& arguments) {
    if (arguments.value(0) == u"list") {
        return list(folder);
    }
    if (arguments.value(0) == u"run" && arguments.size() == 2) {
        return orbly::run(folder, arguments[1]);
    }
    return launchFailure(QStringLiteral("Unknown request."));
}

double AppShortcutRunner::uptime() const {
    return env_.clock ? env_.clock->uptime() : SystemClock::shared()->uptime();
}

void AppShortcutRunner::refresh(bool force) {
    const double now = uptime();
    if (!force && lastRefresh_ && now - *lastRefresh_ < refreshInterval) {
        return;
    }
    if (isLoading_) {
        return;
    }
    lastRefresh_ = now;
    isLoading_ = true;
    Q_EMIT loadingChanged();
    QPointer<QObject> self(this);
    std::thread([self, execute = env_.execute] {
        const ToolResult result = execute({QStringLiteral("list")});
        QStringList names;
        if (result.exitStatus == 0) {
            names = ShortcutsCatalog::parseList(result.output);
        }
        postToMainThread(self, [self, names = std::move(names)] {
            auto* runner = static_cast<AppShortcutRunner*>(self.data());
            const bool changed = runner->available_ != names;
            runner->available_ = names;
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
    if (current != status_.end() && current->second.state == Status::State::running) {
        return;
    }
    setStatus(name, Status{Status::State::running, {}});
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
    if (!env_.scheduler) {
        return;
    }
    QPointer<AppShortcutRunner> self(this);
    env_.scheduler(succeededSeconds, [self, name] {
        if (!self) {
            return;
        }
        const std::optional<Status> now = self->status(name);
        if (now && now->state == Status::State::succeeded) {
            self->setStatus(name, std::nullopt);
        }
    });
}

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
    return ShortcutsCatalog::favorites(env_.settings->stringValue(favoritesKey));
}

}  // namespace orbly
