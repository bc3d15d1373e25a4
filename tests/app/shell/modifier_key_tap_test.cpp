/*
 * Feeds made-up key events to the modifier-key watcher and checks the pressed, released and abort
 * events that come out. A fake keyboard takes flag changes and key downs with explicit times, so
 * no test has to wait. Each test first starts the watcher on a trigger key, then sends events and
 * compares the recorded list. The last test puts two watchers on one fake to show how they share
 * it.
 */
#include "app/shell/double_control_monitor.h"
#include "app/shell/modifier_key_tap.h"

#include "platform/input/fake_key_event_tap.h"

#include <gtest/gtest.h>

#include <vector>

namespace orbly {
namespace {

using Event = ModifierHoldDetector::Event;
using F = platform::ModifierFlags;

struct TapFixture {
    TapFixture() {
        tap.onEvent = [this](Event e) { events.push_back(e); };
    }
    // Declared before tap, so it is built first and outlives the watcher that holds its address.
    platform::FakeKeyEventTap keys;
    ModifierKeyTap tap{&keys};
    std::vector<Event> events;
};

TEST(ModifierKeyTap, HoldingFnAndTypingAbortsOnce) {
    TapFixture f;
    ASSERT_TRUE(f.tap.start(DictationTriggerKey::fn));
    EXPECT_TRUE(f.tap.start(DictationTriggerKey::fn));
    EXPECT_TRUE(f.keys.isRunning());
    // Fn goes down at 1 and gives pressed; the first key at 1.1 turns the hold into an abort. The
    // second key and the release at 1.3 add nothing, which leaves two events.
    f.keys.sendFlagsChanged(F::function, 1);
    f.keys.sendKeyDown(F::function, 1.1);
    f.keys.sendKeyDown(F::function, 1.2);
    f.keys.sendFlagsChanged(F{}, 1.3);
    EXPECT_EQ(f.events, (std::vector<Event>{Event::pressed, Event::abort}));
    f.keys.sendFlagsChanged(F::function, 2);
    f.keys.sendFlagsChanged(F{}, 2.5);
    EXPECT_EQ(f.events.back(), Event::released);
}

TEST(ModifierKeyTap, AnotherKeyReplacesTheWatchAndShortcutStopsIt) {
    TapFixture f;
    ASSERT_TRUE(f.tap.start(DictationTriggerKey::fn));
    ASSERT_TRUE(f.tap.start(DictationTriggerKey::rightOption));
    EXPECT_EQ(f.tap.key(), DictationTriggerKey::rightOption);
    f.keys.sendFlagsChanged(F::function, 1);
    EXPECT_TRUE(f.events.empty());
    f.keys.sendFlagsChanged(F::option | F::rightOption, 2);
    f.keys.sendFlagsChanged(F{}, 3);
    EXPECT_EQ(f.events, (std::vector<Event>{Event::pressed, Event::released}));

    // The shortcut trigger needs no watching, so start succeeds and yet leaves the tap stopped.
    EXPECT_TRUE(f.tap.start(DictationTriggerKey::shortcut));
    EXPECT_FALSE(f.tap.isRunning());
    EXPECT_FALSE(f.keys.isRunning());
    f.keys.sendFlagsChanged(F::option | F::rightOption, 4);
    EXPECT_EQ(f.events.size(), 2u);
}

TEST(ModifierKeyTap, AKeyboardThatCannotBeWatchedIsReported) {
    TapFixture f;
    f.keys.setFunctionKeyUnavailable(
        platform::InputError{platform::InputError::Kind::functionKeyUnavailable, {}, 0});
    EXPECT_FALSE(f.tap.start(DictationTriggerKey::fn));
    EXPECT_FALSE(f.tap.isRunning());
    // The right Option key is still there.
    EXPECT_TRUE(f.tap.start(DictationTriggerKey::rightOption));
    f.tap.stop();
    // The stop above matters: this start has to bring the keyboard up again, and so meets the
    // failure.
    f.keys.failNextStart(platform::InputError{platform::InputError::Kind::extensionMissing, "RECORD", 0});
    EXPECT_FALSE(f.tap.start(DictationTriggerKey::rightOption));
    EXPECT_FALSE(f.keys.isRunning());
    EXPECT_FALSE(ModifierKeyTap::fnKeyHasSystemAction());
}

TEST(ModifierKeyTap, FlagsMapToTheDetectorsBits) {
    using Flag = ModifierHoldDetector::Flag;
    EXPECT_EQ(ModifierKeyTap::detectorFlags(F::option | F::rightOption), Flag::option | Flag::rightOptionDevice);
    EXPECT_EQ(ModifierKeyTap::detectorFlags(F::shift | F::control | F::command | F::function | F::leftOption),
              Flag::shift | Flag::control | Flag::command | Flag::function | Flag::leftOptionDevice);
}

TEST(KeyTapLease, TheTapRunsWhileAnyWatcherHoldsIt) {
    platform::FakeKeyEventTap keys;
    ModifierKeyTap dictation(&keys);
    DoubleControlMonitor doubleControl(&keys);
    ASSERT_TRUE(dictation.start(DictationTriggerKey::rightOption));
    doubleControl.setEnabled(true);
    // Double Control still holds the tap, so this stop must not end it.
    dictation.stop();
    EXPECT_TRUE(keys.isRunning());
    doubleControl.setEnabled(false);
    EXPECT_FALSE(keys.isRunning());
}

}  // namespace
}  // namespace orbly
