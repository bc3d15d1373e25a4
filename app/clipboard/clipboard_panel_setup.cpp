/*
 * Gives the panel a tab model bound to the app's clipboard service. The cast yields null for an
 * empty slot or another implementation, and the model only borrows the service.
 */
#include "app/clipboard/clipboard_panel_setup.h"

#include "app/clipboard/clipboard_service.h"
#include "app/clipboard/clipboard_view_models.h"
#include "app/shell/notch_services.h"

namespace orbly {

std::unique_ptr<QObject> makeClipboardPanelModel(NotchServices& services, NotchViewModel&) {
    auto* service = dynamic_cast<AppClipboardService*>(services.clipboard.get());
    if (!service) {
        return nullptr;
    }
    auto tab = std::make_unique<ClipboardTabModel>();
    tab->setServiceObject(service);
    return tab;
}

}  // namespace orbly
