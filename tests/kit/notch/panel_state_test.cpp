/*
 * Checks small value types behind the panel: its finish and size, the keep-awake timer, and the
 * gate that decides whether activities may run. None of them reads a clock here; the tests pass
 * times in as numbers and read the state back. Stored texts are matched exactly and fall back to a
 * default when unknown. The last test ties the gate to the jar layout, which decides whether now
 * playing is wanted.
 */
#include "kit/notch/activity_gate_state.h"
#include "kit/notch/jar_layout.h"
#include "kit/notch/keep_awake.h"
#include "kit/notch/panel_appearance.h"

#include "notch_test_support.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

TEST(PanelAppearance, FinishAndSize) {
    // Needed before the title checks below, which compare English words.
    useEnglishTexts();
    EXPECT_EQ(panelFinishFromString(u"glass"), PanelFinish::glass);
    // Matching is case-sensitive, so an altered spelling counts as unknown.
    EXPECT_EQ(panelFinishFromString(u"Glass"), std::nullopt);
    EXPECT_EQ(title(PanelFinish::black), u"Black");
    EXPECT_FALSE(isGlassFinish(std::nullopt));
    EXPECT_FALSE(isGlassFinish(QStringLiteral("Glass")));
    EXPECT_TRUE(isGlassFinish(QStringLiteral("glass")));
    // A true second argument turns glass into black; with false the chosen finish stands.
    EXPECT_EQ(effectiveFinish(PanelFinish::glass, true), PanelFinish::black);
    EXPECT_EQ(effectiveFinish(PanelFinish::glass, false), PanelFinish::glass);
    EXPECT_EQ(effectiveFinish(PanelFinish::black, false), PanelFinish::black);

    // Absent, empty and misspelt sizes all give the standard size, so a bad stored value cannot
    // leave the panel without one.
    EXPECT_EQ(panelSizeFromStored(std::nullopt), PanelSize::standard);
    EXPECT_EQ(panelSizeFromStored(QString()), PanelSize::standard);
    EXPECT_EQ(panelSizeFromStored(QStringLiteral("Wide")), PanelSize::standard);
    EXPECT_EQ(panelSizeFromStored(QStringLiteral("wide")), PanelSize::wide);
    EXPECT_EQ(title(PanelSize::compact), u"Compact");
    EXPECT_EQ(expandedSize(PanelSize::standard), NotchLayout::standard.expandedSize);
    EXPECT_EQ(expandedSize(PanelSize::wide), (Size{760, 230}));

    const NotchLayout compact = applied(PanelSize::compact, NotchLayout::standard);
    // The expected layout is a copy with one field changed, so the comparison also proves that the
    // size leaves the other measures alone.
    NotchLayout expected = NotchLayout::standard;
    expected.expandedSize = {560, 170};
    EXPECT_EQ(compact, expected);
    EXPECT_EQ(applied(PanelSize::standard, NotchLayout::standard), NotchLayout::standard);
}

TEST(KeepAwake, TimedStateExpiresAtItsEnd) {
    useEnglishTexts();
    EXPECT_EQ(title(KeepAwakeDuration::oneHour), u"For 1 Hour");
    EXPECT_EQ(keepAwakeDurationFromString(u"oneHour"), KeepAwakeDuration::oneHour);
    EXPECT_EQ(seconds(KeepAwakeDuration::indefinitely), std::nullopt);
    // No duration means no end, whatever the start time.
    EXPECT_EQ(endDate(KeepAwakeDuration::indefinitely, 10), std::nullopt);

    // A fixed start in seconds keeps the test independent of the clock.
    const double start = 1'700'000'000;
    KeepAwakeState state;
    EXPECT_EQ(state, KeepAwakeState{});
    state.start(KeepAwakeDuration::oneHour, start);
    EXPECT_TRUE(state.isOn);
    EXPECT_EQ(state.endsAt, start + 3600);
    EXPECT_FALSE(state.hasExpired(start + 3599));
    // The end itself counts as expired: one hour is 3600 seconds, so 3599 is still running and
    // 3600 is over.
    EXPECT_TRUE(state.hasExpired(start + 3600));
    EXPECT_TRUE(state.hasExpired(start + 90000));

    // Starting again replaces the running timer. The old end must be cleared, or the unlimited
    // state would expire after an hour.
    state.start(KeepAwakeDuration::indefinitely, start);
    EXPECT_EQ(state.endsAt, std::nullopt);
    EXPECT_FALSE(state.hasExpired(start + 1e9));

    state.start(KeepAwakeDuration::oneHour, start);
    // Stopping restores the default state, end time included, so a stopped timer does not report
    // that it expired.
    state.stop();
    EXPECT_EQ(state, KeepAwakeState{});
    EXPECT_FALSE(state.hasExpired(start + 1e9));

    KeepAwakeState other;
    // A start one second later gives another end, which is enough to make two running states
    // unequal.
    other.start(KeepAwakeDuration::oneHour, start + 1);
    KeepAwakeState timed;
    timed.start(KeepAwakeDuration::oneHour, start);
    EXPECT_NE(timed, other);
}

TEST(ActivityGateState, PausesOnAnyIdleFlag) {
    ActivityGateState state;
    EXPECT_TRUE(state.nowPlayingWanted);
    EXPECT_TRUE(state.mayRun());
    // One idle flag is enough to pause, and a paused gate may not run.
    state.screenLocked = true;
    EXPECT_TRUE(state.isPaused());
    EXPECT_FALSE(state.mayRun());
    ActivityGateState onlyNowPlaying;
    // Unwanted now playing is no reason to pause, but it still counts when states are compared.
    onlyNowPlaying.nowPlayingWanted = false;
    EXPECT_FALSE(onlyNowPlaying.isPaused());
    EXPECT_NE(onlyNowPlaying, ActivityGateState{});
}

// Now playing belongs to the home jar. It is wanted while that jar is enabled and shown in at
// least one of the two places, panel or ears.
TEST(ActivityGateState, NowPlayingWantedByThePanelOrTheEars) {
    JarLayout layout;
    layout.setInEars(false, Jar::home);
    EXPECT_TRUE(ActivityGateState::wantsNowPlaying(layout));

    JarLayout earsOnly;
    earsOnly.setInPanel(false, Jar::home);
    EXPECT_FALSE(earsOnly.showsTab(NotchTab::home));
    EXPECT_TRUE(ActivityGateState::wantsNowPlaying(earsOnly));

    // With the panel already off, this removes the last place that shows it.
    earsOnly.setInEars(false, Jar::home);
    EXPECT_FALSE(ActivityGateState::wantsNowPlaying(earsOnly));

    JarLayout disabled;
    // Disabling the jar overrides both places, which are left at their defaults here.
    disabled.setEnabled(false, Jar::home);
    EXPECT_FALSE(ActivityGateState::wantsNowPlaying(disabled));
}

}  // namespace
}  // namespace orbly
