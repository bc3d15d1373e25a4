#pragma once

#include "app/productivity/timers_tab_model.h"

#include <memory>

namespace orbly {

class Clock;
class NotchLook;
class SettingsStore;
struct NotchServices;

// The timers tab's model over the app's timer service (its QML types registered first);
// none when the notch's timer service is not the app's. The arguments outlive the model;
// the ruler's haptic plays through `look` (the shared look when null).
std::unique_ptr<TimersTabModel> makeTimersTabModel(NotchServices& services, SettingsStore& settings,
                                                   const Clock& clock, NotchLook* look = nullptr);

}  // namespace orbly
