/*
 * Checks when the panel should give way to the app in front, either because the user listed that
 * app or because it fills the display. The list tests follow identifiers from the stored string
 * through trimming, duplicate removal and editing, and back to the string. The detector tests feed
 * window snapshots, a display rectangle and its top insets into one decision, and vary one
 * condition at a time.
 */
#include "kit/notch/app_hide_list.h"
#include "kit/notch/full_screen_detector.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace orbly {
namespace {

using namespace Qt::StringLiterals;

TEST(AppHideList, NormalisesTheStoredForm) {
    // Entries are trimmed, empty ones dropped, and of two that differ only in case the first
    // spelling stays.
    const AppHideList list = AppHideList::fromStoredValue(u" Alpha ;alpha;;beta; "_s);
    EXPECT_EQ(list.bundleIDs(), (QStringList{u"Alpha"_s, u"beta"_s}));
    EXPECT_EQ(list.storedValue(), u"Alpha;beta"_s);

    EXPECT_EQ(AppHideList::fromStoredValue(std::nullopt).storedValue(), QString());
    EXPECT_TRUE(AppHideList::fromStoredValue(QString()).bundleIDs().isEmpty());
    EXPECT_TRUE(AppHideList::fromStoredValue(u";; ;\t"_s).bundleIDs().isEmpty());

    // Only spaces and tabs are trimmed; entries holding ";" never get in.
    const AppHideList built(QStringList{u"\tgamma\t"_s, u"a;b"_s, u"delta\n"_s, u"GAMMA"_s});
    // The newline survives trimming, and "GAMMA" is dropped as a repeat of the trimmed "gamma".
    EXPECT_EQ(built.bundleIDs(), (QStringList{u"gamma"_s, u"delta\n"_s}));
}

TEST(AppHideList, AddsAndRemovesIgnoringCase) {
    AppHideList list = AppHideList::fromStoredValue(u"Alpha;beta"_s);
    const AppHideList before = list;
    // These must leave the list unchanged: a repeat in other case, a blank, an empty text, one
    // holding the separator, which would split into two entries when read back, and a repeat once
    // trimmed.
    for (const QString& ignored : {u"BETA"_s, u"  "_s, u""_s, u"x;y"_s, u" alpha\t"_s}) {
        EXPECT_EQ(list.add(ignored), before) << ignored.toStdString();
    }
    // Adding changes the list itself as well as returning it; the removals below start from these
    // three entries.
    EXPECT_EQ(list.add(u" com.example.Editor "_s).bundleIDs(),
              (QStringList{u"Alpha"_s, u"beta"_s, u"com.example.Editor"_s}));

    list.remove(u"alpha"_s);
    EXPECT_EQ(list.storedValue(), u"beta;com.example.Editor"_s);
    // Removing an identifier that is not listed is a no-op.
    list.remove(u"missing"_s);
    EXPECT_EQ(list.storedValue(), u"beta;com.example.Editor"_s);
}

TEST(AppHideList, ContainsComparesLowerCasedIdentifiers) {
    // The non-ASCII entry shows that lower-casing goes beyond plain letters.
    const AppHideList list(QStringList{u"Alpha"_s, u"ÄPFEL.app"_s});
    EXPECT_TRUE(list.contains(u"ALPHA"_s));
    EXPECT_TRUE(list.contains(u"äpfel.app"_s));
    EXPECT_TRUE(list.contains(u"a\u0308pfel.app"_s));  // the same text, decomposed
    // The whole identifier has to match, not just its beginning.
    EXPECT_FALSE(list.contains(u"alph"_s));
    EXPECT_FALSE(list.contains(std::nullopt));
    EXPECT_FALSE(list.contains(u""_s));
}

TEST(NotchPanelVisibility, NeverHidesForItself) {
    const AppHideList list(QStringList{u"app.corvana.orbly"_s, u"com.example.Player"_s});
    struct Case {
        std::optional<QString> front;
        std::optional<QString> own;
        bool hides;
    };
    // The app's own identifier is on the list on purpose. It is exempt only while the own
    // identifier is known, whatever its case; without one, the list alone decides. No front app
    // means nothing to hide for.
    const Case cases[] = {
        {std::nullopt, u"app.corvana.orbly"_s, false},
        {u"App.Corvana.Orbly"_s, u"app.corvana.orbly"_s, false},
        {u"com.example.player"_s, u"app.corvana.orbly"_s, true},
        {u"com.example.player"_s, std::nullopt, true},
        {u"app.corvana.orbly"_s, std::nullopt, true},
        {u"com.example.other"_s, u"app.corvana.orbly"_s, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NotchPanelVisibility::hidesFrontmostApp(c.front, c.own, list), c.hides)
            << c.front.value_or(u"(none)"_s).toStdString();
    }
}

TEST(FullScreenDetector, ConvertsToTopLeftCoordinates) {
    // The vertical position is flipped against the primary display's height: 982 - 0 - 982 = 0.
    // For the display below it is 982 - 100 - 1080 = -198, negative because it reaches above the
    // primary one.
    EXPECT_EQ(FullScreenDetector::quartzRect({0, 0, 1512, 982}, 982), (Rect{0, 0, 1512, 982}));
    // A display above and right of the primary one.
    EXPECT_EQ(FullScreenDetector::quartzRect({1512, 100, 1920, 1080}, 982), (Rect{1512, -198, 1920, 1080}));
}

TEST(FullScreenDetector, WindowsCountWithinTheTolerances) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const Rect display{0, 0, 1512, 982};
    struct Case {
        const char* name;
        Rect bounds;
        double safeAreaTop;
        double menuBarHeight;
        bool counts;
    };
    // Sides, bottom and the distance above the top may be off by one point, inclusive. Downwards,
    // the top edge must stay less than one point below the allowed start. With a housing of 32 the
    // limit is 33, so 32.9 counts and 34 does not; with r = 23 the limit is 24, so 22.5 counts and
    // 24 does not. A menu bar of height 0 sets no bound, and an unknown inset acts like 0.
    const Case cases[] = {
        {"exactly covering, no housing", {0, 0, 1512, 982}, 0, 24, true},
        {"a maximised window under the menu bar", {0, 24, 1512, 958}, 0, 24, false},
        {"starting under a housing", {0, 32, 1512, 950}, 32, 37, true},
        {"starting below the tolerance", {0, 34, 1512, 948}, 32, 37, false},
        {"just inside the tolerance", {0, 32.9, 1512, 949.1}, 32, 37, true},
        {"housing without a menu bar", {0, 32, 1512, 950}, 32, 0, true},
        // The menu bar, when lower than the housing, bounds the tolerance: r = 23.
        {"under a short menu bar", {0, 22.5, 1512, 959.5}, 32, 24, true},
        {"level with a short menu bar", {0, 24, 1512, 958}, 32, 24, false},
        {"1 point off on the left", {1, 0, 1511, 982}, 0, 24, true},
        {"1.5 points off on the left", {1.5, 0, 1510.5, 982}, 0, 24, false},
        {"1 point wide on the right", {0, 0, 1513, 982}, 0, 24, true},
        {"1.5 points short at the bottom", {0, 0, 1512, 980.5}, 0, 24, false},
        {"1 point above the top", {0, -1, 1512, 983}, 0, 24, true},
        {"1.5 points above the top", {0, -1.5, 1512, 983.5}, 0, 24, false},
        {"unknown inset", {0, 0.5, 1512, 981.5}, nan, 24, true},
        {"unknown inset, lower", {0, 1, 1512, 981}, nan, 24, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A single opaque window of the front app on the normal layer, so only its bounds can
        // decide the result.
        const std::vector<WindowSnapshot> windows{{42, 0, 1, c.bounds}};
        EXPECT_EQ(FullScreenDetector::isFullScreen(windows, 7, 42, display, 982, c.safeAreaTop, c.menuBarHeight),
                  c.counts);
    }
}

TEST(FullScreenDetector, OnlyTheFrontAppsVisibleWindowsCount) {
    const Rect display{0, 0, 1512, 982};
    const Rect covering{0, 0, 1512, 982};
    // Fixes the display, the insets and the own process id 7, leaving just the windows and the
    // front app to vary.
    const auto check = [&](const std::vector<WindowSnapshot>& windows, std::optional<std::int32_t> front) {
        return FullScreenDetector::isFullScreen(windows, 7, front, display, 982, 0, 24);
    };
    EXPECT_FALSE(check({{7, 0, 1, covering}}, std::nullopt));   // our own window
    EXPECT_FALSE(check({{42, 25, 1, covering}}, 42));           // another layer
    EXPECT_FALSE(check({{42, 0, 0, covering}}, 42));            // fully transparent
    EXPECT_FALSE(check({{43, 0, 1, covering}}, 42));            // not the front app
    EXPECT_TRUE(check({{43, 0, 1, covering}}, std::nullopt));   // any other app qualifies
    // One qualifying window is enough: the small one in front does not prevent it, and half
    // transparency still counts as visible.
    EXPECT_TRUE(check({{42, 0, 1, {0, 0, 800, 600}}, {42, 0, 0.5, covering}}, 42));
    EXPECT_FALSE(check({}, 42));

    // A second display above the primary one, in top-left coordinates.
    const Rect second{1512, 100, 1920, 1080};
    // The display is given with its origin at the bottom left and the window with its origin at
    // the top left, so they match only after the flip to -198. The window at 0 below starts 198
    // points too low.
    EXPECT_TRUE(FullScreenDetector::isFullScreen({{42, 0, 1, {1512, -198, 1920, 1080}}}, 7, 42, second, 982, 0, 24));
    EXPECT_FALSE(FullScreenDetector::isFullScreen({{42, 0, 1, {1512, 0, 1920, 1080}}}, 7, 42, second, 982, 0, 24));
}

}  // namespace
}  // namespace orbly
