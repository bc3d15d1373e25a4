/*
 * Supplies the welcome window's presenter and, whenever the presenter asks for content, a QML view
 * with its own permission model. The model probes through the callbacks from sources(), and a
 * change in the reachability object makes it refresh. The view's finish() signal travels through a
 * FinishRelay to the close callback the presenter handed over. Each view item is the parent of its
 * model and relay, so they are deleted with it.
 */
#include "app/onboarding/app_onboarding.h"

#include "corvana/ui/onboarding/onboarding_model.h"
#include "corvana/ui/onboarding/onboarding_presenter.h"
#include "kit/foundation/log_categories.h"
#include "platform/calendar/calendar_store.h"
#include "platform/calendar/eds_reachability.h"
#include "platform/camera/capture_devices.h"
#include "platform/calendar/task_store.h"
#include "platform/platform.h"
#include "platform/screens/screen_service.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

namespace orbly::onboarding {

namespace {
const QUrl viewURL(QStringLiteral("qrc:/Corvana/UI/CorvanaOnboardingView.qml"));
}

AppOnboarding::AppOnboarding(platform::Platform& platform, Options options, QObject* parent)
    : QObject(parent), platform_(platform), options_(std::move(options)) {
    // sources() and makeView() use options_.eds without a null check, so it is filled in before
    // the presenter can ask for a view.
    if (!options_.eds) {
        options_.eds = std::make_shared<platform::DBusEdsReachability>();
    }
    corvana::CorvanaOnboardingPresenter::Options presenterOptions;
    presenterOptions.schedule = options_.schedule;
    // The view factory captures this. presenter_ is the last member declared, so it is destroyed
    // before the options_ the factory reads.
    presenter_ = std::make_unique<corvana::CorvanaOnboardingPresenter>(
        platform.settings(), defaultsKey, windowTitle(), windowSize,
        [this](std::function<void()> close) { return makeView(std::move(close)); }, std::move(presenterOptions));
    // Asked ahead when the window is about to show on a first launch, so the rows open with
    // the answer; otherwise only when the window is opened.
    if (!presenter_->hasBeenShown()) {
        options_.eds->check();
    }
}

// Defined here because the header only forward-declares the presenter, and unique_ptr needs the
// full type to delete it.
AppOnboarding::~AppOnboarding() = default;

PermissionSources AppOnboarding::sources() const {
    PermissionSources sources;
    // Each probe asks again (the user may have started the service meanwhile); the answer
    // comes later and refreshes the rows.
    const std::shared_ptr<platform::EdsReachability> eds = options_.eds;
    const auto reach = [eds] {
        eds->check();
        return eds->reach();
    };
    // Calendars and reminders share one probe. When the platform lacks a store, its callback is
    // left unset.
    if (platform_.calendars()) {
        sources.calendars = reach;
    }
    if (platform_.tasks()) {
        sources.reminders = reach;
    }
    // The camera callbacks hold plain pointers, so the platform must outlive every model made from
    // these sources.
    platform::CameraAccess* camera = &platform_.cameraAccess();
    sources.camera = [camera] { return camera->authorizationStatus(); };
    platform::CaptureDevices* devices = &platform_.cameras();
    sources.hasCamera = [devices] { return !devices->cameras().empty(); };
    return sources;
}

QQuickItem* AppOnboarding::makeView(std::function<void()> close) {
    // Has no parent until the item that will own it exists; setParent() below hands it over.
    auto* model = new corvana::CorvanaOnboardingModel([sources = sources()] { return probePermissions(sources); });
    connect(options_.eds.get(), &platform::EdsReachability::changed, model, &corvana::CorvanaOnboardingModel::refresh);
    const corvana::CorvanaOnboardingContent content = appContent(anyScreenHasNotch(platform_.screens().screens()));
    QQuickItem* item = nullptr;
    if (options_.engine) {
        QQmlComponent component(options_.engine, viewURL);
        QObject* made = component.createWithInitialProperties(
            {{QStringLiteral("model"), QVariant::fromValue<QObject*>(model)},
             {QStringLiteral("content"), content.toVariantMap()}});
        item = qobject_cast<QQuickItem*>(made);
        // Covers both a failed creation and a root object that is not a QQuickItem; deleting a
        // null made does nothing.
        if (!item) {
            qCWarning(lcApp).noquote() << "Orbly: the welcome view did not load:" << component.errorString();
            delete made;
        }
    }
    // Reached without an engine or after a failed load, so the caller gets an item in every case.
    if (!item) {
        item = new QQuickItem;
    }
    item->setObjectName(QStringLiteral("onboardingView"));
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    model->setParent(item);
    auto* relay = new FinishRelay(std::move(close), item);
    // finish() is declared in QML, so it is looked up and connected by name at run time. The empty
    // fallback item has no such signal.
    if (item->metaObject()->indexOfSignal("finish()") >= 0) {
        connect(item, SIGNAL(finish()), relay, SLOT(finish()));
    }
    return item;
}

}  // namespace orbly::onboarding
