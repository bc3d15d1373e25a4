/*
 * Maps each writing mode to the switches of the tone stage.
 */
#include "kit/dictation/dictation_tone_rules.h"

namespace orbly {

DictationToneRules DictationToneRules::forMode(DictationMode mode) {
    using F = FinalPunctuation;
    // Values follow the field order of DictationToneRules, so reordered fields would silently
    // change the modes.
    switch (mode) {
    case DictationMode::casual: return {false, F::dropPeriod, true, false, false};
    case DictationMode::formal: return {true, F::ensure, true, true, false};
    case DictationMode::prompt: return {false, F::keep, false, false, true};
    case DictationMode::plain: return {true, F::ensure, true, false, false};
    }
    return neutral();
}

}  // namespace orbly
