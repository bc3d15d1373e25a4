/*
 * Drives the fake input sources by hand and watches what they emit through QSignalSpy. A fake
 * sends events between a successful start and its stop, can be told to fail, and keeps a state
 * that can be read at any time and set without an event. The last test covers the texts that
 * InputError makes for people to read.
 */
#include "platform/input/fake_drag_pasteboard.h"
#include "platform/input/fake_global_hot_keys.h"
#include "platform/input/fake_key_event_tap.h"
#include "platform/input/fake_pointer_monitor.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace orbly::platform {
namespace {

// The two chords share their modifiers and differ in the key code alone, so they are equal only to
// code that ignores the key.
const HotKeySpec kToggle{45, HotKeyModifiers{3}};
const HotKeySpec kPalette{40, HotKeyModifiers{3}};

TEST(FakePointerMonitor, SendsEventsOnlyWhileRunningAndTracksTheLeftButton) {
    FakePointerMonitor monitor;
    QSignalSpy pointer(&monitor, &PointerMonitor::pointerEvent);
    QSignalSpy scroll(&monitor, &PointerMonitor::scrollEvent);
    // One planned failure serves one start(): the first call below fails and the second succeeds.
    monitor.failNextStart({InputError::Kind::extensionMissing, QStringLiteral("RECORD"), 0});
    ASSERT_FALSE(monitor.start());
    monitor.sendPointerEvent(PointerEventType::mouseMoved, {1, 2});
    EXPECT_TRUE(pointer.isEmpty());

    ASSERT_TRUE(monitor.start());
    monitor.sendPointerEvent(PointerEventType::leftMouseDown, {5, 6});
    // The button state comes from the events sent, so the up event below clears it again.
    EXPECT_EQ(monitor.pressedMouseButtons(), kLeftMouseButton);
    EXPECT_EQ(monitor.mouseLocation(), (Point{5, 6}));
    monitor.sendPointerEvent(PointerEventType::leftMouseUp, {5, 6});
    EXPECT_EQ(monitor.pressedMouseButtons(), 0u);
    monitor.sendScroll({ScrollPhase::began, 0, 3, true, false, {7, 8}});
    // The down and the up. The move sent before the successful start is not here, and the scroll
    // has a signal of its own.
    ASSERT_EQ(pointer.count(), 2);
    EXPECT_EQ(pointer.at(0).at(0).value<PointerEvent>(), (PointerEvent{PointerEventType::leftMouseDown, {5, 6}}));
    ASSERT_EQ(scroll.count(), 1);
    // A scroll carries a location too, and it becomes the pointer's latest one.
    EXPECT_EQ(monitor.mouseLocation(), (Point{7, 8}));

    // A move the monitor missed.
    monitor.setMouseLocation({9, 9});
    EXPECT_EQ(monitor.mouseLocation(), (Point{9, 9}));
    // Setting the location changes what a reader is told but emits nothing, so the count stays at
    // two.
    EXPECT_EQ(pointer.count(), 2);
}

TEST(FakeGlobalHotKeys, RefusesWhatTheTestSaysAndPressesWhatIsRegistered) {
    FakeGlobalHotKeys keys;
    QSignalSpy pressed(&keys, &GlobalHotKeys::pressed);
    // Two ways to be refused: a whole chord that another program holds, and a key code that cannot
    // be used, here asked for with modifiers the setup never named.
    keys.holdElsewhere(kPalette);
    keys.setKeyUnavailable(49);
    const auto taken = keys.registerHotKey(2, kPalette);
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().kind, InputError::Kind::chordTaken);
    EXPECT_EQ(taken.error().code, 10);
    EXPECT_EQ(keys.registerHotKey(1, {49, HotKeyModifiers{8}}).error().kind, InputError::Kind::keyUnavailable);
    ASSERT_TRUE(keys.registerHotKey(3, kToggle));
    // Duplicates are found by chord, not by id: 4 is a new id, but id 3 already has this chord.
    EXPECT_EQ(keys.registerHotKey(4, kToggle).error().kind, InputError::Kind::duplicateChord);

    QSignalSpy released(&keys, &GlobalHotKeys::released);
    // This chord was refused above, so pressing it reports false and emits nothing. That is why
    // one signal is counted after two presses.
    EXPECT_FALSE(keys.press(kPalette));
    EXPECT_TRUE(keys.press(kToggle));
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.at(0).at(0).value<std::uint32_t>(), 3u);
    EXPECT_FALSE(keys.release(kPalette));
    EXPECT_TRUE(keys.release(kToggle));
    ASSERT_EQ(released.count(), 1);
    EXPECT_EQ(released.at(0).at(0).value<std::uint32_t>(), 3u);

    // Registering id 3 again replaces its chord, so the old one no longer answers.
    ASSERT_TRUE(keys.registerHotKey(3, {37, HotKeyModifiers{3}}));
    EXPECT_FALSE(keys.press(kToggle));
    keys.unregisterAll();
    EXPECT_TRUE(keys.registered().empty());
    // Refused calls count as well: ids 2, 1, 3, 4 and 3 again make five.
    EXPECT_EQ(keys.registerCalls(), 5);
}

TEST(FakeKeyEventTap, SendsWhileRunningAndReportsTheFunctionKey) {
    FakeKeyEventTap tap;
    QSignalSpy flags(&tap, &KeyEventTap::flagsChanged);
    QSignalSpy keys(&tap, &KeyEventTap::keyDown);
    tap.failNextStart({InputError::Kind::noDisplay, QStringLiteral(":9"), 0});
    EXPECT_FALSE(tap.start());
    tap.sendFlagsChanged(ModifierFlags::control, 1);
    EXPECT_TRUE(flags.isEmpty());
    ASSERT_TRUE(tap.start());
    tap.sendFlagsChanged(ModifierFlags::option | ModifierFlags::rightOption, 2);
    tap.sendKeyDown(ModifierFlags::option | ModifierFlags::rightOption, 2.5);
    // One signal only, because the flags sent before the tap was running were dropped.
    ASSERT_EQ(flags.count(), 1);
    EXPECT_EQ(flags.at(0).at(0).value<ModifierFlags>(), ModifierFlags::option | ModifierFlags::rightOption);
    EXPECT_EQ(flags.at(0).at(1).toDouble(), 2);
    EXPECT_EQ(keys.count(), 1);
    EXPECT_EQ(tap.currentFlags(), ModifierFlags::option | ModifierFlags::rightOption);
    // A release the tap never reported.
    tap.setCurrentFlags(ModifierFlags{});
    EXPECT_EQ(tap.currentFlags(), ModifierFlags{});
    // Empty flags mean that nothing is held; nullopt means that there is no reading at all.
    // Callers have to tell the two apart.
    tap.setCurrentFlags(std::nullopt);
    EXPECT_FALSE(tap.currentFlags());

    EXPECT_FALSE(tap.functionKeyUnavailable());
    tap.setFunctionKeyUnavailable(InputError{InputError::Kind::functionKeyUnavailable, {}, 0});
    EXPECT_TRUE(tap.functionKeyUnavailable());
}

TEST(FakeDragPasteboard, CountsDragsAndHoldsTypesBackUntilTheyArrive) {
    FakeDragPasteboard pasteboard;
    QSignalSpy changed(&pasteboard, &DragPasteboard::changed);
    QSignalSpy typesChanged(&pasteboard, &DragPasteboard::typesChanged);
    EXPECT_EQ(pasteboard.changeCount(), 0);
    // Before the first drag the list is empty but known. An unknown list is nullopt, as for the
    // pending drag below.
    EXPECT_EQ(pasteboard.types(), QStringList());

    pasteboard.beginDrag({"text/uri-list"});
    EXPECT_EQ(pasteboard.changeCount(), 1);
    EXPECT_EQ(pasteboard.types(), QStringList{"text/uri-list"});
    pasteboard.beginDragWithPendingTypes();
    EXPECT_EQ(pasteboard.changeCount(), 2);
    EXPECT_EQ(pasteboard.types(), std::nullopt);
    pasteboard.resolveTypes({"UTF8_STRING"});
    EXPECT_EQ(pasteboard.types(), QStringList{"UTF8_STRING"});
    // Three calls were made but only two of them began a drag, so `changed` agrees with the change
    // count.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(typesChanged.count(), 2);
}

TEST(InputError, DescribesItself) {
    const InputError errors[] = {
        {InputError::Kind::noDisplay, QStringLiteral(":3"), 0},
        {InputError::Kind::extensionMissing, QStringLiteral("RECORD"), 0},
        {InputError::Kind::requestFailed, QStringLiteral("GrabKey"), 11},
        {InputError::Kind::chordTaken, {}, 10},
        {InputError::Kind::keyUnavailable, QStringLiteral("⌃⌥N"), 0},
        {InputError::Kind::duplicateChord, {}, 0},
        {InputError::Kind::functionKeyUnavailable, {}, 0},
    };
    EXPECT_EQ(errors[0].description(), QStringLiteral("cannot open the X display \":3\""));
    EXPECT_EQ(errors[2].description(), QStringLiteral("the X server refused GrabKey (error 11)"));
    EXPECT_EQ(errors[3].description(), QStringLiteral("another program holds the key combination (error 10)"));
    // Some of these kinds carry neither a detail nor a code, and still have to give a text.
    for (const InputError& error : errors) {
        EXPECT_FALSE(error.description().isEmpty());
    }
}

}  // namespace
}  // namespace orbly::platform
