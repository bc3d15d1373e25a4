#pragma once

#include "corvana/ui/onboarding/onboarding_content.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

namespace corvana {

// The welcome window's page and its permission rows. Built with a probe, it reads the rows
// at once and again whenever the application becomes active (the user may have changed a
// permission elsewhere); built with fixed rows, it shows them and ignores activation.
// Main thread only, but for `scheduleRefresh`.
class CorvanaOnboardingModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(CorvanaOnboardingModel)
    QML_UNCREATABLE("Made by the app with its probe.")
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(int pageCount READ pageCount CONSTANT)
    // [{id, title, detail, systemImage, state, actionTitle, showsAction, note}] in probe order.
    Q_PROPERTY(QVariantList permissions READ permissionRows NOTIFY permissionsChanged)
    Q_PROPERTY(int actionableCount READ actionableCount NOTIFY permissionsChanged)
    Q_PROPERTY(bool continueIsPrimary READ continueIsPrimary NOTIFY continueIsPrimaryChanged)
public:
    static constexpr int kPageCount = 3;
    using Probe = std::function<std::vector<CorvanaOnboardingPermission>()>;

    explicit CorvanaOnboardingModel(Probe probe, QObject* parent = nullptr);
    // A chosen, fixed state: the page clamped to 0 … 2, no probe, no activation watch.
    CorvanaOnboardingModel(int page, std::vector<CorvanaOnboardingPermission> permissions,
                           QObject* parent = nullptr);

    int page() const { return page_; }
    void setPage(int page);
    int pageCount() const { return kPageCount; }
    const std::vector<CorvanaOnboardingPermission>& permissions() const { return permissions_; }
    QVariantList permissionRows() const;
    int actionableCount() const;
    // Continue's primary style for the current page and rows.
    bool continueIsPrimary() const;

    // Reads the rows again through the probe; nothing without one.
    Q_INVOKABLE void refresh();
    // Queues a refresh on the main thread; callable from any thread (permission replies).
    void scheduleRefresh();
    // Runs the row's action with this model when the row shows its button; false otherwise.
    Q_INVOKABLE bool runAction(const QString& id);

    // Opens a settings page by URL; text that is not a URL does nothing.
    static void openSystemSettings(const QString& url);

Q_SIGNALS:
    void pageChanged();
    void permissionsChanged();
    void continueIsPrimaryChanged();

private:
    void publish(std::vector<CorvanaOnboardingPermission> permissions);
    void updatePrimary();

    int page_ = 0;
    std::vector<CorvanaOnboardingPermission> permissions_;
    Probe probe_;
    bool continuePrimary_ = true;
};

}  // namespace corvana
