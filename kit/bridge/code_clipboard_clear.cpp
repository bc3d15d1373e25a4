/*
 * Plans one timed clipboard clear: make fixes the moment, shift moves it with the clock, and
 * shouldClear tests it.
 */
#include "kit/bridge/code_clipboard_clear.h"

#include <cmath>

namespace orbly {

std::optional<CodeClipboardClear> CodeClipboardClear::make(std::int64_t changeCount,
                                                           std::optional<std::int64_t> clearAfter, double now) {
    if (!clearAfter || *clearAfter <= 0) {
        return std::nullopt;
    }
    // A copy at 1000 with clearAfter 30 is due from 1030 on, that second included.
    return CodeClipboardClear{changeCount, now + static_cast<double>(*clearAfter)};
}

bool CodeClipboardClear::shouldClear(std::int64_t currentChangeCount, double now) const {
    return currentChangeCount == changeCount && now >= clearAt;
}

void CodeClipboardClear::shift(double delta) {
    if (std::isfinite(delta)) {
        clearAt += delta;
    }
}

}  // namespace orbly
