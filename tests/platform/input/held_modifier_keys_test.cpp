/*
 * Checks how X key events become the set of modifiers held down. A keysym names a modifier key, a
 * table built from such names says which keycodes matter, and presses and releases then change the
 * flags. The last test covers the clock that turns the server's wrapping milliseconds into
 * steadily counting seconds.
 */
#include "platform/input/held_modifier_keys.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

namespace orbly::platform {
namespace {

TEST(ModifierKeyForKeysym, NamesTheModifierKeys) {
    EXPECT_EQ(modifierKeyForKeysym(XK_Alt_R), ModifierKey::rightOption);
    // AltGr gives this keysym on many layouts, so it counts as the right Option key just as Alt_R
    // does.
    EXPECT_EQ(modifierKeyForKeysym(XK_ISO_Level3_Shift), ModifierKey::rightOption);
    EXPECT_EQ(modifierKeyForKeysym(XK_Meta_L), ModifierKey::leftOption);
    EXPECT_EQ(modifierKeyForKeysym(XK_Super_R), ModifierKey::rightCommand);
    EXPECT_EQ(modifierKeyForKeysym(XK_Control_R), ModifierKey::rightControl);
    EXPECT_FALSE(modifierKeyForKeysym(XK_a));
    // X treats Caps Lock as a modifier, but it has no ModifierKey here.
    EXPECT_FALSE(modifierKeyForKeysym(XK_Caps_Lock));
}

class HeldModifierKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Indexed by keycode, which X keeps in one byte, so 256 entries cover every key. An empty
        // entry is a key that is no modifier.
        std::array<std::optional<ModifierKey>, 256> keys{};
        keys[37] = ModifierKey::leftControl;
        keys[50] = ModifierKey::leftShift;
        keys[64] = ModifierKey::leftOption;
        keys[108] = ModifierKey::rightOption;
        keys[133] = ModifierKey::leftCommand;
        held_.setKeycodes(keys);
    }

    HeldModifierKeys held_;
};

TEST_F(HeldModifierKeysTest, FlagsFollowThePressesAndReleases) {
    EXPECT_TRUE(held_.press(108));
    EXPECT_EQ(held_.flags(), ModifierFlags::option | ModifierFlags::rightOption);
    EXPECT_TRUE(held_.press(64));
    EXPECT_EQ(held_.flags(), ModifierFlags::option | ModifierFlags::rightOption | ModifierFlags::leftOption);
    EXPECT_TRUE(held_.release(108));
    // The general option flag stays as long as either side is down; only the flag of the released
    // side goes.
    EXPECT_EQ(held_.flags(), ModifierFlags::option | ModifierFlags::leftOption);
    EXPECT_TRUE(held_.press(37));
    EXPECT_TRUE(held_.press(50));
    EXPECT_TRUE(held_.press(133));
    EXPECT_EQ(held_.flags(), ModifierFlags::option | ModifierFlags::leftOption | ModifierFlags::control |
                                 ModifierFlags::shift | ModifierFlags::command);
}

TEST_F(HeldModifierKeysTest, RepeatsStrayReleasesAndOtherKeysChangeNothing) {
    EXPECT_TRUE(held_.press(37));
    // The result says whether anything changed. A repeated press, a release of a key that was not
    // down and a key outside the table all give false.
    EXPECT_FALSE(held_.press(37));
    EXPECT_FALSE(held_.release(64));
    EXPECT_FALSE(held_.press(38));
    EXPECT_EQ(held_.flags(), ModifierFlags::control);
}

TEST_F(HeldModifierKeysTest, ANewMappingKeepsWhatIsHeldOfTheKeysThatAreStillModifiers) {
    // The mapping can change while Control is down (its press already recorded): its
    // release must still count. A held key that is no modifier any more is let go.
    EXPECT_TRUE(held_.press(37));
    EXPECT_TRUE(held_.press(50));
    std::array<std::optional<ModifierKey>, 256> keys{};
    keys[37] = ModifierKey::leftControl;
    held_.setKeycodes(keys);
    EXPECT_EQ(held_.flags(), ModifierFlags::control);
    // Still down from before the new mapping, so this counts as a repeat.
    EXPECT_FALSE(held_.press(37));
    EXPECT_TRUE(held_.release(37));
    EXPECT_EQ(held_.flags(), ModifierFlags{});
    // The new mapping already let this key go, so its late release is a stray one.
    EXPECT_FALSE(held_.release(50));

    EXPECT_TRUE(held_.press(37));
    held_.releaseAll();
    EXPECT_EQ(held_.flags(), ModifierFlags{});
}

// The server's time is 32 bits of milliseconds and wraps after about 49.7 days. After 0xFFFFFF00,
// which is 4294967.04 s, the value 100 stands for 4294967296 + 100 ms, or 4294967.396 s. The
// timeline remembers earlier values, so the order of these calls matters.
TEST(ServerTimeline, CountsOnAcrossTheWrapOfTheServersClock) {
    ServerTimeline timeline;
    EXPECT_DOUBLE_EQ(timeline.seconds(1500), 1.5);
    EXPECT_DOUBLE_EQ(timeline.seconds(1400), 1.4);  // slightly out of order: no wrap
    EXPECT_DOUBLE_EQ(timeline.seconds(0xFFFFFF00u), 4294967.04);
    EXPECT_DOUBLE_EQ(timeline.seconds(100), 4294967.396);
    EXPECT_DOUBLE_EQ(timeline.seconds(200), 4294967.496);
}

}  // namespace
}  // namespace orbly::platform
