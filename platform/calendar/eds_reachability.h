#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace orbly::platform {

// Whether Evolution Data Server, which serves the calendars and the task lists, answers.
enum class EdsReach {
    // Not asked yet, or the answer is still out.
    unknown,
    // Its source registry answered.
    answering,
    // It is installed (the bus can start it, or has it) but did not answer.
    notRunning,
    // Nothing on the session bus can start it.
    notInstalled,
};

QString toString(EdsReach reach);

// Asks the source registry without blocking: a registry that is only activatable counts
// once it has answered. Main thread.
class EdsReachability : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual EdsReach reach() const = 0;
    // Asks again unless a question is out; `changed` follows when the answer differs.
    virtual void check() = 0;

Q_SIGNALS:
    void changed();
};

// The registry's D-Bus name pinged on a session bus (which starts it where it can).
class DBusEdsReachability final : public EdsReachability {
    Q_OBJECT
public:
    // Evolution's registry may take a while to start on a busy login.
    static constexpr int kTimeoutMs = 25'000;

    explicit DBusEdsReachability(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    EdsReach reach() const override { return reach_; }
    void check() override;

    // What a failed ping's D-Bus error name means.
    static EdsReach fromError(const QString& errorName);

private:
    void set(EdsReach reach);

    QDBusConnection bus_;
    EdsReach reach_ = EdsReach::unknown;
    bool asking_ = false;
};

// For tests: the answer is set by hand; `check` counts.
class FakeEdsReachability final : public EdsReachability {
    Q_OBJECT
public:
    explicit FakeEdsReachability(EdsReach reach = EdsReach::answering, QObject* parent = nullptr)
        : EdsReachability(parent), reach_(reach) {}

    EdsReach reach() const override { return reach_; }
    void check() override { ++checks_; }
    void setReach(EdsReach reach) {
        if (reach != reach_) {
            reach_ = reach;
            Q_EMIT changed();
        }
    }
    int checks() const { return checks_; }

private:
    EdsReach reach_;
    int checks_ = 0;
};

}  // namespace orbly::platform
