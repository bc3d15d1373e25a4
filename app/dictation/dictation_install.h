#pragma once

namespace orbly {

struct FeatureContext;

namespace dictation {

// The dictation service: its audio path and recognisers.
void install(FeatureContext& context);

}  // namespace dictation
}  // namespace orbly
