#include "app/onboarding/app_onboarding.h"

#include "corvana/ui/onboarding/onboarding_model.h"
#include "corvana/ui/onboarding/onboarding_presenter.h"
#include "kit/foundation/log_categories.h"
#include "platform/calendar/calendar_store.h"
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
    corvana::CorvanaOnboardingPresenter::Options presenterOptions;
    presenterOptions.schedule = options_.schedule;
    presenter_ = std::make_unique<corvana::CorvanaOnboardingPresenter>(
        platform.settings(), defaultsKey, windowTitle(), windowSize,
        [this](std::function<void()> close) { return makeView(std::move(close)); }, std::move(presenterOptions));
}

AppOnboarding::~AppOnboarding() = default;

PermissionSources AppOnboarding::sources() const {
    PermissionSources sources;
    // The stores are shared: the rows keep them for as long as the window's model lives.
    if (const std::shared_ptr<platform::CalendarStore> calendars = platform_.calendars()) {
        sources.calendarsAvailable = [calendars] { return calendars->isAvailable(); };
    }
    if (const std::shared_ptr<platform::TaskStore> tasks = platform_.tasks()) {
        sources.remindersAvailable = [tasks] { return tasks->isAvailable(); };
    }
    platform::CameraAccess* camera = &platform_.cameraAccess();
    sources.camera = [camera] { return camera->authorizationStatus(); };
    return sources;
}

QQuickItem* AppOnboarding::makeView(std::function<void()> close) {
    auto* model = new corvana::CorvanaOnboardingModel([sources = sources()] { return probePermissions(sources); });
    const corvana::CorvanaOnboardingContent content = appContent(anyScreenHasNotch(platform_.screens().screens()));
    QQuickItem* item = nullptr;
    if (options_.engine) {
        QQmlComponent component(options_.engine, viewURL);
        QObject* made = component.createWithInitialProperties(
            {{QStringLiteral("model"), QVariant::fromValue<QObject*>(model)},
             {QStringLiteral("content"), content.toVariantMap()}});
        item = qobject_cast<QQuickItem*>(made);
        if (!item) {
            qCWarning(lcApp).noquote() << "Orbly: the welcome view did not load:" << component.errorString();
            delete made;
        }
    }
    if (!item) {
        item = new QQuickItem;
    }
    item->setObjectName(QStringLiteral("onboardingView"));
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    model->setParent(item);
    auto* relay = new FinishRelay(std::move(close), item);
    if (item->metaObject()->indexOfSignal("finish()") >= 0) {
        connect(item, SIGNAL(finish()), relay, SLOT(finish()));
    }
    return item;
}

}  // namespace orbly::onboarding
