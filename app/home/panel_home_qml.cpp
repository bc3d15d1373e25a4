/*
 * Makes C++ models usable from QML as Orbly.Home 1.0, through one function guarded by a static
 * flag. It has to run before QML that imports the module is loaded, or the import fails.
 */
#include "app/home/panel_home_qml.h"

#include "app/home/battery_view_model.h"
#include "app/home/clock_view_model.h"
#include "app/home/ear_peek_model.h"
#include "app/home/expanded_panel_model.h"
#include "app/home/keep_awake_controls.h"
#include "app/home/now_playing_settings_model.h"
#include "app/shell/notch_actions.h"
#include "app/shell/notch_overlay.h"
#include "app/shell/notch_services.h"
#include "app/shell/notch_view_model.h"

#include <QQmlEngine>

namespace orbly {

void registerPanelHomeQmlTypes() {
    // A plain bool without a lock: calls must come from one thread.
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    const char* uri = "Orbly.Home";
    qmlRegisterType<ExpandedPanelModel>(uri, 1, 0, "ExpandedPanelModel");
    qmlRegisterType<ClockModel>(uri, 1, 0, "ClockModel");
    qmlRegisterType<BatteryModel>(uri, 1, 0, "BatteryModel");
    qmlRegisterType<EarPeekModel>(uri, 1, 0, "EarPeekModel");
    qmlRegisterType<MarqueeModel>(uri, 1, 0, "MarqueeModel");
    qmlRegisterType<KeepAwakeControls>(uri, 1, 0, "KeepAwakeControls");
    // QML may name this type but not instantiate it; trying to gives an error with this text.
    qmlRegisterUncreatableType<NowPlayingSettingsModel>(uri, 1, 0, "NowPlayingSettingsModel",
                                                        QStringLiteral("built by the settings window"));
}

}  // namespace orbly
