/*
 * Builds the two timer models for callers that hold only the general services, handing ownership
 * over as a plain QObject. Both need the concrete AppTimerService, and one null check covers a
 * missing service as well as one of another type.
 */
#include "app/productivity/focus_alert_setup.h"

#include "app/productivity/focus_panel_model.h"
#include "app/productivity/timer_alert_model.h"
#include "app/productivity/timer_service.h"
#include "app/shell/notch_services.h"

namespace orbly {

std::unique_ptr<QObject> makeFocusPanelModel(NotchServices& services, SettingsStore& settings) {
    auto* timers = dynamic_cast<AppTimerService*>(services.timers.get());
    if (!timers) {
        return nullptr;
    }
    return std::make_unique<FocusPanelModel>(*timers, settings);
}

std::unique_ptr<QObject> makeTimerAlertModel(NotchServices& services, NotchViewModel& notch) {
    auto* timers = dynamic_cast<AppTimerService*>(services.timers.get());
    if (!timers) {
        return nullptr;
    }
    return std::make_unique<TimerAlertModel>(notch, *timers);
}

}  // namespace orbly
