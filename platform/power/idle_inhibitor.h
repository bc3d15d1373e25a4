#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QString>

#include <cstdint>
#include <expected>
#include <vector>

namespace orbly::platform {

// Why the display could not be kept awake. D-Bus has no return code: `code` is -1 for
// every failure, and `detail` says what the bus answered.
struct IdleInhibitError {
    int code = -1;
    QString detail;
    QString description() const { return detail; }
    bool operator==(const IdleInhibitError&) const = default;
};

// Keeps the display from sleeping (and the screen saver from starting) while the user is
// idle: the sleep assertion of the Parts. Main thread only.
class IdleInhibitor {
public:
    virtual ~IdleInhibitor() = default;
    // Takes one inhibition on behalf of `reason`; its id (never 0) releases it.
    virtual std::expected<std::uint32_t, IdleInhibitError> inhibit(const QString& reason) = 0;
    // Releases an inhibition; an unknown id does nothing.
    virtual void release(std::uint32_t id) = 0;
};

// For tests: counts what is held and fails on demand.
class FakeIdleInhibitor final : public IdleInhibitor {
public:
    std::expected<std::uint32_t, IdleInhibitError> inhibit(const QString& reason) override;
    void release(std::uint32_t id) override;

    // The next inhibit calls fail while set.
    bool failing = false;
    int inhibitCalls = 0;
    std::vector<std::uint32_t> released;
    std::vector<std::uint32_t> held;
    QString lastReason;

private:
    std::uint32_t next_ = 1;
};

// org.freedesktop.ScreenSaver's Inhibit on the session bus (the desktop's settings daemon
// answers it; the bus drops the inhibition when the app dies), released by UnInhibit with
// its cookie. When that fails (no one owns the name, or it refuses), logind's "idle"
// inhibitor lock on the system bus, held as a descriptor and closed to release. The calls
// block for at most `timeoutMs` each.
class DBusIdleInhibitor final : public IdleInhibitor {
public:
    static constexpr const char* applicationName = "app.corvana.orbly";
    static constexpr const char* logindWho = "Orbly";

    explicit DBusIdleInhibitor(QDBusConnection sessionBus = QDBusConnection::sessionBus(),
                               QDBusConnection systemBus = QDBusConnection::systemBus(), int timeoutMs = 3000);
    ~DBusIdleInhibitor() override;

    std::expected<std::uint32_t, IdleInhibitError> inhibit(const QString& reason) override;
    void release(std::uint32_t id) override;

private:
    struct Held {
        // The ScreenSaver cookie, or the logind descriptor (cookie unused).
        bool screenSaver = true;
        std::uint32_t cookie = 0;
        int fd = -1;
    };
    std::expected<std::uint32_t, QString> inhibitScreenSaver(const QString& reason);
    std::expected<int, QString> inhibitLogind(const QString& reason);
    std::uint32_t store(Held held);

    QDBusConnection session_;
    QDBusConnection system_;
    int timeoutMs_;
    std::uint32_t next_ = 1;
    QHash<std::uint32_t, Held> held_;
};

}  // namespace orbly::platform
