#include "app/dictation/dictation_refiner_factory.h"

#include "kit/dictation/dictation_settings.h"
#include "kit/foundation/settings_store.h"

namespace orbly {

std::shared_ptr<DictationRefiner> makeDictationRefiner(const DictationRequest&, const SettingsStore& settings) {
    if (!settings.boolValue(DictationSettings::Keys::refine)) {
        return nullptr;
    }
    // Switched on, but no model exists to ask for one: the same answer as a system too
    // old for one.
    return nullptr;
}

}  // namespace orbly
