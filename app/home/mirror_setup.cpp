/*
 * Builds the mirror service over the platform's camera parts and the pane's model over that
 * service, joined to the notch's switch by one closing callback.
 */
#include "app/home/mirror_setup.h"

#include "app/home/mirror_service.h"
#include "app/home/mirror_view_model.h"
#include "app/shell/notch_view_model.h"
#include "platform/platform.h"

#include <QPointer>

namespace orbly {

std::unique_ptr<AppMirrorService> makeMirrorService(platform::Platform& platform) {
    return std::make_unique<AppMirrorService>(platform.cameraAccess(), platform.mirrorCamera());
}

std::unique_ptr<QObject> makeMirrorViewModel(NotchServices& services, NotchViewModel& notch) {
    auto* service = dynamic_cast<AppMirrorService*>(services.mirror.get());
    if (!service) {
        return nullptr;
    }
    return std::make_unique<MirrorViewModel>(*service, [model = QPointer<NotchViewModel>(&notch)] {
        if (!model) {
            return;
        }
        // mirrorOnDidChange takes the value from before, so it is read before the switch is set.
        const bool previous = model->mirrorOn();
        model->setMirrorOn(false);
        model->mirrorOnDidChange(previous);
    });
}

}  // namespace orbly
