/*
 * Drives a hold detector with made-up modifier states and compares the event that comes back from
 * each call. The detector carries state between calls, so the order of the calls is the scenario
 * itself, and several tests go on with the same object to show that a finished hold leaves nothing
 * behind. A hold can end through handle or checkRelease, and abortHold or a foreign modifier makes
 * that end silent.
 */
#include "kit/dictation/modifier_hold_detector.h"

#include <gtest/gtest.h>

#include <vector>

namespace orbly {
namespace {

using Event = ModifierHoldDetector::Event;
using Flag = ModifierHoldDetector::Flag;
using Result = std::optional<Event>;

constexpr std::uint64_t fn = Flag::function;
// Both bits are needed: the general option bit is the same for the left and right key, and the
// device bit tells them apart.
constexpr std::uint64_t rightOption = Flag::option | Flag::rightOptionDevice;
constexpr std::uint64_t leftOption = Flag::option | Flag::leftOptionDevice;

// Each value is the full set of modifiers down at that moment, not a change, so 0 means that all
// are up. Empty results are kept, so positions match the input.
std::vector<Result> feed(ModifierHoldDetector& d, const std::vector<std::uint64_t>& flags) {
    std::vector<Result> out;
    for (std::uint64_t f : flags) {
        out.push_back(d.handle(f));
    }
    return out;
}

TEST(ModifierHoldDetector, FnHeldAloneIsPressedAndReleased) {
    ModifierHoldDetector d{DictationTriggerKey::fn};
    EXPECT_EQ(feed(d, {fn, 0}), (std::vector<Result>{Event::pressed, Event::released}));
    EXPECT_FALSE(d.isDown);
    // Fn together with another modifier is a shortcut, not a hold.
    EXPECT_EQ(d.handle(fn | Flag::shift), std::nullopt);
    EXPECT_FALSE(d.isDown);
}

TEST(ModifierHoldDetector, AnotherModifierAbortsOnceAndTheHoldEndsSilently) {
    ModifierHoldDetector d{DictationTriggerKey::fn};
    // Going back to fn alone in the fourth step must not count as a new press. Only the 0 ends the
    // aborted hold, and it does so without a released event.
    EXPECT_EQ(feed(d, {fn, fn | Flag::command, fn | Flag::command | Flag::shift, fn, 0}),
              (std::vector<Result>{Event::pressed, Event::abort, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_FALSE(d.aborted);
    // The next hold starts afresh.
    EXPECT_EQ(feed(d, {fn, 0}), (std::vector<Result>{Event::pressed, Event::released}));
}

TEST(ModifierHoldDetector, TypedKeyAbortsTheHoldOnce) {
    ModifierHoldDetector d{DictationTriggerKey::fn};
    EXPECT_EQ(d.abortHold(), std::nullopt);  // nothing held
    d.handle(fn);
    EXPECT_EQ(d.abortHold(), Event::abort);
    EXPECT_EQ(d.abortHold(), std::nullopt);
    EXPECT_EQ(d.handle(0), std::nullopt);
}

TEST(ModifierHoldDetector, RightOptionIgnoresItsOwnOptionBitButNotTheLeftKey) {
    ModifierHoldDetector d{DictationTriggerKey::rightOption};
    EXPECT_EQ(feed(d, {rightOption, 0}), (std::vector<Result>{Event::pressed, Event::released}));
    // The left key alone, or with the right one before a hold, starts nothing.
    EXPECT_EQ(feed(d, {leftOption, leftOption | rightOption}), (std::vector<Result>{std::nullopt, std::nullopt}));
    EXPECT_EQ(d.handle(0), std::nullopt);
    // During a hold the left key aborts; releasing the right key then ends it silently.
    EXPECT_EQ(feed(d, {rightOption, rightOption | leftOption, leftOption, 0}),
              (std::vector<Result>{Event::pressed, Event::abort, std::nullopt, std::nullopt}));
    // Fn counts as another modifier for the right Option key.
    EXPECT_EQ(feed(d, {rightOption, rightOption | fn}), (std::vector<Result>{Event::pressed, Event::abort}));
}

TEST(ModifierHoldDetector, ShortcutOnlyEndsAHoldStillMarkedDown) {
    ModifierHoldDetector d{DictationTriggerKey::shortcut};
    EXPECT_EQ(d.handle(fn), std::nullopt);
    // No flag state presses a shortcut trigger, so the test sets the field by hand. Even with fn
    // still down, the next call then reports the release.
    d.isDown = true;
    EXPECT_EQ(d.handle(fn), Event::released);
    d.isDown = true;
    EXPECT_EQ(d.checkRelease(fn), Event::released);
}

TEST(ModifierHoldDetector, CheckReleaseEndsAHoldWhoseKeyWentUpUnseen) {
    ModifierHoldDetector d{DictationTriggerKey::fn};
    EXPECT_EQ(d.checkRelease(0), std::nullopt);
    d.handle(fn);
    EXPECT_EQ(d.checkRelease(fn), std::nullopt);
    // Shift is down but fn is not, and the missing trigger key alone decides.
    EXPECT_EQ(d.checkRelease(Flag::shift), Event::released);
    EXPECT_FALSE(d.isDown);
    d.handle(fn);
    d.abortHold();
    // After an abort the release gives no event, yet the aborted mark is still cleared.
    EXPECT_EQ(d.checkRelease(0), std::nullopt);
    EXPECT_FALSE(d.aborted);
}

TEST(DictationTriggerKey, RawValuesRoundTrip) {
    for (DictationTriggerKey key : allDictationTriggerKeys) {
        EXPECT_EQ(dictationTriggerKeyFromString(toString(key)), key);
    }
    EXPECT_EQ(dictationTriggerKeyFromString(u"Fn"), std::nullopt);
    EXPECT_TRUE(isModifierHold(DictationTriggerKey::rightOption));
    EXPECT_FALSE(isModifierHold(DictationTriggerKey::shortcut));
}

}  // namespace
}  // namespace orbly
