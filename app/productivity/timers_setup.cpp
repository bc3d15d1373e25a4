/*
 * Builds the timers tab's model from the notch's services, or returns null when the timer service
 * is another type.
 */
#include "app/productivity/timers_setup.h"

#include "app/productivity/timer_service.h"
#include "app/productivity/timers_items.h"
#include "app/productivity/timers_tab_model.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_services.h"

namespace orbly {

std::unique_ptr<TimersTabModel> makeTimersTabModel(NotchServices& services, SettingsStore& settings,
                                                   const Clock& clock, NotchLook* look) {
    auto* timers = dynamic_cast<AppTimerService*>(services.timers.get());
    if (!timers) {
        return nullptr;
    }
    // Reached only past the type check, so a null result registers nothing.
    registerTimersQmlTypes();
    auto tab = std::make_unique<TimersTabModel>(*timers, settings, clock);
    if (look) {
        // The callback keeps the bare `look` pointer, so `look` must live as long as the ruler can
        // call it.
        tab->ruler().setHaptic([look] { look->performHaptic(platform::HapticPattern::levelChange); });
    }
    return tab;
}

}  // namespace orbly
