#pragma once

#include <QObject>

#include <memory>

namespace orbly {

class NotchViewModel;
struct NotchServices;

// The clipboard tab's model over the app's clipboard service, for the open panel's view
// (`panelModels.clipboard`); none when the services hold no app clipboard (a stand-in has
// nothing the tab reads). The services outlive the model.
std::unique_ptr<QObject> makeClipboardPanelModel(NotchServices& services, NotchViewModel& notch);

}  // namespace orbly
