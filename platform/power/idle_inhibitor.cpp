/*
 * Keeps the session from going idle by asking the desktop's screen saver service first and logind
 * second. Each success is stored under an id of this class, with either a cookie or a file
 * descriptor behind it, and release uses the stored record to undo it the matching way. The calls
 * block up to the given time-out. The fake keeps the same contract in plain lists that tests can
 * read.
 */
#include "platform/power/idle_inhibitor.h"

#include "kit/foundation/log_categories.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace orbly::platform {

namespace {

const QString kScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");

QString errorText(const QDBusMessage& reply) {
    return reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
}

}  // namespace

// Counts the call and records the reason before it checks for failure, so a test can see refused
// attempts too.
std::expected<std::uint32_t, IdleInhibitError> FakeIdleInhibitor::inhibit(const QString& reason) {
    ++inhibitCalls;
    lastReason = reason;
    if (failing) {
        return std::unexpected(IdleInhibitError{-1, QStringLiteral("refused by the test")});
    }
    held.push_back(next_);
    return next_++;
}

void FakeIdleInhibitor::release(std::uint32_t id) {
    const auto it = std::find(held.begin(), held.end(), id);
    if (it == held.end()) {
        // An id that is unknown or already released is ignored and does not appear in released.
        return;
    }
    held.erase(it);
    released.push_back(id);
}

DBusIdleInhibitor::DBusIdleInhibitor(QDBusConnection sessionBus, QDBusConnection systemBus, int timeoutMs)
    : session_(std::move(sessionBus)), system_(std::move(systemBus)), timeoutMs_(timeoutMs) {}

DBusIdleInhibitor::~DBusIdleInhibitor() {
    for (const Held& held : std::as_const(held_)) {
        // Screen saver holds carry -1 here; only logind holds have a descriptor to close.
        if (held.fd >= 0) {
            ::close(held.fd);
        }
    }
}

// Returns the service's cookie, or a text saying why there is none, which inhibit keeps for its
// log and error.
std::expected<std::uint32_t, QString> DBusIdleInhibitor::inhibitScreenSaver(const QString& reason) {
    if (!session_.isConnected()) {
        return std::unexpected(QStringLiteral("no session bus"));
    }
    // Asking an unowned name would start nothing useful and wait for the time-out.
    if (QDBusConnectionInterface* bus = session_.interface(); bus && !bus->isServiceRegistered(kScreenSaver)) {
        return std::unexpected(kScreenSaver + QStringLiteral(" is not on the session bus"));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kScreenSaver, kScreenSaverPath, kScreenSaver,
                                                       QStringLiteral("Inhibit"));
    call << QString::fromLatin1(applicationName) << reason;
    const QDBusMessage reply = session_.call(call, QDBus::Block, timeoutMs_);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return std::unexpected(errorText(reply));
    }
    const QList<QVariant> arguments = reply.arguments();
    // The type must be exactly an unsigned 32-bit value. toUInt alone would turn an unsuitable
    // answer into 0, which would then pass for a cookie.
    if (arguments.size() != 1 || arguments.front().metaType() != QMetaType::fromType<uint>()) {
        return std::unexpected(QStringLiteral("Inhibit answered no cookie"));
    }
    return arguments.front().toUInt();
}

// logind answers with a file descriptor, and the lock holds until every copy of it is closed. The
// caller owns the returned descriptor.
std::expected<int, QString> DBusIdleInhibitor::inhibitLogind(const QString& reason) {
    if (!system_.isConnected()) {
        return std::unexpected(QStringLiteral("no system bus"));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kLogind, kLogindPath, kLogindManager, QStringLiteral("Inhibit"));
    // The arguments are what to inhibit, who asks, why, and the mode; block holds idle off for as
    // long as the lock lives, where delay would only postpone.
    call << QStringLiteral("idle") << QString::fromLatin1(logindWho) << reason << QStringLiteral("block");
    const QDBusMessage reply = system_.call(call, QDBus::Block, timeoutMs_);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return std::unexpected(errorText(reply));
    }
    const QList<QVariant> arguments = reply.arguments();
    if (arguments.size() != 1 || !arguments.front().canConvert<QDBusUnixFileDescriptor>()) {
        return std::unexpected(QStringLiteral("Inhibit answered no descriptor"));
    }
    const auto descriptor = arguments.front().value<QDBusUnixFileDescriptor>();
    // The reply's copy closes with it; the lock lives as long as our own copy.
    const int fd = descriptor.isValid() ? ::fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 0) : -1;
    if (fd < 0) {
        return std::unexpected(QStringLiteral("Inhibit answered no usable descriptor"));
    }
    return fd;
}

// Picks the next free id. After 4294967295 the counter wraps to 0, which is skipped, and so are
// ids still held from before the wrap.
std::uint32_t DBusIdleInhibitor::store(Held held) {
    // 0 is never an id.
    while (next_ == 0 || held_.contains(next_)) {
        ++next_;
    }
    const std::uint32_t id = next_++;
    held_.insert(id, held);
    return id;
}

// Tries logind only when the screen saver gave no cookie, so a hold has one kind of lock behind
// it, never both.
std::expected<std::uint32_t, IdleInhibitError> DBusIdleInhibitor::inhibit(const QString& reason) {
    const auto cookie = inhibitScreenSaver(reason);
    if (cookie) {
        qCDebug(lcPlatform) << "idle inhibited by the screen saver, cookie" << *cookie;
        return store(Held{true, *cookie, -1});
    }
    const auto fd = inhibitLogind(reason);
    if (fd) {
        qCDebug(lcPlatform) << "idle inhibited by logind; the screen saver said:" << cookie.error();
        return store(Held{false, 0, *fd});
    }
    // Both reasons are reported, the screen saver's first, since either one could have given the
    // lock.
    const QString detail = cookie.error() + QStringLiteral("; ") + fd.error();
    qCDebug(lcPlatform) << "idle inhibition failed:" << detail;
    return std::unexpected(IdleInhibitError{-1, detail});
}

void DBusIdleInhibitor::release(std::uint32_t id) {
    const auto it = held_.constFind(id);
    if (it == held_.constEnd()) {
        return;
    }
    // Copied before the erase, which invalidates the iterator. The record goes first, so a second
    // release of the same id does nothing, even if the call below fails.
    const Held held = *it;
    held_.erase(it);
    // Closing our descriptor is the whole release for logind; no bus call is needed.
    if (!held.screenSaver) {
        ::close(held.fd);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kScreenSaver, kScreenSaverPath, kScreenSaver,
                                                       QStringLiteral("UnInhibit"));
    // The service knows its own cookie, not the id handed to our caller; the two numbers are
    // unrelated.
    call << held.cookie;
    // Waited for, so that a release at quit leaves before the process does.
    const QDBusMessage reply = session_.call(call, QDBus::Block, timeoutMs_);
    // A failure is only logged, because the id is already gone and the caller gets no result.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCDebug(lcPlatform) << "UnInhibit failed:" << errorText(reply);
    }
}

}  // namespace orbly::platform
