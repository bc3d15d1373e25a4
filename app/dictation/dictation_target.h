#pragma once

#include "kit/dictation/dictation_context.h"
#include "platform/observers/workspace.h"

#include <optional>

namespace orbly {

// Whom a run's text is for, as it was when the run started: the app's context (its
// category and names) and the app with the window that was in front, which the text goes
// into and nowhere else.
struct DictationTarget {
    DictationContext context = DictationContext::unknown();
    // None when no other app was in front.
    std::optional<platform::RunningApplication> app = std::nullopt;

    bool operator==(const DictationTarget&) const = default;
};

}  // namespace orbly
