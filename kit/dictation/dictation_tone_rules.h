#pragma once

#include "kit/dictation/app_category.h"

namespace orbly {

// The switches a writing style gives the last shaping stage of the text pipeline.
struct DictationToneRules {
    enum class FinalPunctuation { keep, dropPeriod, ensure };

    bool capitalizeSentences = false;
    FinalPunctuation finalPunctuation = FinalPunctuation::keep;
    bool smartPunctuation = true;
    bool emailLayout = false;
    bool numberedSteps = false;

    static DictationToneRules forMode(DictationMode mode);
    // Used when tone rules are off: only typographic punctuation is kept.
    static DictationToneRules neutral() { return {}; }

    bool operator==(const DictationToneRules&) const = default;
};

}  // namespace orbly
