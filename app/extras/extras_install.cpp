#include "app/extras/extras_install.h"

#include "app/shell/feature_context.h"

namespace orbly::extras {

void install(FeatureContext&) {
    // Nothing reaches the overlay and the colour picker yet: the extras controller, which
    // owns them and answers the palette and the hot key, comes with the tools' settings.
}

}  // namespace orbly::extras
