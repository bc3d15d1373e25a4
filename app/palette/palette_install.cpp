#include "app/palette/palette_install.h"

#include "app/shell/feature_context.h"

namespace orbly::palette {

void install(FeatureContext& context) {
    (void)context;
}

}  // namespace orbly::palette
