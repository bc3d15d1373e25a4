#pragma once

#include "kit/dictation/dictation_refiner.h"
#include "kit/dictation/dictation_request.h"

#include <memory>

namespace orbly {

class SettingsStore;

// The language model that polishes a run's text, when the user switched polishing on and
// a model can serve the run's language. This system has no on-device language model, so
// every run goes through the rules alone.
std::shared_ptr<DictationRefiner> makeDictationRefiner(const DictationRequest& request, const SettingsStore& settings);

}  // namespace orbly
