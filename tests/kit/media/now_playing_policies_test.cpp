/*
 * Exercises the small decision rules around now-playing access: whether a player may be scripted,
 * which private media path suits a system version, and whether playback needs following at all.
 * The bounded cache is tested here too, for its eviction order and its smallest capacity. Most
 * tests walk a table of inputs and expected results, so a new rule usually means a new row. The
 * activity tests go from plain facts to a stored layout string, which has to lead to the same
 * answers.
 */
#include "kit/media/automation_gate.h"
#include "kit/media/bounded_cache.h"
#include "kit/media/now_playing_activity.h"
#include "kit/media/private_media_path.h"

#include "kit/notch/jar_layout.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>

namespace orbly {
namespace {

// Zero, -1744 and -1743 have meanings of their own. The other two codes, one negative and one
// positive, both end up as unavailable.
TEST(AutomationPermission, FromStatus) {
    EXPECT_EQ(automationPermission(0), AutomationPermission::granted);
    EXPECT_EQ(automationPermission(-1744), AutomationPermission::notDetermined);
    EXPECT_EQ(automationPermission(-1743), AutomationPermission::denied);
    EXPECT_EQ(automationPermission(-600), AutomationPermission::unavailable);
    EXPECT_EQ(automationPermission(1), AutomationPermission::unavailable);
}

TEST(AutomationGate, PollsOnlyWhenGrantedAndAttemptsUnlessDenied) {
    const QString music = u"com.apple.Music"_qs;
    struct Case {
        std::optional<AutomationPermission> recorded;
        bool granted;
        bool mayAttempt;
    };
    // Polling needs a recorded grant, while a single attempt is blocked by a recorded denial
    // alone. An unknown, undetermined or unavailable player may therefore still be tried, which
    // gives its status a chance to change.
    const Case cases[] = {
        {std::nullopt, false, true},
        {AutomationPermission::notDetermined, false, true},
        {AutomationPermission::unavailable, false, true},
        {AutomationPermission::denied, false, false},
        {AutomationPermission::granted, true, true},
    };
    for (const auto& c : cases) {
        AutomationGate gate;
        // Without a recorded value the gate stays untouched, so the first row checks that
        // permission() returns nothing rather than some default.
        if (c.recorded) {
            gate.record(*c.recorded, music);
        }
        EXPECT_EQ(gate.permission(music), c.recorded);
        EXPECT_EQ(gate.isGranted(music), c.granted);
        EXPECT_EQ(gate.mayAttempt(music), c.mayAttempt);
        // Another player is untouched.
        EXPECT_TRUE(gate.mayAttempt(u"com.spotify.client"_qs));
    }

    AutomationGate gate;
    gate.record(AutomationPermission::denied, music);
    gate.record(AutomationPermission::granted, music);  // replaces
    EXPECT_TRUE(gate.isGranted(music));
}

TEST(PrivateMediaPath, ChooseByVersion) {
    struct Case {
        int major;
        int minor;
        bool enabled;
        PrivateMediaPath path;
    };
    // The borders lie between 13.6 and 14.0, where a path first appears, and between 15.3 and
    // 15.4, where it changes from inProcess to adapter. The minor number therefore matters within
    // 15. The disabled rows give none even on versions that otherwise have a path.
    const Case cases[] = {
        {15, 3, true, PrivateMediaPath::inProcess}, {15, 4, true, PrivateMediaPath::adapter},
        {26, 0, true, PrivateMediaPath::adapter},   {14, 0, true, PrivateMediaPath::inProcess},
        {13, 6, true, PrivateMediaPath::none},      {15, 4, false, PrivateMediaPath::none},
        {14, 2, false, PrivateMediaPath::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(choosePrivateMediaPath(c.major, c.minor, c.enabled), c.path)
            << c.major << "." << c.minor << " " << c.enabled;
    }
    for (const auto path :
         {PrivateMediaPath::inProcess, PrivateMediaPath::adapter, PrivateMediaPath::none}) {
        EXPECT_EQ(privateMediaPathFromString(toString(path)), path);
    }
    EXPECT_EQ(toString(PrivateMediaPath::inProcess), u"inProcess");
    // The text must match exactly: "None" with a capital is not accepted.
    EXPECT_FALSE(privateMediaPathFromString(u"None"));
}

using Cache = BoundedCache<std::string, int>;

TEST(BoundedCache, EvictsTheLeastRecentlyUsed) {
    Cache cache(2);
    cache.setValue(1, "a");
    cache.setValue(2, "b");
    // This read is a step of the test, not just a check: it moves "a" to the recent end, turning
    // the order a, b into b, a. Storing "c" then drops "b" from the front. Without the read, "a"
    // would be the one to go.
    EXPECT_EQ(cache.value("a"), 1);
    cache.setValue(3, "c");
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_FALSE(cache.value("b"));
    EXPECT_EQ(cache.order, (std::vector<std::string>{"a", "c"}));
}

TEST(BoundedCache, RefreshingAKeyInAFullCacheEvictsNothing) {
    Cache cache(2);
    cache.setValue(1, "a");
    cache.setValue(2, "b");
    // The key is already present, so its value is replaced and it moves to the recent end. No slot
    // is needed, and "b" must survive.
    cache.setValue(10, "a");
    EXPECT_EQ(cache.count(), 2u);
    // Compare the order before reading any values, since a successful read changes it.
    EXPECT_EQ(cache.order, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(cache.value("a"), 10);
    EXPECT_EQ(cache.value("b"), 2);
}

TEST(BoundedCache, MissChangesNothingAndCapacityIsAtLeastOne) {
    Cache cache(3);
    cache.setValue(1, "a");
    cache.setValue(2, "b");
    // The copy is taken before the failed lookup, so the comparison can show that asking for an
    // unknown key leaves no trace.
    const Cache before = cache;
    EXPECT_FALSE(cache.value("z"));
    EXPECT_EQ(cache, before);

    // Zero and negative capacities are raised to 1, so the cache still holds the latest value:
    // storing "b" pushes out "a".
    for (const int capacity : {0, -5}) {
        Cache tiny(capacity);
        EXPECT_EQ(tiny.capacity, 1);
        tiny.setValue(1, "a");
        tiny.setValue(2, "b");
        EXPECT_EQ(tiny.count(), 1u);
        EXPECT_EQ(tiny.value("b"), 2);
        EXPECT_FALSE(tiny.value("a"));
    }
    EXPECT_EQ(scriptCacheCapacity, 16);
}

TEST(NowPlayingActivity, ActiveOnlyWhenWantedAndAwake) {
    EXPECT_FALSE(NowPlayingActivity{}.isActive());
    EXPECT_TRUE(NowPlayingActivity{.jarEnabled = true}.isActive());
    // One blocking fact is enough to stop the activity, even with the jar enabled. The extra
    // parentheses keep the macro from splitting its argument at the comma inside the braces.
    EXPECT_FALSE((NowPlayingActivity{.systemAsleep = true, .jarEnabled = true}.isActive()));
    EXPECT_FALSE((NowPlayingActivity{.displaysAsleep = true, .jarEnabled = true}.isActive()));
    EXPECT_FALSE((NowPlayingActivity{.screenLocked = true, .jarEnabled = true}.isActive()));
    EXPECT_FALSE((NowPlayingActivity{.sessionInactive = true, .jarEnabled = true}.isActive()));
}

TEST(NowPlayingActivity, JarEnabled) {
    using Facts = NowPlayingActivity::JarFacts;
    struct Case {
        const char* name;
        Facts facts;
        bool enabled;
    };
    // The facts are, in order, the stored switch, shown in the panel and shown in the ears. The
    // jar counts as enabled when the switch is not off and at least one place shows it. A missing
    // switch does not count as off, so the fifth row is true.
    const Case cases[] = {
        {"home jar disabled, ears on", {false, true, true}, false},
        {"home enabled, out of ears and panel", {true, false, false}, false},
        {"home in panel", {true, true, false}, true},
        {"ears only", {true, false, true}, true},
        {"no stored state, panel shows home", {std::nullopt, true, false}, true},
        {"no stored state, nothing shows it", {std::nullopt, false, false}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NowPlayingActivity::jarEnabledIn(c.facts), c.enabled) << c.name;
    }
}

TEST(NowPlayingActivity, JarEnabledReadsTheLayout) {
    const struct {
        const char* stored;
        // The three digits of the stored text follow the order of the facts above: switch, panel,
        // ears.
        bool enabled;
    } cases[] = {
        {"home:110", true},   // in the panel
        {"home:101", true},   // in the ears only
        {"home:100", false},  // enabled, shown nowhere
        {"home:011", false},  // switched off wins
    };
    for (const auto& c : cases) {
        const auto layout = JarLayout::fromStorageString(QString::fromLatin1(c.stored));
        // Stops the test when the text does not parse, because the next line dereferences the
        // result.
        ASSERT_TRUE(layout) << c.stored;
        EXPECT_EQ(NowPlayingActivity::jarEnabledIn(*layout), c.enabled) << c.stored;
    }
    EXPECT_TRUE(NowPlayingActivity::jarEnabledIn(JarLayout::standard()));
}

}  // namespace
}  // namespace orbly
