#pragma once

#include "corvana/updates/update_framework.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace corvana {

// Where the app keeps the checker's two values ("corvana.updates.automaticChecks" and
// "corvana.updates.lastCheckDate" in its settings).
class UpdateStorage {
public:
    virtual ~UpdateStorage() = default;
    virtual bool automaticChecks() const = 0;
    virtual void setAutomaticChecks(bool on) = 0;
    virtual std::optional<QDateTime> lastCheckDate() const = 0;
    virtual void setLastCheckDate(const QDateTime& date) = 0;
};

// Fetches one https resource; `done` runs later on the main thread, once.
class FeedFetcher {
public:
    using Result = std::expected<QByteArray, QString>;
    virtual ~FeedFetcher() = default;
    virtual void fetch(const QUrl& url, std::function<void(Result)> done) = 0;
};

// The checker's own windows; `closed` runs when the user closes one.
class UpdateWindows {
public:
    virtual ~UpdateWindows() = default;
    virtual void showUpdateAvailable(const QString& appName, const UpdateItem& item, std::function<void()> closed) = 0;
    virtual void showUpToDate(const QString& appName, const QString& displayVersion, std::function<void()> closed) = 0;
    virtual void showCheckFailed(const QString& reason, std::function<void()> closed) = 0;
};

// One pending wake-up for the schedule.
class CheckTimer {
public:
    virtual ~CheckTimer() = default;
    virtual void arm(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    virtual void cancel() = 0;
};

// A QTimer on the main thread.
std::unique_ptr<CheckTimer> makeQtCheckTimer();

// The update checker: reads the signed feed and its detached signature, verifies the
// signature over the exact feed bytes before reading it, and announces a newer version.
// It never downloads, runs or installs anything else.
class FeedUpdateFramework final : public UpdateFramework {
    Q_OBJECT
public:
    static constexpr std::chrono::hours kCheckInterval{24};

    struct Options {
        QString appName;
        // The app's display version and its build number ("CFBundleVersion"), which the
        // feed's versions are compared with.
        QString shortVersion;
        QString buildVersion;
        QByteArray publicKey;
        std::unique_ptr<UpdateStorage> storage;
        std::unique_ptr<FeedFetcher> fetcher;
        std::unique_ptr<UpdateWindows> windows;
        std::unique_ptr<CheckTimer> timer;
        std::function<QDateTime()> now;
    };

    FeedUpdateFramework(const FeedURLDelegate& feed, GentleReminderDelegate& ui, Options options);
    ~FeedUpdateFramework() override;

    std::optional<QString> start() override;
    bool canCheckForUpdates() const override { return started_ && !checking_; }
    std::optional<QDateTime> lastUpdateCheckDate() const override;
    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool on) override;
    void checkForUpdates() override;

    bool isChecking() const { return checking_; }

private:
    void scheduleNext();
    void check(bool userStarted);
    void finish(bool userStarted, const std::expected<std::optional<UpdateItem>, QString>& outcome);
    void setChecking(bool checking);

    QString feedURLString_;
    GentleReminderDelegate& ui_;
    Options options_;
    bool started_ = false;
    bool checking_ = false;
    // Drops the answers of a check that no longer matters (the checker going).
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace corvana
