#pragma once

#include "corvana/updates/update_framework.h"
#include "corvana/updates/updater_setup.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace corvana {

Q_DECLARE_LOGGING_CATEGORY(lcUpdater)

class CorvanaUpdater;

class CorvanaGentleReminderDelegate final : public GentleReminderDelegate {
public:
    explicit CorvanaGentleReminderDelegate(CorvanaUpdater& owner);
    bool supportsGentleScheduledUpdateReminders() const override { return true; }
    bool shouldHandleShowingScheduledUpdate(const UpdateItem& item, bool immediateFocus) const override;
    void willHandleShowingUpdate(bool handleShowingUpdate, const UpdateItem& item) override;
    void didGiveUserAttention() override;
    void willFinishUpdateSession() override;

private:
    QPointer<CorvanaUpdater> owner_;
};

// The app's one view of the update checker: whether updates can run and why not, the
// checker's flags mirrored, and a scheduled find left to the app to announce. Main thread.
class CorvanaUpdater : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(QVariant lastUpdateCheckDate READ lastUpdateCheckDateValue NOTIFY lastUpdateCheckDateChanged)
    Q_PROPERTY(QVariant pendingUpdateVersion READ pendingUpdateVersionValue NOTIFY pendingUpdateVersionChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(QVariant disabledReason READ disabledReasonValue NOTIFY disabledReasonChanged)
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates WRITE
                   setAutomaticallyChecksForUpdates NOTIFY automaticallyChecksForUpdatesChanged)
    Q_PROPERTY(QVariant updateMenuTitle READ updateMenuTitleValue NOTIFY pendingUpdateVersionChanged)

public:
    explicit CorvanaUpdater(QObject* parent = nullptr);
    ~CorvanaUpdater() override;

    // Made on first use, kept for the process.
    static CorvanaUpdater& shared();

    // How the checker is made; set before `start`. Unset: every start fails.
    void setFrameworkMaker(UpdateFrameworkMaker maker) { maker_ = std::move(maker); }
    // Brings the app to the front before a user-started check.
    void setActivate(std::function<void()> activate) { activate_ = std::move(activate); }
    // An app with a window of its own in the task bar lets the checker show scheduled
    // finds itself; a tray app (the default) announces them.
    void setRegularActivationPolicy(bool regular) { regularPolicy_ = regular; }
    bool regularActivationPolicy() const { return regularPolicy_; }

    // Starts once; every outcome lands in the published state and the log.
    void start(const std::optional<QUrl>& feedURL, const QVariantMap& info);

    void checkForUpdates();

    bool canCheckForUpdates() const { return canCheckForUpdates_; }
    std::optional<QDateTime> lastUpdateCheckDate() const { return lastUpdateCheckDate_; }
    std::optional<QString> pendingUpdateVersion() const { return pendingUpdateVersion_; }
    bool isRunning() const { return isRunning_; }
    std::optional<QString> disabledReason() const { return disabledReason_; }
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool on);

    std::optional<QString> updateMenuTitle() const { return updateMenuTitle(pendingUpdateVersion_); }
    static std::optional<QString> updateMenuTitle(const std::optional<QString>& version);

    UpdateFramework* framework() const { return controller_.get(); }

signals:
    void canCheckForUpdatesChanged();
    void lastUpdateCheckDateChanged();
    void pendingUpdateVersionChanged();
    void isRunningChanged();
    void disabledReasonChanged();
    void automaticallyChecksForUpdatesChanged();

private:
    friend class CorvanaGentleReminderDelegate;
    void setPendingUpdateVersion(std::optional<QString> version);
    void setDisabledReason(std::optional<QString> reason);
    void mirror();

    QVariant lastUpdateCheckDateValue() const;
    QVariant pendingUpdateVersionValue() const;
    QVariant disabledReasonValue() const;
    QVariant updateMenuTitleValue() const;

    UpdateFrameworkMaker maker_;
    std::function<void()> activate_;
    bool regularPolicy_ = false;

    bool canCheckForUpdates_ = false;
    std::optional<QDateTime> lastUpdateCheckDate_;
    std::optional<QString> pendingUpdateVersion_;
    bool isRunning_ = false;
    std::optional<QString> disabledReason_ = QStringLiteral("Updater not started.");

    std::unique_ptr<FeedURLDelegate> feedDelegate_;
    std::unique_ptr<CorvanaGentleReminderDelegate> reminderDelegate_;
    std::unique_ptr<UpdateFramework> controller_;
};

}  // namespace corvana
