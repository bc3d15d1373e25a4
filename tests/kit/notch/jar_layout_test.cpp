/*
 * Checks how a jar layout, an order of thirteen jars with three switches each, is parsed,
 * repaired, edited and written back. Stored text goes in through fromStorageString and out through
 * storageString, and the tests compare the order and the switches in between. The constructor, the
 * parser and the setters are each held to rules such as no duplicate jars, no switch a jar does
 * not support, and a panel that keeps a tab. Expected orders are mostly built with jarsAfter, so
 * they follow allJars wherever a test names no jar.
 */
#include "kit/notch/jar_layout.h"

#include "notch_test_support.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

// The three digits are enabled, in panel and in ears, in the order of JarState's fields. So
// bluetooth:001 is switched off as a whole but keeps its ears switch on for when it is enabled.
const QString kDefaultStored = QStringLiteral(
    "home:111,shelf:110,clipboard:110,calendar:111,timers:111,scratchpad:110,mirror:100,charging:101,"
    "bluetooth:001,privacy:101,volumeHUD:001,dictation:001,callNotes:000");

// The order matters: the setters test switches these off one by one and expects the last,
// scratchpad, to be the one that stays.
const std::vector<Jar> kTabJars{Jar::home, Jar::shelf, Jar::clipboard, Jar::calendar, Jar::timers, Jar::scratchpad};

// Gives the order a layout should have when only some jars are named: those first, then the
// missing ones in allJars order. Duplicates in the argument are kept, so pass each jar once.
std::vector<Jar> jarsAfter(std::vector<Jar> first) {
    for (const Jar jar : allJars) {
        if (std::find(first.begin(), first.end(), jar) == first.end()) {
            first.push_back(jar);
        }
    }
    return first;
}

TEST(Jar, TableOfNamesSwitchesAndSources) {
    useEnglishTexts();
    EXPECT_EQ(allJars.size(), 13u);
    for (const Jar jar : allJars) {
        EXPECT_EQ(jarFromString(toString(jar)), jar);
        // The panel and ears defaults depend only on what a jar supports, not on whether it starts
        // enabled.
        EXPECT_EQ(JarState::defaultFor(jar).inPanel, isTab(jar));
        EXPECT_EQ(JarState::defaultFor(jar).inEars, supportsEars(jar));
    }
    // Names match exactly: neither another case nor a trailing space is accepted.
    EXPECT_EQ(jarFromString(u"Home"), std::nullopt);
    EXPECT_EQ(jarFromString(u"home "), std::nullopt);
    EXPECT_EQ(toString(Jar::volumeHUD), u"volumeHUD");
    EXPECT_EQ(title(Jar::home), u"Now Playing");
    EXPECT_EQ(title(Jar::privacy), u"Mic & Camera");
    EXPECT_EQ(detail(Jar::scratchpad), u"Up to 10 notes with checklists");
    EXPECT_EQ(symbol(Jar::callNotes), u"text.bubble.fill");
    EXPECT_EQ(activitySource(Jar::home), ActivitySource::nowPlaying);
    EXPECT_EQ(activitySource(Jar::volumeHUD), ActivitySource::volume);
    EXPECT_EQ(activitySource(Jar::shelf), std::nullopt);
    EXPECT_FALSE(defaultEnabled(Jar::bluetooth));
    EXPECT_TRUE(defaultEnabled(Jar::mirror));
    for (const NotchTab tab : kAllNotchTabs) {
        EXPECT_EQ(notchTabForJar(jarForTab(tab)), tab);
        EXPECT_EQ(toString(jarForTab(tab)), toString(tab));
    }
    EXPECT_EQ(notchTabForJar(Jar::mirror), std::nullopt);
}

TEST(JarLayout, DefaultLayoutWritesTheDefaultColumn) {
    const JarLayout& layout = JarLayout::standard();
    EXPECT_EQ(layout, JarLayout{});
    EXPECT_EQ(layout.order, std::vector<Jar>(allJars.begin(), allJars.end()));
    EXPECT_EQ(layout.storageString(), kDefaultStored);
    EXPECT_EQ(layout.panelTabs(), std::vector<NotchTab>(kAllNotchTabs.begin(), kAllNotchTabs.end()));
    // A source needs both enabled and in ears. Bluetooth, volumeHUD and dictation have the ears
    // digit set but start disabled, so they are absent here.
    EXPECT_EQ(layout.earSources(),
              (std::set<ActivitySource>{ActivitySource::nowPlaying, ActivitySource::meeting, ActivitySource::timer,
                                        ActivitySource::charging, ActivitySource::privacy}));
}

TEST(JarLayout, ParsesTheStoredForm) {
    EXPECT_EQ(JarLayout::fromStorageString(std::nullopt), std::nullopt);
    // Without a single known jar name the result is nullopt, not a default layout, so a caller can
    // tell the two apart. "Home:111" fails on its capital letter.
    for (const char16_t* text : {u"", u",,,", u"nothing,Home:111", u":::,::"}) {
        EXPECT_EQ(JarLayout::fromStorageString(QString::fromUtf16(text)), std::nullopt)
            << QString::fromUtf16(text).toStdString();
    }

    // Home may stay off here because the unlisted jars come in with their defaults, which leaves
    // shelf and others in the panel.
    const auto allOff = JarLayout::fromStorageString(QStringLiteral("home:000"));
    ASSERT_TRUE(allOff);
    EXPECT_EQ(allOff->order, std::vector<Jar>(allJars.begin(), allJars.end()));
    EXPECT_EQ(allOff->state(Jar::home), (JarState{false, false, false}));
    EXPECT_EQ(allOff->state(Jar::shelf), JarState::defaultFor(Jar::shelf));

    const auto tabsOff = JarLayout::fromStorageString(
        QStringLiteral("home:000,shelf:000,clipboard:000,calendar:000,timers:000,scratchpad:000"));
    ASSERT_TRUE(tabsOff);
    // No tab was left in the panel, so home is put back, its ears still off.
    EXPECT_EQ(tabsOff->state(Jar::home), (JarState{true, true, false}));
    for (const Jar jar : {Jar::shelf, Jar::clipboard, Jar::calendar, Jar::timers, Jar::scratchpad}) {
        EXPECT_EQ(tabsOff->state(jar), (JarState{false, false, false}));
    }
    EXPECT_EQ(tabsOff->panelTabs(), std::vector<NotchTab>{NotchTab::home});

    // A name without digits counts for the order and takes its default switches.
    const auto reordered = JarLayout::fromStorageString(QStringLiteral("timers:111,home"));
    ASSERT_TRUE(reordered);
    EXPECT_EQ(reordered->order, jarsAfter({Jar::timers, Jar::home}));
    EXPECT_EQ(reordered->state(Jar::home), JarState::defaultFor(Jar::home));

    // Mirror is neither a tab nor able to use the ears, so its second and third digits are dropped
    // and 111 becomes 100.
    const auto mirror = JarLayout::fromStorageString(QStringLiteral("mirror:111"));
    ASSERT_TRUE(mirror);
    EXPECT_EQ(mirror->state(Jar::mirror), (JarState{true, false, false}));

    // Missing digits fall back to the jar's defaults, 111 for home, rather than to off.
    const auto partial = JarLayout::fromStorageString(QStringLiteral("home:1"));
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->state(Jar::home), (JarState{true, true, true}));

    // A repeated name appears once in the order, and its last digits win.
    const auto lastWins = JarLayout::fromStorageString(QStringLiteral("shelf:110,home:111,home:000"));
    ASSERT_TRUE(lastWins);
    EXPECT_EQ(lastWins->order, jarsAfter({Jar::shelf, Jar::home}));
    EXPECT_EQ(lastWins->state(Jar::home), (JarState{false, false, false}));

    // Extra digits and parts are ignored; anything but "1" is off.
    const auto sloppy = JarLayout::fromStorageString(QStringLiteral("calendar:1x10:1,::bogus,charging::0"));
    ASSERT_TRUE(sloppy);
    EXPECT_EQ(sloppy->order, jarsAfter({Jar::calendar, Jar::charging}));
    EXPECT_EQ(sloppy->state(Jar::calendar), (JarState{true, false, true}));
    // The empty part between the colons is skipped, so "0" is read as the enabled digit; the other
    // two keep charging's defaults, 0 and 1.
    EXPECT_EQ(sloppy->state(Jar::charging), (JarState{false, false, true}));
}

TEST(JarLayout, WritingThenParsingRoundTrips) {
    JarLayout edited;
    // Home and charging land together in front of scratchpad, giving shelf, clipboard, calendar,
    // timers, home, charging, scratchpad and so on.
    edited.move({0, 7}, 5);
    edited.setEnabled(false, Jar::shelf);
    edited.setEnabled(true, Jar::dictation);
    edited.setInEars(false, Jar::calendar);
    const JarLayout parsed = *JarLayout::fromStorageString(QStringLiteral("dictation:1,home:000,mirror:0"));
    for (const JarLayout& original : {edited, parsed, JarLayout::standard()}) {
        const auto reread = JarLayout::fromStorageString(original.storageString());
        ASSERT_TRUE(reread);
        EXPECT_EQ(*reread, original);
    }
}

TEST(JarLayout, ConstructorKeepsTheInvariants) {
    // The input breaks three rules at once: mirror is listed twice, eleven jars are missing, and
    // both states set switches their jar does not support.
    const JarLayout layout({Jar::mirror, Jar::mirror, Jar::shelf},
                           {{Jar::mirror, {true, true, true}}, {Jar::shelf, {true, true, true}}});
    EXPECT_EQ(layout.order, jarsAfter({Jar::mirror, Jar::shelf}));
    EXPECT_EQ(layout.states.size(), 13u);
    EXPECT_EQ(layout.state(Jar::mirror), (JarState{true, false, false}));
    EXPECT_EQ(layout.state(Jar::shelf), (JarState{true, true, false}));
}

TEST(JarLayout, PanelTabsFollowTheUsersOrder) {
    JarLayout layout;
    layout.move({4}, 0);  // timers first
    layout.setInPanel(false, Jar::clipboard);
    EXPECT_EQ(layout.panelTabs(), (std::vector<NotchTab>{NotchTab::timers, NotchTab::home, NotchTab::shelf,
                                                         NotchTab::calendar, NotchTab::scratchpad}));
    EXPECT_FALSE(layout.showsTab(NotchTab::clipboard));
    // Clipboard was just hidden, so it cannot be the default tab and the first visible one,
    // timers, takes its place.
    const TabPreferences tabs = layout.tabPreferences(NotchTab::clipboard);
    EXPECT_EQ(tabs.visible, layout.panelTabs());
    EXPECT_EQ(tabs.defaultTab, NotchTab::timers);
    // Without an argument the default is home, although timers comes first.
    EXPECT_EQ(layout.tabPreferences().defaultTab, NotchTab::home);

    // Only a hand-made layout can have no panel tab; it still shows home.
    JarLayout handMade;
    for (const Jar jar : kTabJars) {
        // Writing to states directly bypasses the setters, which would have refused to switch off
        // the last tab.
        handMade.states[jar].enabled = false;
    }
    EXPECT_EQ(handMade.panelTabs(), std::vector<NotchTab>{NotchTab::home});
    // A jar with no stored state reads as its default.
    handMade.states.clear();
    EXPECT_EQ(handMade.state(Jar::bluetooth), JarState::defaultFor(Jar::bluetooth));
}

TEST(JarLayout, SettersNeverLeaveThePanelWithoutATab) {
    JarLayout layout;
    layout.setEnabled(false, Jar::home);
    EXPECT_FALSE(layout.isEnabled(Jar::home));
    EXPECT_FALSE(layout.isLastTab(Jar::home));

    // Home is already off, so the first five calls leave only scratchpad, and the sixth is
    // refused.
    for (const Jar jar : kTabJars) {
        layout.setEnabled(false, jar);
    }
    EXPECT_TRUE(layout.isEnabled(Jar::scratchpad));
    EXPECT_TRUE(layout.isLastTab(Jar::scratchpad));
    const JarLayout before = layout;
    // The last tab is protected from this switch too, and a refused call changes nothing else.
    layout.setInPanel(false, Jar::scratchpad);
    EXPECT_EQ(layout, before);

    // Switches a jar does not have are ignored.
    JarLayout plain;
    plain.setInPanel(true, Jar::mirror);
    plain.setInEars(true, Jar::shelf);
    EXPECT_EQ(plain, JarLayout::standard());

    // Enabling is enough, since bluetooth's ears switch is on by default.
    plain.setEnabled(true, Jar::bluetooth);
    EXPECT_TRUE(plain.earSources().contains(ActivitySource::bluetooth));
    plain.setInEars(false, Jar::home);
    EXPECT_FALSE(plain.earSources().contains(ActivitySource::nowPlaying));
}

TEST(JarLayout, IsLastTabOnlyForTheOnePanelTab) {
    JarLayout layout;
    EXPECT_FALSE(layout.isLastTab(Jar::home));
    for (const Jar jar : {Jar::shelf, Jar::clipboard, Jar::calendar, Jar::timers, Jar::scratchpad}) {
        layout.setEnabled(false, jar);
    }
    EXPECT_TRUE(layout.isLastTab(Jar::home));
    // Shelf is a tab but no longer shown, and mirror is not a tab, so neither counts as the last
    // one.
    EXPECT_FALSE(layout.isLastTab(Jar::shelf));
    EXPECT_FALSE(layout.isLastTab(Jar::mirror));
}

TEST(JarLayout, MoveReordersTheChosenJars) {
    struct Case {
        std::set<std::int64_t> offsets;
        std::int64_t destination;
        std::vector<Jar> expectedStart;
    };
    // The destination is an index into the order before anything is taken out. Moving {1, 3} to 3
    // first leaves home, clipboard, timers; one moved jar stood before index 3, so shelf and
    // calendar go in at index 2. Destinations beyond either end are clamped, and offsets outside 0
    // to 12 are ignored.
    const Case cases[] = {
        {{0}, 3, {Jar::shelf, Jar::clipboard, Jar::home, Jar::calendar, Jar::timers}},
        {{0, 2}, 100, {Jar::shelf, Jar::calendar}},
        {{5, 12}, -4, {Jar::scratchpad, Jar::callNotes, Jar::home}},
        {{1, 3}, 3, {Jar::home, Jar::clipboard, Jar::shelf, Jar::calendar, Jar::timers}},
        {{}, 3, {Jar::home, Jar::shelf}},
        {{-1, 13, 40}, 0, {Jar::home, Jar::shelf}},
    };
    for (const Case& c : cases) {
        JarLayout layout;
        layout.move(c.offsets, c.destination);
        EXPECT_EQ(layout.order.size(), 13u);
        // Only the leading jars are compared; the size check above notices a jar lost or added
        // further back.
        EXPECT_TRUE(std::equal(c.expectedStart.begin(), c.expectedStart.end(), layout.order.begin()))
            << layout.storageString().toStdString();
    }
    // Jars moved together keep their relative order: home at 11, then clipboard at 12.
    JarLayout toEnd;
    toEnd.move({0, 2}, 100);
    EXPECT_EQ(toEnd.order.back(), Jar::clipboard);
    EXPECT_EQ(toEnd.order[11], Jar::home);
}

TEST(JarLayout, LegacyLayoutFromTheOlderSwitches) {
    const JarLayout all = JarLayout::legacy(std::nullopt, true, true);
    EXPECT_EQ(all, JarLayout::standard());

    // Names are trimmed here, unlike in jarFromString, and unknown ones are skipped. A tab left
    // out is only disabled: shelf keeps its panel switch. The two false arguments turn off mirror
    // and charging, while privacy keeps its default.
    const JarLayout some = JarLayout::legacy(QStringLiteral("home, calendar ,nope"), false, false);
    EXPECT_TRUE(some.isEnabled(Jar::home));
    EXPECT_TRUE(some.isEnabled(Jar::calendar));
    EXPECT_FALSE(some.isEnabled(Jar::shelf));
    EXPECT_FALSE(some.isEnabled(Jar::mirror));
    EXPECT_FALSE(some.isEnabled(Jar::charging));
    EXPECT_TRUE(some.state(Jar::shelf).inPanel);
    EXPECT_TRUE(some.isEnabled(Jar::privacy));

    // A text without any tab name means home alone.
    const JarLayout none = JarLayout::legacy(QStringLiteral("x,y"), true, true);
    EXPECT_EQ(none.panelTabs(), std::vector<NotchTab>{NotchTab::home});
    EXPECT_FALSE(none.isEnabled(Jar::timers));
}

}  // namespace
}  // namespace orbly
