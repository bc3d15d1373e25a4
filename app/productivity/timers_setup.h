#pragma once

#include "app/productivity/timers_tab_model.h"

#include <memory>

namespace orbly {

class Clock;
class SettingsStore;
struct NotchServices;

// The timers tab's model over the app's timer service (its QML types registered first);
// none when the notch's timer service is not the app's. The arguments outlive the model.
std::unique_ptr<TimersTabModel> makeTimersTabModel(NotchServices& services, SettingsStore& settings,
                                                   const Clock& clock);

}  // namespace orbly
