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
    // The card's output picker, over the platform's devices; made with the first card and
    // kept until the root goes, after the notch and its card.
    auto outputs = std::make_shared<std::unique_ptr<AudioOutputService>>();
    // The home tab's card, then the expanded panel, the home tab and the ear peek.
    context.qmlTypes.push_back(registerHomeQmlTypes);
    context.qmlTypes.push_back(registerPanelHomeQmlTypes);
    context.services[ServiceSlot::nowPlaying] = [&context](NotchServices& services) {
        platform::Platform& platform = context.platform;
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
    context.nowPlayingCard = [&context, outputs](NowPlayingService* service, const NotchViewModel& notch) {
        if (!*outputs) {
            *outputs = std::make_unique<AudioOutputService>(context.platform.audio(), AudioOutputService::Environment{});
        }
        return std::unique_ptr<QObject>(makeNowPlayingCardModel(service, **outputs, context.platform.settings(),
                                                                context.platform.installedApps(), context.clock, notch));
    };
    context.panelModels[QStringLiteral("mirror")] = makeMirrorViewModel;
    context.settingsSections[QStringLiteral("nowPlaying")] = [&context]() -> std::unique_ptr<QObject> {
        return std::make_unique<NowPlayingSettingsModel>(context.platform.settings());
    };
    // The panel's clock re-arms on the app's one watch of the wall clock.
    context.launching.push_back([&context] {
        if (context.engine) {
            ClockShifts::of(*context.engine)
                .follow(&context.platform.systemEvents(), &context.platform.clockChanges());
        }
    });
    context.afterNotchGoes.push_back([&context] {
        if (context.engine) {
            ClockShifts::of(*context.engine).follow(nullptr, nullptr);
        }
    });
    // The controls in the app's views find the notch's keep-awake service from the first
    // view on.
    context.controllerMade.push_back([&context](NotchController& notch) {
        if (context.engine) {
            AppKeepAwakeService::useIn(*context.engine,
                                       dynamic_cast<AppKeepAwakeService*>(notch.services().keepAwake.get()));
        }
    });
    context.beforeNotchGoes.push_back([&context] {
        if (context.engine) {
            AppKeepAwakeService::useIn(*context.engine, nullptr);
        }
    });
    // The tray's menu reads the notch's keep-awake service.
    context.fillKeepAwakeMenu = [&context](QMenu& keepAwake) {
        NotchController* notch = context.notch();
        if (auto* service = notch ? dynamic_cast<AppKeepAwakeService*>(notch->services().keepAwake.get()) : nullptr) {
            KeepAwakeMenuItems::fill(keepAwake, *service);
        }
    };
}

}  // namespace orbly::home
