/*
 * Registers QML types area by area, shell first, so that views loaded afterwards can use them by
 * name.
 */
#include "app/compose/app_qml_types.h"

#include "app/activities/activity_view_models.h"
#include "app/home/now_playing_card_item.h"
#include "app/home/panel_home_qml.h"
#include "app/shell/morph_shape_item.h"

namespace orbly {

void registerAppQmlTypes() {
    registerShellQmlTypes();
    registerActivityQmlTypes();
    registerHomeQmlTypes();
    registerPanelHomeQmlTypes();
}

}  // namespace orbly
