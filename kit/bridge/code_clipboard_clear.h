#pragma once

#include <cstdint>
#include <optional>

namespace orbly {

// The plan to clear a copied code from the clipboard once its time has come, unless
// something else was copied meanwhile.
struct CodeClipboardClear {
    std::int64_t changeCount = 0;  // the clipboard's change count right after the copy
    double clearAt = 0;            // wall-clock time from which it may be cleared

    // Nothing when clearAfter is absent or not above 0.
    static std::optional<CodeClipboardClear> make(std::int64_t changeCount, std::optional<std::int64_t> clearAfter,
                                                  double now);
    // True when nobody has copied since (same change count) and the time has come.
    bool shouldClear(std::int64_t currentChangeCount, double now) const;
    // Follows a wall-clock jump; non-finite deltas are ignored.
    void shift(double delta);

    bool operator==(const CodeClipboardClear&) const = default;
};

}  // namespace orbly
