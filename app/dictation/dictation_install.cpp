#include "app/dictation/dictation_install.h"

#include "app/shell/feature_context.h"

namespace orbly::dictation {

void install(FeatureContext& context) {
    // Nothing of the dictation service runs before a run is asked for yet.
    (void)context;
}

}  // namespace orbly::dictation
