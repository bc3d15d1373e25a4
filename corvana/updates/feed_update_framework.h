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
#include <vector>

namespace corvana {

// Where the app keeps the checker's values ("corvana.updates.automaticChecks",
// "corvana.updates.lastCheckDate" and "corvana.updates.newestSeenVersion" in its settings).
class UpdateStorage {
public:
    virtual ~UpdateStorage() = default;
    virtual bool automaticChecks() const = 0;
    virtual void setAutomaticChecks(bool on) = 0;
    virtual std::optional<QDateTime> lastCheckDate() const = 0;
    virtual void setLastCheckDate(const QDateTime& date) = 0;
    // The newest version a genuine feed has offered so far (an item's "version").
    virtual std::optional<QString> newestSeenVersion() const = 0;
    virtual void setNewestSeenVersion(const QString& version) = 0;
};

// Fetches one https resource; `done` runs later on the main thread, once, unless the
// fetch is cancelled first.
class FeedFetcher {
public:
    using Result = std::expected<QByteArray, QString>;
    virtual ~FeedFetcher() = default;
    virtual void fetch(const QUrl& url, std::function<void(Result)> done) = 0;
    // Ends every running fetch; their `done` never runs.
    virtual void cancel() {}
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
    // The whole check, feed and signature, ends by then: a server that trickles a byte now
    // and then never times out for want of progress.
    static constexpr std::chrono::seconds kCheckDeadline{60};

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
        // Ends a check that runs past kCheckDeadline.
        std::unique_ptr<CheckTimer> deadline;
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
    // The newest item above the app's version, once the feed is known to be no older than
    // the newest one seen before.
    std::expected<std::optional<UpdateItem>, QString> judge(const std::vector<UpdateItem>& items);
    void setChecking(bool checking);

    QString feedURLString_;
    GentleReminderDelegate& ui_;
    Options options_;
    bool started_ = false;
    bool checking_ = false;
    // Drops the answers of a check that no longer matters (the checker going).
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // The running check's: false once it has finished (the deadline or its fetches).
    std::shared_ptr<bool> running_ = std::make_shared<bool>(false);
};

}  // namespace corvana
