#include "app/activities/custom_activity_hub.h"

#include "app/activities/activity_socket_listener.h"
#include "kit/activities/custom_activity_channel.h"
#include "kit/agents/secret_masker.h"
#include "kit/foundation/atomic_file.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <signal.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace orbly {

namespace {

std::optional<QString> masked(const std::optional<QString>& text) {
    if (!text) {
        return std::nullopt;
    }
    return QString::fromStdString(SecretMasker::mask(text->toStdString()));
}

}  // namespace

// The watch on one owner process: its pidfd turns readable when the process exits.
struct CustomActivityHub::ExitSource {
    int fd = -1;
    std::unique_ptr<QSocketNotifier> notifier;

    explicit ExitSource(int fd) : fd(fd), notifier(std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read)) {}
    ~ExitSource() {
        notifier.reset();
        ::close(fd);
    }
    ExitSource(const ExitSource&) = delete;
    ExitSource& operator=(const ExitSource&) = delete;
};

CustomActivityHub::CustomActivityHub(std::shared_ptr<const Clock> clock, PathEnvironment paths, QObject* parent)
    : QObject(parent), clock_(clock ? std::move(clock) : SystemClock::shared()), paths_(std::move(paths)) {
    expiryTimer_.setSingleShot(true);
    // An expiry may be half an hour away; a coarse timer's 5 % would overshoot the
    // 30-second tolerance.
    expiryTimer_.setTimerType(Qt::PreciseTimer);
    connect(&expiryTimer_, &QTimer::timeout, this, &CustomActivityHub::sweepExpired);
}

CustomActivityHub::~CustomActivityHub() = default;

double CustomActivityHub::now() const {
    return secondsSinceReferenceDate(clock_->now());
}

void CustomActivityHub::start() {
    if (running_) {
        return;
    }
    const auto path = CustomActivityChannel::socketPath(paths_);
    if (!path) {
        return;
    }
    if (auto made = ensurePrivateDirectory(path->parent_path()); !made) {
        lastError_ = QString::fromStdString(made.error().error.description());
        return;
    }
    auto listener = std::make_unique<ActivitySocketListener>(path->string(), clock_);
    QPointer<CustomActivityHub> self(this);
    listener->setHandler([self](const CustomActivityCommand& command, const ActivitySocketListener::Reply& reply) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, command, reply] {
                if (!self) {
                    reply(QStringLiteral("error: Orbly is shutting down"));
                    return;
                }
                reply(self->handle(command));
            },
            Qt::QueuedConnection);
    });
    if (auto opened = listener->open(); !opened) {
        lastError_ = opened.error().description();
        return;
    }
    listener_ = std::move(listener);
    running_ = true;
    lastError_.reset();
    installTool(paths_);
}

void CustomActivityHub::stop() {
    if (!running_) {
        return;
    }
    running_ = false;
    listener_->close();
    listener_.reset();
    exitSources_.clear();
    expiryTimer_.stop();
    store_ = CustomActivityStore(staleAfter);
    publishCurrent();
}

QString CustomActivityHub::handle(const CustomActivityCommand& command) {
    if (!running_) {
        return QStringLiteral("error: scripts & builds is off in Orbly");
    }
    CustomActivityCommand applied = command;
    // An owner that is already gone is no owner; one of another user (EPERM) still is.
    if (applied.pid && ::kill(*applied.pid, 0) != 0 && errno == ESRCH) {
        applied.pid.reset();
    }
    // The notch cannot be kept out of screen captures here: a secret typed on a command
    // line must not show in the ears.
    applied.title = masked(applied.title);
    applied.message = masked(applied.message);

    const auto effect = store_.apply(applied, now());
    QString reply = QStringLiteral("ok");
    switch (effect.kind) {
    case CustomActivityStore::Effect::Kind::changed: break;
    case CustomActivityStore::Effect::Kind::unknownID:
        reply = QStringLiteral("error: no activity with id '") + command.id + QLatin1Char('\'');
        break;
    case CustomActivityStore::Effect::Kind::full:
        reply = QStringLiteral("error: too many activities (end some first)");
        break;
    case CustomActivityStore::Effect::Kind::ended:
        if (effect.activity) {
            onEnded(*effect.activity);
        }
        break;
    }
    watchOwners();
    publishCurrent();
    return reply;
}

void CustomActivityHub::publishCurrent() {
    const std::optional<CustomActivity> current = running_ ? store_.current() : std::nullopt;
    if (!published_ || current != lastCurrent_) {
        published_ = true;
        lastCurrent_ = current;
        onCurrent(current);
    }
    scheduleExpiry();
}

void CustomActivityHub::watchOwners() {
    const std::set<std::int32_t> owners = store_.ownerPIDs();
    std::erase_if(exitSources_, [&owners](const auto& entry) { return !owners.contains(entry.first); });
    for (const std::int32_t pid : owners) {
        if (exitSources_.contains(pid)) {
            continue;
        }
        // glibc 2.36 declares pidfd_open without C linkage for C++.
        const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (fd < 0) {
            if (errno == ESRCH) {
                // Gone between the request and now: it has exited.
                QMetaObject::invokeMethod(this, [this, pid] { ownerExited(pid); }, Qt::QueuedConnection);
            }
            // Otherwise it stays unwatched; the expiry check removes it once it has gone.
            continue;
        }
        auto source = std::make_unique<ExitSource>(fd);
        QSocketNotifier* notifier = source->notifier.get();
        connect(notifier, &QSocketNotifier::activated, this, [this, notifier, pid] {
            notifier->setEnabled(false);
            // The notifier goes with its watch: not from inside its own signal.
            QMetaObject::invokeMethod(this, [this, pid] { ownerExited(pid); }, Qt::QueuedConnection);
        });
        exitSources_.emplace(pid, std::move(source));
    }
}

void CustomActivityHub::ownerExited(std::int32_t pid) {
    exitSources_.erase(pid);
    if (store_.removeOwned(pid)) {
        publishCurrent();
    }
}

void CustomActivityHub::scheduleExpiry() {
    expiryTimer_.stop();
    const auto next = store_.nextExpiry();
    if (!next) {
        return;
    }
    // Held to one stale time and a margin: a wall clock set back cannot push the check
    // further out, and the interval always fits the timer.
    const double delay = std::clamp(*next - now() + expiryMargin, shortestExpiryDelay, staleAfter + expiryMargin);
    expiryTimer_.start(static_cast<int>(std::ceil(delay * 1000.0)));
}

void CustomActivityHub::sweepExpired() {
    store_.expire(now(), &CustomActivityHub::isProcessAlive);
    watchOwners();
    publishCurrent();
}

bool CustomActivityHub::isProcessAlive(std::int32_t pid) {
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

std::set<std::int32_t> CustomActivityHub::watchedOwners() const {
    std::set<std::int32_t> pids;
    for (const auto& [pid, source] : exitSources_) {
        pids.insert(pid);
    }
    return pids;
}

std::optional<std::filesystem::path> CustomActivityHub::installTool(const PathEnvironment& paths) {
    const auto tool = CustomActivityChannel::toolPath(paths);
    if (!tool) {
        return std::nullopt;
    }
    const std::string wanted = CustomActivityChannel::script().toStdString();
    // What an earlier install cut short left beside the tool.
    removeStaleTemporaries(*tool);
    // One byte more than the script is enough to tell a longer file apart.
    if (const auto existing = readFile(*tool, wanted.size() + 1); existing && *existing == wanted) {
        return tool;
    }
    if (!ensureDirectory(tool->parent_path()) ||
        !writeFileAtomically(*tool, wanted, CustomActivityChannel::toolFileMode) ||
        ::chmod(tool->c_str(), CustomActivityChannel::toolFileMode) != 0) {
        return std::nullopt;
    }
    return tool;
}

std::optional<QString> CustomActivityHub::shellSetup(bool includeHook, const PathEnvironment& paths) {
    const auto tool = installTool(paths);
    if (!tool) {
        return std::nullopt;
    }
    QString text = QStringLiteral("export PATH=") +
                   CustomActivityChannel::shellQuote(QString::fromStdString(tool->parent_path().string())) +
                   QStringLiteral(":\"$PATH\"\n");
    if (includeHook) {
        text += QLatin1Char('\n') +
                CustomActivityChannel::zshHook(QString::fromStdString(tool->string()), hookThresholdSeconds) +
                QLatin1Char('\n');
    }
    return text;
}

}  // namespace orbly
