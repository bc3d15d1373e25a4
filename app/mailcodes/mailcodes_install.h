#pragma once

namespace orbly {

struct FeatureContext;

namespace mailcodes {

// The mail-code centre under the notch, beside the live-activity centre.
void install(FeatureContext& context);

}  // namespace mailcodes
}  // namespace orbly
