#pragma once

namespace orbly {

struct FeatureContext;

namespace calls {

// The Call Notes jar: its feature type in the hub, its settings defaults, and the palette
// registry it reaches through the notch actions.
void installCallNotes(FeatureContext& context);

}  // namespace calls
}  // namespace orbly
