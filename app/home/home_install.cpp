#include "app/home/home_install.h"

#include "app/home/app_now_playing_service.h"
#include "app/home/audio_output_service.h"
#include "app/home/clock_view_model.h"
#include "app/home/keep_awake_controls.h"
#include "app/home/keep_awake_service.h"
#include "app/home/mirror_service.h"
#include "app/home/mirror_setup.h"
#include "app/home/now_playing_card_item.h"
#include "app/home/now_playing_card_model.h"
#include "app/home/now_playing_settings_model.h"
#include "app/home/now_playing_setup.h"
#include "app/home/panel_home_qml.h"
#include "app/shell/feature_context.h"
#include "app/shell/notch_controller.h"
#include "kit/foundation/clock.h"
#include "platform/platform.h"

namespace orbly::home {

void install(FeatureContext& context) {
    // The home tab's card, then the expanded panel, the home tab and the ear peek.
    context.qmlTypes.push_back(registerHomeQmlTypes);
    context.qmlTypes.push_back(registerPanelHomeQmlTypes);
    context.services[ServiceSlot::nowPlaying] = [&context](NotchServices& services) {
        platform::Platform& platform = context.platform;
        // The card's output picker lists the platform's devices.
        AudioOutputService::useObjects(platform.audio());
        services.nowPlaying = makeNowPlayingService(platform.mpris(), platform.installedApps(),
                                                    platform.systemEvents(), platform.settings(), context.clock);
    };
    context.services[ServiceSlot::mirror] = [&context](NotchServices& services) {
        services.mirror = makeMirrorService(context.platform);
    };
    context.services[ServiceSlot::keepAwake] = [&context](NotchServices& services) {
        services.keepAwake = std::make_unique<AppKeepAwakeService>(AppKeepAwakeService::Environment{
            context.platform.idleInhibitor(), std::shared_ptr<const Clock>(&context.clock, [](const Clock*) {}),
            &context.platform.installedApps()});
    };
    context.nowPlayingCard = [&context](NowPlayingService* service, const NotchViewModel& notch) {
        return std::unique_ptr<QObject>(makeNowPlayingCardModel(service, context.platform.settings(),
                                                                context.platform.installedApps(), context.clock, notch));
    };
    context.panelModels[QStringLiteral("mirror")] = makeMirrorViewModel;
    context.settingsSections[QStringLiteral("nowPlaying")] = [&context]() -> std::unique_ptr<QObject> {
        return std::make_unique<NowPlayingSettingsModel>(context.platform.settings());
    };
    // The panel's clock re-arms on the app's one watch of the wall clock.
    context.launching.push_back([&context] {
        ClockShifts::shared().follow(&context.platform.systemEvents(), &context.platform.clockChanges());
    });
    context.afterNotchGoes.push_back([] { ClockShifts::shared().follow(nullptr, nullptr); });
    // The controls find the one keep-awake service from the first view on.
    context.controllerMade.push_back([](NotchController& notch) {
        AppKeepAwakeService::installShared(dynamic_cast<AppKeepAwakeService*>(notch.services().keepAwake.get()));
    });
    // The tray's menu and the ears read the shared keep-awake service, which the notch owns.
    context.beforeNotchGoes.push_back([&context] {
        NotchController* notch = context.notch();
        if (notch && AppKeepAwakeService::shared() == notch->services().keepAwake.get()) {
            AppKeepAwakeService::installShared(nullptr);
        }
    });
    context.fillKeepAwakeMenu = [](QMenu& keepAwake) {
        if (AppKeepAwakeService* service = AppKeepAwakeService::shared()) {
            KeepAwakeMenuItems::fill(keepAwake, *service);
        }
    };
}

}  // namespace orbly::home
