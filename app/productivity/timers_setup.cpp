#include "app/productivity/timers_setup.h"

#include "app/productivity/timer_service.h"
#include "app/productivity/timers_items.h"
#include "app/productivity/timers_tab_model.h"
#include "app/shell/notch_services.h"

namespace orbly {

std::unique_ptr<TimersTabModel> makeTimersTabModel(NotchServices& services, SettingsStore& settings,
                                                   const Clock& clock) {
    auto* timers = dynamic_cast<AppTimerService*>(services.timers.get());
    if (!timers) {
        return nullptr;
    }
    registerTimersQmlTypes();
    return std::make_unique<TimersTabModel>(*timers, settings, clock);
}

}  // namespace orbly
