#pragma once

#include <QObject>

#include <memory>

namespace orbly {

class NotchViewModel;
class SettingsStore;
struct NotchServices;

// The focus panel's model over the app's timer service and the stored focus settings;
// none when the timer service is not the app's. The arguments outlive the model.
std::unique_ptr<QObject> makeFocusPanelModel(NotchServices& services, SettingsStore& settings);

// The timer alert's model over the notch's view model and the app's timer service; none
// when the timer service is not the app's. The arguments outlive the model.
std::unique_ptr<QObject> makeTimerAlertModel(NotchServices& services, NotchViewModel& notch);

}  // namespace orbly
