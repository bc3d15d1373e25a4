#include "tests/app/shell/shell_fixture.h"

#include "app/shell/hot_key_center.h"
#include "kit/notch/orbly_defaults.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

const HotKeySpec homeKey{4, HotKeyModifiers::control | HotKeyModifiers::option};     // ⌃⌥H
const HotKeySpec paletteKey{40, HotKeyModifiers::control | HotKeyModifiers::option};  // ⌃⌥K
const HotKeySpec toggleKey{45, HotKeyModifiers::control | HotKeyModifiers::option};   // ⌃⌥N

HotKeyMap threeBindings() {
    return HotKeyMap({{HotKeyTarget::palette(), paletteKey},
                      {HotKeyTarget::forJar(Jar::home), homeKey},
                      {HotKeyTarget::togglePanel(), toggleKey}});
}

TEST(HotKeyCenter, IdsFollowTheSortedTargetsAndSurviveARefusal) {
    platform::FakeGlobalHotKeys keys;
    HotKeyCenter center(keys);
    std::vector<QString> pressed;
    center.onPress = [&](const HotKeyTarget& target) { pressed.push_back(target.rawValue()); };
    keys.holdElsewhere(paletteKey);
    center.map = threeBindings();
    center.apply();

    // home 1, palette 2 (refused), toggle 3.
    ASSERT_EQ(center.targets().size(), 2u);
    EXPECT_EQ(center.targets().at(1), HotKeyTarget::forJar(Jar::home));
    EXPECT_EQ(center.targets().at(3), HotKeyTarget::togglePanel());
    EXPECT_EQ(keys.registered().at(3), toggleKey);

    center.press(2);
    EXPECT_TRUE(keys.press(toggleKey));
    // The desktop's press arrives after the current event.
    EXPECT_TRUE(pressed.empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pressed.empty(); }, 5000));
    EXPECT_EQ(pressed, (std::vector<QString>{"toggle"}));

    // Suspended: presses are ignored though the keys stay registered.
    center.suspended = true;
    center.press(1);
    EXPECT_EQ(pressed.size(), 1u);
    center.suspended = false;

    // The same map again: the same ids.
    const int calls = keys.registerCalls();
    center.apply();
    EXPECT_EQ(keys.registerCalls(), calls + 3);
    EXPECT_EQ(center.targets().at(1), HotKeyTarget::forJar(Jar::home));

    // An empty map unregisters everything.
    center.map = HotKeyMap();
    center.apply();
    EXPECT_TRUE(center.targets().empty());
    EXPECT_TRUE(keys.registered().empty());
}

// What the desktop refused is told to the settings, with the reason, until an apply
// succeeds; unregistering for a recorder says nothing new.
TEST(HotKeyCenter, ReportsTheChordsItCouldNotRegister) {
    platform::FakeGlobalHotKeys keys;
    HotKeyCenter center(keys);
    keys.holdElsewhere(paletteKey);
    keys.setKeyUnavailable(homeKey.keyCode);
    QSignalSpy changed(&center, &HotKeyCenter::refusalsChanged);
    center.map = threeBindings();
    const HotKeyCenter::Refusals expected{
        {HotKeyTarget::palette(), {platform::InputError::Kind::chordTaken, {}, 10}},
        {HotKeyTarget::forJar(Jar::home), {platform::InputError::Kind::keyUnavailable, homeKey.displayString(), 0}},
    };
    EXPECT_EQ(center.apply(), expected);
    EXPECT_EQ(center.refusals(), expected);
    EXPECT_EQ(changed.count(), 1);

    center.unregisterAll();
    EXPECT_EQ(center.refusals(), expected);
    EXPECT_EQ(center.apply(), expected);
    EXPECT_EQ(changed.count(), 1);

    // The palette moves to a free chord: only home is left refused.
    center.map.assign(HotKeySpec{35, paletteKey.modifiers}, HotKeyTarget::palette());
    EXPECT_EQ(center.apply(), (HotKeyCenter::Refusals{*expected.find(HotKeyTarget::forJar(Jar::home))}));
    EXPECT_EQ(changed.count(), 2);
    center.map = HotKeyMap();
    EXPECT_TRUE(center.apply().empty());
    EXPECT_TRUE(center.refusals().empty());
    EXPECT_EQ(changed.count(), 3);
}

TEST(HotKeyCenter, TheControllerRegistersTheStoredKeysAndActsOnPresses) {
    ShellFixture f;
    NotchController& c = f.start();
    // The defaults: the toggle on ⌃⌥N and the palette on ⌃⌥K.
    EXPECT_EQ(f.hotKeyBackend.registered().size(), 2u);
    ASSERT_TRUE(f.hotKeyBackend.press(toggleKey));
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.isOpen(); }, 5000));

    // A changed setting registers again, unless a recorder waits for keys.
    f.hotKeys.suspended = true;
    f.settings.setValue(QString(OrblyDefaults::hotKeys), threeBindings().storageString());
    EXPECT_EQ(f.hotKeys.map, threeBindings());
    EXPECT_EQ(f.hotKeyBackend.registered().size(), 2u);
    f.hotKeys.suspended = false;
    f.settings.setValue(QString(OrblyDefaults::hotKeys), HotKeyMap().storageString());
    EXPECT_TRUE(f.hotKeyBackend.registered().empty());
    // An unrelated setting registers nothing again.
    const int calls = f.hotKeyBackend.registerCalls();
    f.settings.setValue(QString(OrblyDefaults::hoverDelay), 0.3);
    EXPECT_EQ(f.hotKeyBackend.registerCalls(), calls);
}

}  // namespace
}  // namespace orbly::test
