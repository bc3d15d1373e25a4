#pragma once

namespace orbly {

struct FeatureContext;

namespace extras {

// The extras tools' card under the notch and their clipboard operations.
void install(FeatureContext& context);

}  // namespace extras
}  // namespace orbly
