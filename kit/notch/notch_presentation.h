#pragma once

namespace orbly {

// What the notch shows, from least to most.
enum class NotchPresentation {
    collapsed,     // only the notch (or the strip or pill in its place)
    liveActivity,  // a live activity beside the notch, for a limited time
    earPeek,       // the ear under the pointer dropped a short peek
    expanded,      // the panel is open under the notch
};

}  // namespace orbly
