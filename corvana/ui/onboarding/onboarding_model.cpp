/*
 * Holds the current page and the permission rows, and tells QML when either changes. Fresh rows
 * come from the probe at construction, on activation or on request, and pass through `publish`,
 * which replaces the whole list. Page and row changes both end in `updatePrimary`, because the
 * style of the Continue button depends on the two together.
 */
#include "corvana/ui/onboarding/onboarding_model.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include <algorithm>

namespace corvana {

CorvanaOnboardingModel::CorvanaOnboardingModel(Probe probe, QObject* parent)
    : QObject(parent), probe_(std::move(probe)) {
    if (probe_) {
        publish(probe_());
    }
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The model is the connection's context, so the connection ends when the model is
        // destroyed.
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) {
                refresh();
            }
        });
    }
}

CorvanaOnboardingModel::CorvanaOnboardingModel(int page, std::vector<CorvanaOnboardingPermission> permissions,
                                               QObject* parent)
    : QObject(parent), page_(std::clamp(page, 0, kPageCount - 1)) {
    publish(std::move(permissions));
}

void CorvanaOnboardingModel::setPage(int page) {
    if (page == page_) {
        return;
    }
    // Stored before the signal, so a listener that reads the page back gets the new one.
    page_ = page;
    Q_EMIT pageChanged();
    updatePrimary();
}

QVariantList CorvanaOnboardingModel::permissionRows() const {
    QVariantList rows;
    for (const CorvanaOnboardingPermission& permission : permissions_) {
        rows.append(QVariantMap{
            {QStringLiteral("id"), permission.id},
            {QStringLiteral("title"), permission.title},
            {QStringLiteral("detail"), permission.detail},
            {QStringLiteral("systemImage"), permission.systemImage},
            {QStringLiteral("state"), toString(permission.state)},
            {QStringLiteral("actionTitle"), permission.actionTitle.value_or(QString())},
            {QStringLiteral("showsAction"), onboardingShowsAction(permission)},
            {QStringLiteral("note"), permission.note.value_or(QString())},
        });
    }
    return rows;
}

int CorvanaOnboardingModel::actionableCount() const {
    return static_cast<int>(std::ranges::count_if(
        permissions_, [](const CorvanaOnboardingPermission& p) { return onboardingShowsAction(p); }));
}

bool CorvanaOnboardingModel::continueIsPrimary() const {
    // Page 1, the middle of the three, is the permissions page.
    return onboardingContinueIsPrimary(page_ == 1, actionableCount());
}

void CorvanaOnboardingModel::refresh() {
    if (probe_) {
        publish(probe_());
    }
}

void CorvanaOnboardingModel::scheduleRefresh() {
    // The queued call runs in the event loop of the model's thread, after the caller has gone on.
    // Each call queues its own run of the probe.
    QMetaObject::invokeMethod(this, &CorvanaOnboardingModel::refresh, Qt::QueuedConnection);
}

bool CorvanaOnboardingModel::runAction(const QString& id) {
    // Takes the first row with this id; a second row with the same id could not be reached.
    const auto row = std::ranges::find(permissions_, id, &CorvanaOnboardingPermission::id);
    if (row == permissions_.end() || !onboardingShowsAction(*row)) {
        return false;
    }
    // The action may refresh the rows, which replaces the one it came from.
    const CorvanaOnboardingPermission::Action action = row->action;
    action(*this);
    return true;
}

void CorvanaOnboardingModel::openSystemSettings(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    // A bare word such as "settings" parses as a valid relative URL, so the scheme is checked as
    // well.
    if (!url.isValid() || url.scheme().isEmpty()) {
        return;
    }
    QDesktopServices::openUrl(url);
}

void CorvanaOnboardingModel::publish(std::vector<CorvanaOnboardingPermission> permissions) {
    permissions_ = std::move(permissions);
    // Emitted even when the new rows equal the old ones, since the lists are not compared.
    Q_EMIT permissionsChanged();
    updatePrimary();
}

void CorvanaOnboardingModel::updatePrimary() {
    const bool primary = continueIsPrimary();
    // `continuePrimary_` is the last value announced, while the getter computes afresh. Going from
    // page 0 to page 1 with two actionable rows turns true into false and signals once; a later
    // refresh that leaves one row actionable stays silent.
    if (primary != continuePrimary_) {
        continuePrimary_ = primary;
        Q_EMIT continueIsPrimaryChanged();
    }
}

}  // namespace corvana
