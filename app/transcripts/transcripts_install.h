#pragma once

namespace orbly {

struct FeatureContext;

namespace transcripts {

// The call-transcript feature.
void install(FeatureContext& context);

}  // namespace transcripts
}  // namespace orbly
