/*
 * Runs the application's update checker and republishes its state as properties with change
 * signals. start resolves the setup, creates the two delegates, has maker_ build the checker
 * around them and then starts it; a failure on the way ends up in disabledReason_. From then on
 * the checker's signals lead to mirror, and the reminder delegate reports finds through
 * setPendingUpdateVersion.
 */
#include "corvana/updates/corvana_updater.h"

#include <QPointer>

namespace corvana {

Q_LOGGING_CATEGORY(lcUpdater, "app.corvana.updates.updater")

CorvanaGentleReminderDelegate::CorvanaGentleReminderDelegate(CorvanaUpdater& owner) : owner_(&owner) {}

// Without an owner, only immediateFocus decides.
bool CorvanaGentleReminderDelegate::shouldHandleShowingScheduledUpdate(const UpdateItem&, bool immediateFocus) const {
    return (owner_ && owner_->regularActivationPolicy()) || immediateFocus;
}

// A version becomes pending only when handleShowingUpdate is false; user attention or the end of
// the session clears it again.
void CorvanaGentleReminderDelegate::willHandleShowingUpdate(bool handleShowingUpdate, const UpdateItem& item) {
    if (owner_ && !handleShowingUpdate) {
        owner_->setPendingUpdateVersion(item.displayVersionString);
    }
}

void CorvanaGentleReminderDelegate::didGiveUserAttention() {
    if (owner_) {
        owner_->setPendingUpdateVersion(std::nullopt);
    }
}

void CorvanaGentleReminderDelegate::willFinishUpdateSession() {
    if (owner_) {
        owner_->setPendingUpdateVersion(std::nullopt);
    }
}

CorvanaUpdater::CorvanaUpdater(QObject* parent) : QObject(parent) {}

CorvanaUpdater::~CorvanaUpdater() {
    // The checker goes before the delegates it points at.
    controller_.reset();
}

// Created on first use and never deleted here, so references stay valid until the process ends.
CorvanaUpdater& CorvanaUpdater::shared() {
    static auto* updater = new CorvanaUpdater();
    return *updater;
}

void CorvanaUpdater::start(const std::optional<QUrl>& feedURL, const QVariantMap& info) {
    if (controller_) {
        return;
    }
    const UpdaterSetup setup = UpdaterSetup::resolve(info, feedURL);
    if (const auto* off = std::get_if<UpdaterSetup::Disabled>(&setup.value)) {
        setDisabledReason(off->reason);
        qCInfo(lcUpdater, "Auto-updates disabled: %s", qUtf8Printable(off->reason));
        return;
    }
    const QUrl url = std::get<UpdaterSetup::Ready>(setup.value).feedURL;
    // Both delegates must exist before the maker runs, because it receives references to them.
    feedDelegate_ = std::make_unique<FeedURLDelegate>(url.toString());
    reminderDelegate_ = std::make_unique<CorvanaGentleReminderDelegate>(*this);
    std::unique_ptr<UpdateFramework> controller;
    if (maker_) {
        controller = maker_(*feedDelegate_, *reminderDelegate_);
    }
    if (!controller) {
        // Stored like a failed start, so no later call has an effect.
        const QString reason = QStringLiteral("CorvanaUpdates failed to start: no update checker");
        setDisabledReason(reason);
        qCCritical(lcUpdater, "%s", qUtf8Printable(reason));
        return;
    }
    // Stored before it is started, so after a failed start the guard at the top turns later calls
    // away.
    controller_ = std::move(controller);
    if (const auto error = controller_->start()) {
        const QString reason = QStringLiteral("CorvanaUpdates failed to start: ") + *error;
        setDisabledReason(reason);
        qCCritical(lcUpdater, "%s", qUtf8Printable(reason));
        return;
    }
    isRunning_ = true;
    emit isRunningChanged();
    setDisabledReason(std::nullopt);
    connect(controller_.get(), &UpdateFramework::canCheckForUpdatesChanged, this, &CorvanaUpdater::mirror);
    connect(controller_.get(), &UpdateFramework::lastUpdateCheckDateChanged, this, &CorvanaUpdater::mirror);
    // The connections are made after the start, so this call picks up values that were set during
    // it. The automatic-check setting has no copy here; its getter reads the checker, hence the
    // separate signal below.
    mirror();
    emit automaticallyChecksForUpdatesChanged();
}

// Each copy is updated before its signal, so a slot that reads the property sees the new value.
void CorvanaUpdater::mirror() {
    if (!controller_) {
        return;
    }
    const bool can = controller_->canCheckForUpdates();
    if (can != canCheckForUpdates_) {
        canCheckForUpdates_ = can;
        emit canCheckForUpdatesChanged();
    }
    const auto date = controller_->lastUpdateCheckDate();
    if (date != lastUpdateCheckDate_) {
        lastUpdateCheckDate_ = date;
        emit lastUpdateCheckDateChanged();
    }
}

void CorvanaUpdater::checkForUpdates() {
    if (!controller_) {
        return;
    }
    // A pending find is announced even while the checker says no check can begin now.
    if (!controller_->canCheckForUpdates() && !pendingUpdateVersion_) {
        return;
    }
    if (activate_) {
        activate_();
    }
    controller_->checkForUpdates();
}

bool CorvanaUpdater::automaticallyChecksForUpdates() const {
    return controller_ && controller_->automaticallyChecksForUpdates();
}

void CorvanaUpdater::setAutomaticallyChecksForUpdates(bool on) {
    // Without a checker the request is dropped, not remembered for later.
    if (!controller_ || controller_->automaticallyChecksForUpdates() == on) {
        return;
    }
    controller_->setAutomaticallyChecksForUpdates(on);
    emit automaticallyChecksForUpdatesChanged();
}

// " 2.1 " gives "Update Available (2.1)…", a blank version leaves out the brackets, and no version
// gives no title.
std::optional<QString> CorvanaUpdater::updateMenuTitle(const std::optional<QString>& version) {
    if (!version) {
        return std::nullopt;
    }
    const QString trimmed = version->trimmed();
    if (trimmed.isEmpty()) {
        return QStringLiteral("Update Available…");
    }
    return QStringLiteral("Update Available (") + trimmed + QStringLiteral(")…");
}

void CorvanaUpdater::setPendingUpdateVersion(std::optional<QString> version) {
    // Two clears in a row, first on user attention and then at the session's end, therefore emit
    // one signal.
    if (version == pendingUpdateVersion_) {
        return;
    }
    pendingUpdateVersion_ = std::move(version);
    emit pendingUpdateVersionChanged();
}

void CorvanaUpdater::setDisabledReason(std::optional<QString> reason) {
    if (reason == disabledReason_) {
        return;
    }
    disabledReason_ = std::move(reason);
    emit disabledReasonChanged();
}

// Here and in the getters below, a missing value becomes an invalid QVariant, which stays distinct
// from an empty string.
QVariant CorvanaUpdater::lastUpdateCheckDateValue() const {
    return lastUpdateCheckDate_ ? QVariant(*lastUpdateCheckDate_) : QVariant();
}

QVariant CorvanaUpdater::pendingUpdateVersionValue() const {
    return pendingUpdateVersion_ ? QVariant(*pendingUpdateVersion_) : QVariant();
}

QVariant CorvanaUpdater::disabledReasonValue() const {
    return disabledReason_ ? QVariant(*disabledReason_) : QVariant();
}

QVariant CorvanaUpdater::updateMenuTitleValue() const {
    const auto title = updateMenuTitle();
    return title ? QVariant(*title) : QVariant();
}

}  // namespace corvana
