/*
 * Checks the focus timer, a cycle of work phases with short breaks between them and a long break
 * at the end, which is driven by the times passed in rather than by a clock of its own. The tests
 * start a cycle, move it on with advance, skip, extendEnded or restartPhase, and compare the
 * returned transitions and the public state. Finished work phases are counted per calendar day,
 * which is why advance takes a Calendar. The transitions are also what the alert and button texts
 * are built from, so those texts are checked here too.
 */
#include "kit/foundation/l10n.h"
#include "kit/foundation/settings_store.h"
#include "kit/timers/focus_text.h"
#include "kit/timers/pomodoro_cycle.h"
#include "kit/timers/timer_settings.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTimeZone>

#include <limits>

namespace orbly {
namespace {

using Transition = PomodoroCycle::Transition;
using Ended = PomodoroCycle::Ended;

class PomodoroCycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // English with the C locale fixes the language, so the literal texts compared below do not
        // depend on the locale of the machine running the tests.
        L10n::setBundle(std::make_shared<L10nBundle>(QStringLiteral("en"), QLocale::c(), nullptr));
    }

    // 10 June 2026, 09:00 UTC.
    const Calendar utc;
    // The initialiser calls utc, so utc must stay declared above T: members are initialised in
    // declaration order.
    const double T = *utc.date(QDate(2026, 6, 10), 9, 0);
};

TEST_F(PomodoroCycleTest, SettingsAreReadAndClamped) {
    MemorySettingsStore store;
    EXPECT_EQ(PomodoroSettings::load(store), PomodoroSettings::standard());

    // A stored zero or negative number is treated as no setting and gives the default (0 → 25, -5
    // → 5), as does text (→ 15). A number above the range is clamped instead, so 12 sessions
    // become 8.
    store.setValue(TimerSettingsKeys::focusWorkMinutes, qint64(0));
    store.setValue(TimerSettingsKeys::focusShortBreakMinutes, qint64(-5));
    store.setValue(TimerSettingsKeys::focusLongBreakMinutes, QStringLiteral("not a number"));
    store.setValue(TimerSettingsKeys::focusSessionsPerCycle, qint64(12));
    EXPECT_EQ(PomodoroSettings::load(store), PomodoroSettings(25, 5, 15, 8));

    // 500 minutes clamp to 180, and a stored double such as 30.0 is accepted as a whole number of
    // minutes. The other two keys keep their earlier bad values and so read as before.
    store.setValue(TimerSettingsKeys::focusWorkMinutes, qint64(500));
    store.setValue(TimerSettingsKeys::focusLongBreakMinutes, 30.0);
    EXPECT_EQ(PomodoroSettings::load(store), PomodoroSettings(180, 5, 30, 8));

    // The constructor has no defaults to fall back on for bad values: it clamps at both ends, so 0
    // becomes 1 here where load gives 25.
    const PomodoroSettings constructed(0, 0, 99, -1);
    EXPECT_EQ(constructed.workMinutes, 1);
    EXPECT_EQ(constructed.shortBreakMinutes, 1);
    EXPECT_EQ(constructed.longBreakMinutes, 60);
    EXPECT_EQ(constructed.sessionsPerCycle, 1);
}

TEST_F(PomodoroCycleTest, MeetingEarSetting) {
    MemorySettingsStore store;
    // With nothing stored the setting is on.
    EXPECT_TRUE(readMeetingEarUntilEnd(store));
    store.setValue(TimerSettingsKeys::meetingEarUntilEnd, false);
    EXPECT_FALSE(readMeetingEarUntilEnd(store));
    // Only a stored boolean false turns the setting off. The text "false" and the integer 0 have
    // the wrong type and read as the default, true.
    store.setValue(TimerSettingsKeys::meetingEarUntilEnd, QStringLiteral("false"));
    EXPECT_TRUE(readMeetingEarUntilEnd(store));
    store.setValue(TimerSettingsKeys::meetingEarUntilEnd, qint64(0));
    EXPECT_TRUE(readMeetingEarUntilEnd(store));
}

TEST_F(PomodoroCycleTest, StartAndFirstWorkPhase) {
    PomodoroCycle cycle;
    cycle.start(T);
    EXPECT_EQ(cycle.endsAt(), T + 1500);
    EXPECT_EQ(cycle.phase, FocusPhase::work);
    EXPECT_EQ(cycle.session, 1);
    const PomodoroCycle started = cycle;
    // Starting a running cycle changes nothing, so a second start cannot move the end of the phase
    // from T + 1500 to T + 1600.
    cycle.start(T + 100);
    EXPECT_EQ(cycle, started);

    // The end itself counts as reached: nothing happens 0.1 s before it, and the phase ends at
    // exactly T + 1500.
    EXPECT_TRUE(cycle.advance(utc, T + 1499.9).empty());
    const auto transitions = cycle.advance(utc, T + 1500);
    EXPECT_EQ(transitions, (std::vector<Transition>{{FocusPhase::work, 1, T + 1500, FocusPhase::shortBreak}}));
    EXPECT_EQ(cycle.completedOnDay, 1);
    EXPECT_EQ(cycle.dayStart, *utc.startOfDay(T));
    EXPECT_EQ(cycle.endsAt(), T + 1800);
    // The last ended phase remembers the day it was counted on, which is what lets extendEnded
    // take that count back later.
    EXPECT_EQ(cycle.lastEnded, (Ended{FocusPhase::work, 1, *utc.startOfDay(T)}));
    // The short break runs from T + 1500 to T + 1800, so T + 1650 is 150 s into its 300 s.
    EXPECT_DOUBLE_EQ(cycle.progress(T + 1650), 0.5);
    EXPECT_EQ(cycle.remaining(T + 1650), 150);
}

TEST_F(PomodoroCycleTest, AdvanceCatchesUpPhaseByPhase) {
    PomodoroCycle cycle;
    cycle.start(T);
    // One late call, as after a sleep, replays each phase that ended meanwhile. Each new phase
    // starts at the planned end of the one before, not at the time of the call: a work phase and
    // its break take 1800 s, so the fourth work phase ends at 3 × 1800 + 1500 = 6900, and the long
    // break of 900 s then runs to 7800.
    const auto transitions = cycle.advance(utc, T + 7200);
    const std::vector<Transition> expected = {
        {FocusPhase::work, 1, T + 1500, FocusPhase::shortBreak},
        {FocusPhase::shortBreak, 1, T + 1800, FocusPhase::work},
        {FocusPhase::work, 2, T + 3300, FocusPhase::shortBreak},
        {FocusPhase::shortBreak, 2, T + 3600, FocusPhase::work},
        {FocusPhase::work, 3, T + 5100, FocusPhase::shortBreak},
        {FocusPhase::shortBreak, 3, T + 5400, FocusPhase::work},
        {FocusPhase::work, 4, T + 6900, FocusPhase::longBreak},
    };
    EXPECT_EQ(transitions, expected);
    EXPECT_EQ(cycle.phase, FocusPhase::longBreak);
    EXPECT_EQ(cycle.session, 4);
    EXPECT_EQ(cycle.endsAt(), T + 7800);
    EXPECT_EQ(cycle.completedOnDay, 4);

    const auto last = cycle.advance(utc, T + 7800);
    ASSERT_EQ(last.size(), 1u);
    // The end of the long break has no next phase. That empty value marks the end of the whole
    // cycle, and the three texts below depend on it.
    EXPECT_EQ(last[0], (Transition{FocusPhase::longBreak, 4, T + 7800, std::nullopt}));
    EXPECT_FALSE(cycle.isRunning());
    EXPECT_EQ(cycle.session, 1);
    EXPECT_EQ(FocusText::alertTitle(last[0]), QStringLiteral("Cycle complete"));
    EXPECT_EQ(FocusText::alertBody(last[0], cycle.settings), QStringLiteral("4 focus sessions done. Nice work."));
    EXPECT_EQ(FocusText::startTitle(last[0]), QStringLiteral("Start Again"));
}

TEST_F(PomodoroCycleTest, WorkAcrossMidnightCountsOnTheNewDay) {
    // UTC, and Berlin on the night the clocks go forward (29 March 2026, 02:00 → 03:00):
    // midnight is an hour further from the phase's end than on other nights.
    for (const QByteArray& zone : {QByteArray("UTC"), QByteArray("Europe/Berlin")}) {
        const Calendar calendar{QTimeZone(zone)};
        // QTimeZone is invalid when the system's time zone data lacks the name, so this stops the
        // test before the dates below are worked out with it.
        ASSERT_TRUE(calendar.timeZone().isValid()) << zone.constData();
        PomodoroCycle cycle;
        // Three sessions are already counted for 28 March. The phase started at 23:50 ends at
        // 00:15 on the 29th, and the day of its end decides: the count restarts at 1 instead of
        // going on to 4.
        cycle.completedOnDay = 3;
        cycle.dayStart = *calendar.date(QDate(2026, 3, 28), 0, 0);
        const double start = *calendar.date(QDate(2026, 3, 28), 23, 50);
        cycle.start(start);

        const double end = *cycle.endsAt();
        EXPECT_EQ(cycle.completedToday(calendar, start), 3);
        cycle.advance(calendar, end);
        EXPECT_EQ(cycle.completedOnDay, 1) << zone.constData();
        EXPECT_EQ(cycle.dayStart, *calendar.date(QDate(2026, 3, 29), 0, 0)) << zone.constData();
        EXPECT_EQ(cycle.completedToday(calendar, end), 1);
        // The next day reads 0 until a work phase ends on it.
        EXPECT_EQ(cycle.completedToday(calendar, end + 86400), 0);
    }
    const Calendar berlin{QTimeZone("Europe/Berlin")};
    // The day of the clock change has 23 hours, 23 × 3600 = 82800 s, so a day's start cannot be
    // found by adding or taking away 86400.
    EXPECT_EQ(*berlin.date(QDate(2026, 3, 30), 0, 0) - *berlin.date(QDate(2026, 3, 29), 0, 0), 82800);
}

TEST_F(PomodoroCycleTest, SkipEndsPhasesUncounted) {
    PomodoroCycle cycle;
    // An idle cycle has no phase to skip.
    EXPECT_EQ(cycle.skip(T), std::nullopt);
    cycle.start(T);
    cycle.advance(utc, T + 1800);  // work 1, short break 1 → work 2
    ASSERT_EQ(cycle.session, 2);
    // A skipped phase ends at the moment of the skip, and the next one starts there: the short
    // break runs from T + 2000 to T + 2300. The count stays at 1, and the ended phase carries no
    // counted day.
    const auto skipped = cycle.skip(T + 2000);
    EXPECT_EQ(skipped, (Transition{FocusPhase::work, 2, T + 2000, FocusPhase::shortBreak}));
    EXPECT_EQ(cycle.phase, FocusPhase::shortBreak);
    EXPECT_EQ(cycle.endsAt(), T + 2300);
    EXPECT_EQ(cycle.completedOnDay, 1);
    EXPECT_EQ(cycle.lastEnded, (Ended{FocusPhase::work, 2, std::nullopt}));

    // Extending a skipped phase keeps the count.
    cycle.extendEnded(300, T + 2100);
    EXPECT_EQ(cycle.phase, FocusPhase::work);
    EXPECT_EQ(cycle.completedOnDay, 1);

    // The phase is set directly to reach the last step of a cycle without playing through it.
    // Skipping the long break ends the cycle just as letting it run out does.
    cycle.phase = FocusPhase::longBreak;
    const auto completed = cycle.skip(T + 2200);
    EXPECT_EQ(completed->next, std::nullopt);
    EXPECT_FALSE(cycle.isRunning());
    EXPECT_EQ(cycle.session, 1);
}

TEST_F(PomodoroCycleTest, ExtendEndedUncountsAndCountsAgain) {
    PomodoroCycle cycle;
    cycle.start(T);
    cycle.advance(utc, T + 1500);
    ASSERT_EQ(cycle.completedOnDay, 1);
    // Extending goes back to the phase that just ended and gives it 300 s from now, T + 1510 + 300
    // = T + 1810. Its count is taken back first, or the same session would be counted twice when
    // it ends again.
    cycle.extendEnded(300, T + 1510);
    EXPECT_EQ(cycle.completedOnDay, 0);
    EXPECT_EQ(cycle.phase, FocusPhase::work);
    EXPECT_EQ(cycle.session, 1);
    EXPECT_EQ(cycle.phaseDuration, 300);
    EXPECT_EQ(cycle.endsAt(), T + 1810);
    EXPECT_EQ(cycle.lastEnded, std::nullopt);
    cycle.advance(utc, T + 1810);
    EXPECT_EQ(cycle.completedOnDay, 1);

    const PomodoroCycle before = cycle;
    // An extension of zero leaves the cycle untouched, although there is an ended phase that could
    // be extended.
    cycle.extendEnded(0, T + 2000);
    EXPECT_EQ(cycle, before);
    // Stopping ends the cycle but keeps the day and its count. After that there is nothing to
    // extend, and the next start begins at session 1.
    cycle.stop();
    EXPECT_EQ(cycle.completedOnDay, 1);
    EXPECT_EQ(cycle.dayStart, before.dayStart);
    const PomodoroCycle stopped = cycle;
    cycle.extendEnded(300, T + 2000);
    EXPECT_EQ(cycle, stopped);
    cycle.start(T + 3000);
    EXPECT_EQ(cycle.session, 1);
}

TEST_F(PomodoroCycleTest, RestartPhaseUsesTheCurrentSettings) {
    PomodoroCycle cycle;
    cycle.start(T);
    // A changed setting does not touch the running phase until it is restarted. Then the full new
    // length counts from the restart: T + 600 + 3000 = T + 3600.
    cycle.settings.workMinutes = 50;
    cycle.restartPhase(T + 600);
    EXPECT_EQ(cycle.phaseDuration, 3000);
    EXPECT_EQ(cycle.endsAt(), T + 3600);
    EXPECT_EQ(cycle.session, 1);

    cycle.shift(60);
    EXPECT_EQ(cycle.endsAt(), T + 3660);
    // A shift that is not finite is ignored, since adding it would leave the phase without a
    // usable end.
    cycle.shift(std::numeric_limits<double>::infinity());
    EXPECT_EQ(cycle.endsAt(), T + 3660);
}

TEST_F(PomodoroCycleTest, SessionMarks) {
    PomodoroCycle cycle;
    EXPECT_EQ(FocusText::dots(cycle.sessionMarks(utc, T, 8)), QStringLiteral("○○○○"));
    cycle.start(T);
    EXPECT_EQ(cycle.sessionMarks(utc, T, 8), std::vector<bool>(4, false));

    // The count only applies to the day in dayStart, so both are set. Five filled marks come
    // first, and the three open ones match sessions 2, 3 and 4 of the running cycle.
    cycle.dayStart = *utc.startOfDay(T);
    cycle.completedOnDay = 5;
    cycle.session = 2;
    EXPECT_EQ(FocusText::dots(cycle.sessionMarks(utc, T, 8)), QStringLiteral("●●●●●○○○"));
    cycle.completedOnDay = 9;
    EXPECT_EQ(FocusText::dots(cycle.sessionMarks(utc, T, 8)), QStringLiteral("●●●●●●●●"));
    // Adding open sessions to the largest count would overflow, so the number of marks must be
    // limited without computing that sum. A negative limit gives no marks.
    cycle.completedOnDay = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(cycle.sessionMarks(utc, T, 8).size(), 8u);
    EXPECT_TRUE(cycle.sessionMarks(utc, T, -1).empty());
}

TEST_F(PomodoroCycleTest, Texts) {
    EXPECT_EQ(FocusText::phaseLabel(FocusPhase::work, 2, 4), QStringLiteral("Focus 2 of 4"));
    EXPECT_EQ(FocusText::phaseLabel(FocusPhase::shortBreak, 2, 4), QStringLiteral("Short break"));
    EXPECT_EQ(FocusText::phaseLabel(FocusPhase::longBreak, 4, 4), QStringLiteral("Long break"));

    const PomodoroSettings settings;
    const Transition workEnded{FocusPhase::work, 2, T, FocusPhase::shortBreak};
    // A break carries the number of the session before it, so the alert after break 2 announces
    // focus 3. The lengths and the total of 4 in these texts come from the settings.
    const Transition breakEnded{FocusPhase::shortBreak, 2, T, FocusPhase::work};
    const Transition lastWork{FocusPhase::work, 4, T, FocusPhase::longBreak};
    EXPECT_EQ(FocusText::alertBody(workEnded, settings), QStringLiteral("Focus 2 done · 5 min break"));
    EXPECT_EQ(FocusText::alertBody(breakEnded, settings), QStringLiteral("Focus 3 of 4 starts now"));
    EXPECT_EQ(FocusText::alertBody(lastWork, settings), QStringLiteral("Focus 4 done · 15 min long break"));
    EXPECT_EQ(FocusText::alertTitle(workEnded), QStringLiteral("Break time"));
    EXPECT_EQ(FocusText::alertTitle(breakEnded), QStringLiteral("Back to work"));
    EXPECT_EQ(FocusText::startTitle(workEnded), QStringLiteral("Start Break"));
    EXPECT_EQ(FocusText::startTitle(breakEnded), QStringLiteral("Start Focus"));

    // Minutes round up, so 125 s reads as 3m. A remaining time below zero shows as 0:00.
    EXPECT_EQ(FocusText::earLabel(FocusPhase::work, 3, 125), QStringLiteral("F3 · 3m"));
    EXPECT_EQ(FocusText::earLabel(FocusPhase::shortBreak, 1, 42), QStringLiteral("Break · 0:42"));
    EXPECT_EQ(FocusText::earLabel(FocusPhase::longBreak, 4, -3), QStringLiteral("Break · 0:00"));
}

}  // namespace
}  // namespace orbly
