#pragma once

#include <functional>
#include <memory>

class QObject;

namespace orbly {

class AppScreenshotStager;
class AppShelfStore;
class ShelfInteraction;
struct FeatureContext;

namespace shelf {

// The stager and its peek over the app's shelf, on the platform's screens and panels. The
// model and the runner are attached once the controller is made; `makeInteraction` gives
// the peek's pebble its interaction when the card is first shown.
std::unique_ptr<AppScreenshotStager> makeScreenshotStager(FeatureContext& context, AppShelfStore& store,
                                                          std::function<ShelfInteraction*(QObject*)> makeInteraction);

}  // namespace shelf
}  // namespace orbly
