#pragma once

namespace orbly {

struct FeatureContext;

namespace shelf {

// The basket in the notch's basket slot, made with the shelf store; its card shows the
// shelf through a surface of its own. Call after the shelf's own install.
void installBasket(FeatureContext& context);

}  // namespace shelf
}  // namespace orbly
