#include "app/transcripts/transcripts_install.h"

#include "app/shell/feature_context.h"

namespace orbly::transcripts {

void install(FeatureContext&) {
    // Nothing to add yet: the call audio capture is made per session by the transcript
    // recorder, which comes with the controller.
}

}  // namespace orbly::transcripts
