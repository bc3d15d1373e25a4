#pragma once

#include <vector>

namespace orbly::platform {

// The feedback patterns the notch plays.
enum class HapticPattern { generic, alignment, levelChange };

// Plays haptic feedback on the pointing device. Linux desktops have no haptic touchpads
// to drive, so the backend plays nothing; the callers still go through here.
class HapticPerformer {
public:
    virtual ~HapticPerformer() = default;
    virtual void perform(HapticPattern pattern) = 0;
};

class NoHapticPerformer final : public HapticPerformer {
public:
    void perform(HapticPattern) override {}
};

// For tests: remembers what was played.
class FakeHapticPerformer final : public HapticPerformer {
public:
    void perform(HapticPattern pattern) override { played.push_back(pattern); }
    std::vector<HapticPattern> played;
};

}  // namespace orbly::platform
