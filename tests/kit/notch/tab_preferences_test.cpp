/*
 * Checks which tabs are visible, in what order, and which one opens by default. Two rules hold
 * throughout: at least one tab is visible, with home as the fallback, and the default is one of
 * the visible tabs, or else the first of them. The plain constructor sorts tabs into canonical
 * order, while ordered keeps the order it is given. The texts come from settings, and
 * mergingNewTabs adds tabs that an earlier launch could not have known.
 */
#include "kit/notch/tab_preferences.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using Tabs = std::vector<NotchTab>;
// The full set in canonical order, as a vector so that it compares directly with visible.
const Tabs kAll(kAllNotchTabs.begin(), kAllNotchTabs.end());

TEST(TabPreferences, ConstructorsNormaliseOrKeepTheOrder) {
    // The repeated timers tab is dropped and home moves to the front. Shelf is not visible, so the
    // default becomes the first visible tab, home.
    const TabPreferences canonical({NotchTab::timers, NotchTab::home, NotchTab::timers}, NotchTab::shelf);
    EXPECT_EQ(canonical.visible, (Tabs{NotchTab::home, NotchTab::timers}));
    EXPECT_EQ(canonical.defaultTab, NotchTab::home);

    // An empty list becomes home alone, and the requested default is dropped with it.
    const TabPreferences empty({}, NotchTab::calendar);
    EXPECT_EQ(empty, TabPreferences());
    EXPECT_EQ(empty.visible, Tabs{NotchTab::home});

    // Repeats are dropped here too, but calendar stays first and so becomes the default in place
    // of the hidden shelf.
    const auto ordered = TabPreferences::ordered({NotchTab::calendar, NotchTab::home, NotchTab::calendar},
                                                 NotchTab::shelf);
    EXPECT_EQ(ordered.visible, (Tabs{NotchTab::calendar, NotchTab::home}));
    EXPECT_EQ(ordered.defaultTab, NotchTab::calendar);
    EXPECT_EQ(TabPreferences::ordered({}, NotchTab::shelf), TabPreferences());
}

TEST(TabPreferences, ReadsTheStoredTexts) {
    // Spaces and tabs around names are trimmed, and the repeated home and the unknown name are
    // skipped. Timers is not visible, so the default falls back to home.
    const auto prefs = TabPreferences::fromStoredText(QStringLiteral(" calendar ,\thome,home,nope"),
                                                      QStringLiteral("timers"));
    EXPECT_EQ(prefs.visible, (Tabs{NotchTab::home, NotchTab::calendar}));
    EXPECT_EQ(prefs.defaultTab, NotchTab::home);

    // Absent and empty differ: with no stored text all tabs are visible, but an empty text, or one
    // that names no tab, leaves only home.
    EXPECT_EQ(TabPreferences::fromStoredText(std::nullopt, std::nullopt).visible, kAll);
    EXPECT_EQ(TabPreferences::fromStoredText(QString(), std::nullopt).visible, Tabs{NotchTab::home});
    EXPECT_EQ(TabPreferences::fromStoredText(QStringLiteral(",,"), std::nullopt).visible, Tabs{NotchTab::home});
    // Line breaks are not trimmed, and the default is never trimmed.
    EXPECT_EQ(TabPreferences::fromStoredText(QStringLiteral("shelf\n,timers"), std::nullopt).visible,
              Tabs{NotchTab::timers});
    EXPECT_EQ(TabPreferences::fromStoredText(std::nullopt, QStringLiteral(" shelf")).defaultTab, NotchTab::home);
    EXPECT_EQ(TabPreferences::fromStoredText(std::nullopt, QStringLiteral("shelf")).defaultTab, NotchTab::shelf);
}

TEST(TabPreferences, TextsAndTabSets) {
    EXPECT_EQ(TabPreferences::allTabsText(), u"home,shelf,clipboard,calendar,timers,scratchpad");
    // Writes the order it is given, with no sorting.
    EXPECT_EQ(TabPreferences::visibleText({NotchTab::timers, NotchTab::home}), u"timers,home");
    // The tabs assumed known when no list was recorded. Changing this set changes which tabs an
    // older install gains.
    EXPECT_EQ(TabPreferences::legacyKnownTabs(),
              (Tabs{NotchTab::home, NotchTab::shelf, NotchTab::calendar, NotchTab::timers}));
    // No trimming in this reader, so " timers" matches no tab and is left out.
    EXPECT_EQ(TabPreferences::tabSet(QStringLiteral("home,,shelf, timers,home")),
              (std::set<NotchTab>{NotchTab::home, NotchTab::shelf}));
    EXPECT_TRUE(TabPreferences::tabSet(std::nullopt).empty());
}

// A tab counts as new when the known text does not name it; new tabs join the visible ones in
// canonical order. An empty result means there is nothing to write.
TEST(TabPreferences, MergesTabsNoEarlierLaunchKnew) {
    struct Case {
        std::optional<QString> visible;
        std::optional<QString> known;
        std::optional<QString> merged;
    };
    // In the first row nothing is recorded, so the older four tabs count as known; clipboard and
    // scratchpad are added, and timers stays hidden. The rows that expect nullopt cover a complete
    // known list, no visible text at all, and a visible text that already has every tab.
    const Case cases[] = {
        {QStringLiteral("home,shelf,calendar"), std::nullopt,
         QStringLiteral("home,shelf,clipboard,calendar,scratchpad")},
        {QStringLiteral("home,shelf,calendar"), TabPreferences::allTabsText(), std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
        {TabPreferences::allTabsText(), std::nullopt, std::nullopt},
        // The known text is not trimmed: " home" does not count as known.
        {QStringLiteral("shelf"), QStringLiteral(" home,shelf,clipboard,calendar,timers,scratchpad"),
         QStringLiteral("home,shelf")},
        // Only new tabs appear; a hidden known tab stays hidden.
        {QStringLiteral("timers"), QStringLiteral("home,shelf,calendar,timers,clipboard"),
         QStringLiteral("timers,scratchpad")},
    };
    for (const Case& c : cases) {
        // An absent text prints as "-", so the failing row can be found from its two inputs.
        EXPECT_EQ(TabPreferences::mergingNewTabs(c.visible, c.known), c.merged)
            << c.visible.value_or("-").toStdString() << " / " << c.known.value_or("-").toStdString();
    }
}

TEST(TabPreferences, ShowHideAndDefault) {
    const TabPreferences homeAlone;
    // The last visible tab cannot be hidden; the request returns equal preferences.
    EXPECT_EQ(homeAlone.setting(NotchTab::home, false), homeAlone);

    const TabPreferences two({NotchTab::home, NotchTab::calendar}, NotchTab::calendar);
    // Hiding the default tab hands the default to the first tab that remains.
    const TabPreferences hidden = two.setting(NotchTab::calendar, false);
    EXPECT_EQ(hidden.visible, Tabs{NotchTab::home});
    EXPECT_EQ(hidden.defaultTab, NotchTab::home);

    // Showing goes back to canonical order, even from a kept order.
    const auto ordered = TabPreferences::ordered({NotchTab::timers, NotchTab::home}, NotchTab::timers);
    const TabPreferences shown = ordered.setting(NotchTab::shelf, true);
    EXPECT_EQ(shown.visible, (Tabs{NotchTab::home, NotchTab::shelf, NotchTab::timers}));
    EXPECT_EQ(shown.defaultTab, NotchTab::timers);
    EXPECT_EQ(ordered.withDefault(NotchTab::home).visible, (Tabs{NotchTab::home, NotchTab::timers}));
    // Shelf is hidden, so the first visible tab becomes the default. That is home, not timers,
    // because the order is canonical again by then.
    EXPECT_EQ(ordered.withDefault(NotchTab::shelf).defaultTab, NotchTab::home);
}

TEST(TabPreferences, ResolveNumbersAndNavigation) {
    const TabPreferences prefs({NotchTab::home, NotchTab::shelf, NotchTab::timers}, NotchTab::shelf);
    // With no request the default opens. A visible tab is taken as asked, and a hidden one gives
    // way to the default.
    EXPECT_EQ(prefs.resolve(std::nullopt), NotchTab::shelf);
    EXPECT_EQ(prefs.resolve(NotchTab::timers), NotchTab::timers);
    EXPECT_EQ(prefs.resolve(NotchTab::calendar), NotchTab::shelf);

    EXPECT_EQ(prefs.tabForNumber(1), NotchTab::home);
    EXPECT_EQ(prefs.tabForNumber(3), NotchTab::timers);
    // Numbers start at 1 and follow the visible tabs, so with three tabs both 0 and 4 are out of
    // range, as are negative numbers.
    for (const std::int64_t n : {0, 4, 10, -1}) {
        EXPECT_EQ(prefs.tabForNumber(n), std::nullopt) << n;
    }
    EXPECT_EQ(prefs.numberFor(NotchTab::timers), 3);
    EXPECT_EQ(prefs.numberFor(NotchTab::calendar), std::nullopt);

    // Moving past either end wraps around to the other.
    EXPECT_EQ(prefs.next(NotchTab::timers), NotchTab::home);
    EXPECT_EQ(prefs.previous(NotchTab::home), NotchTab::timers);
    EXPECT_EQ(prefs.next(NotchTab::home), NotchTab::shelf);
    EXPECT_EQ(prefs.previous(NotchTab::timers), NotchTab::shelf);
    // Calendar is hidden and has no place to move from, so both directions answer with the
    // default, shelf.
    EXPECT_EQ(prefs.next(NotchTab::calendar), NotchTab::shelf);
    EXPECT_EQ(prefs.previous(NotchTab::calendar), NotchTab::shelf);

    // With a single tab, both directions wrap back to it.
    const TabPreferences one;
    EXPECT_EQ(one.next(NotchTab::home), NotchTab::home);
    EXPECT_EQ(one.previous(NotchTab::home), NotchTab::home);
}

}  // namespace
}  // namespace orbly
