/*
 * Drives the timers tab's models directly, without QML, and checks what they show and store. Many
 * tests build a fresh TimersTabFixture, act through the tab, a row, the stopwatch panel or the
 * service beneath them, then compare the board, the settings or the displayed texts. Time comes
 * from a manual clock, so a test moves it and then calls tick() to let timers finish or
 * timeline().advance() to refresh what is shown. Tables of cases call the static rules (look,
 * ticks, wheelDelta, shouldRun) with hand-made states. The shared NotchLook outlives each test, so
 * whatever a test sets there has to be put back.
 */
#include "app/productivity/countdown_row_model.h"
#include "app/productivity/duration_ruler_model.h"
#include "app/productivity/stopwatch_panel_model.h"
#include "app/productivity/timers_timeline.h"
#include "app/shell/notch_look.h"
#include "corvana/ui/corvana_type.h"
#include "kit/activities/activity_text.h"
#include "kit/timers/timer_settings.h"
#include "tests/app/productivity/timers_tab_fixture.h"

#include <QDateTime>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace orbly::testing {
namespace {

namespace Keys = TimerSettingsKeys;

// The snapshot date is the shared look's; every test leaves it unset.
struct SnapshotGuard {
    // Resetting in the destructor also covers a failed ASSERT, which returns from the test body
    // before any later line could clear the date.
    ~SnapshotGuard() { NotchLook::shared().setSnapshotDate({}); }
};

// Typed durations: what is added, under which label, and what the field and its outline do.
TEST(TimersTabCustomDuration, TypedTextStartsItsDurationOrDrawsTheOutline) {
    struct Case {
        const char* typed;
        double seconds;  // 0: refused
        const char* label;
    };
    // A bare number counts as minutes: "90" is 90 * 60 = 5400 s. With one colon the parts are
    // minutes and seconds, 3 * 60 + 30 = 210; with two they begin with hours. Seconds of 75 are
    // refused, and 24 hours still pass while 25 do not. The label is made from the duration, not
    // copied from the text, so "90" and "1h30" both read "1 h 30 min".
    const Case cases[] = {
        {"3:30", 210, "3:30"},
        {"1h", 3600, "1 h"},
        {"90", 5400, "1 h 30 min"},
        {"1h30", 5400, "1 h 30 min"},
        {"0:45", 45, "45 s"},
        {"2 Hours", 7200, "2 h"},
        {"24:00:00", 86400, "24 h"},
        {"  3:30\t", 210, "3:30"},
        {"abc", 0, ""},
        {"3:75", 0, ""},
        {"25:00:00", 0, ""},
        {"0", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A new fixture per case, so the count of one timer below cannot include a timer from an
        // earlier case.
        TimersTabFixture f;
        f.tab->setCustomText(QString::fromUtf8(c.typed));
        f.tab->startCustom();
        if (c.seconds > 0) {
            ASSERT_EQ(f.timers().size(), 1u);
            EXPECT_EQ(f.timers()[0].duration, c.seconds);
            EXPECT_EQ(f.timers()[0].label, QString::fromUtf8(c.label));
            // Acceptance empties the field. A further startCustom() would then start the ruler's
            // minutes, as it does for a blank field.
            EXPECT_TRUE(f.tab->customText().isEmpty());
            EXPECT_FALSE(f.tab->customInvalid());
        } else {
            EXPECT_TRUE(f.timers().empty());
            EXPECT_TRUE(f.tab->customInvalid());
            EXPECT_EQ(f.tab->customText(), QString::fromUtf8(c.typed));
            // One more character takes the outline away.
            f.tab->setCustomText(f.tab->customText() + QStringLiteral("1"));
            EXPECT_FALSE(f.tab->customInvalid());
        }
    }
}

// A field of spaces and tabs counts as blank, and the ruler's stored minutes are used, 25 when
// nothing is stored. The tooltip prints the stored number unchanged, while the timer's length is
// held to 1 to 180 minutes: a stored 500 reads "Start a 500 min timer" and starts 180 * 60 = 10800
// s, and a stored 0 starts 60 s.
TEST(TimersTabCustomDuration, ABlankFieldStartsTheRulersMinutesAndTheTooltipSaysSo) {
    struct Case {
        const char* name;
        std::optional<qint64> stored;
        const char* typed;
        double seconds;
        const char* tooltip;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt, "", 1500, "Start a 25 min timer"},
        {"spaces only", 25, "   ", 1500, "Start a 25 min timer"},
        {"stored 0", 0, "", 60, "Start a 0 min timer"},
        {"stored 500", 500, "\t", 10800, "Start a 500 min timer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimersTabFixture f;
        if (c.stored) {
            // Stored as a qint64 because the key is read as a number. Text in it counts as nothing
            // stored, which would turn these cases into the 25 minute default.
            f.settings.setValue(Keys::timerRulerMinutes, QVariant::fromValue<qint64>(*c.stored));
        }
        f.tab->setCustomText(QString::fromUtf8(c.typed));
        EXPECT_EQ(f.tab->startTooltip(), QString::fromUtf8(c.tooltip));
        f.tab->startCustom();
        ASSERT_EQ(f.timers().size(), 1u);
        EXPECT_EQ(f.timers()[0].duration, c.seconds);
        // The blank text stays as it was.
        EXPECT_EQ(f.tab->customText(), QString::fromUtf8(c.typed));
    }
    // One visible character and the button names the typed timer.
    EXPECT_EQ(TimersTabModel::startTooltip(QStringLiteral(" x "), 25), QStringLiteral("Start Timer"));
    // A line break is not trimmed: it counts as typed.
    EXPECT_EQ(TimersTabModel::startTooltip(QStringLiteral("\n"), 25), QStringLiteral("Start Timer"));
}

// Walks one board through three stages: eight running timers, where there is no room; two
// finished, where a new timer takes the place of the older one; and a last sweep of what is
// finished. The beep count stays at 1 after the first stage, so making room is silent.
TEST(TimersTabBoard, PresetsOnAFullBoardBeepOrMakeRoomFromTheOlderFinished) {
    TimersTabFixture f;
    const QVariantList presets = TimersTabModel::presets();
    ASSERT_EQ(presets.size(), 4);
    const char* faces[] = {"1m", "5m", "10m", "25m"};
    const char* tips[] = {"Start a 1 min timer", "Start a 5 min timer", "Start a 10 min timer", "Start a 25 min timer"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(presets[i].toMap().value(QStringLiteral("face")).toString(), QString::fromUtf8(faces[i]));
        EXPECT_EQ(presets[i].toMap().value(QStringLiteral("tooltip")).toString(), QString::fromUtf8(tips[i]));
    }

    // Eight running: a preset beeps and the list stays.
    for (int i = 0; i < 8; ++i) {
        // Durations run from 100 to 800 s in steps of 100, so one move of the clock can finish the
        // first two and leave the other six running.
        f.service->add(std::nullopt, 100 + i * 100);
    }
    // timers() returns a copy, so this keeps the list as it was before the preset and can be
    // compared with the board later.
    const auto eight = f.timers();
    // Index 1 is the 5 min preset, which is why the timer added further down lasts 300 s.
    f.tab->startPreset(1);
    EXPECT_EQ(f.beeps, 1);
    EXPECT_EQ(f.timers(), eight);
    EXPECT_EQ(f.tab->rowModels().size(), 8u);
    EXPECT_FALSE(f.tab->showsClearFinished());

    // The first two finish: the older finished one leaves, the new timer comes last.
    f.clock->advance(250);
    // At 250 s the timers of 100 and 200 s are due, and this tick marks them finished.
    f.service->tick();
    EXPECT_TRUE(f.tab->showsClearFinished());
    f.tab->startPreset(1);
    const auto after = f.timers();
    ASSERT_EQ(after.size(), 8u);
    EXPECT_EQ(after[0].id, eight[1].id);
    EXPECT_EQ(after[7].duration, 300);
    EXPECT_EQ(f.tab->rowModels().back()->id(), after[7].id);
    EXPECT_EQ(f.beeps, 1);

    // Clear Finished shows only while one is finished.
    f.tab->clearFinished();
    EXPECT_FALSE(f.tab->showsClearFinished());
    // Eight timers minus the one still finished, the 200 s one.
    EXPECT_EQ(f.tab->rowModels().size(), 7u);
}

// A row's model is kept while its timer stays on the board, so a view can go on using the same
// pointer through a pause. rowsChanged reports changes to the list itself.
TEST(TimersTabBoard, RowsFollowTheBoardAndKeepTheirModels) {
    TimersTabFixture f;
    EXPECT_FALSE(f.tab->hasTimers());
    EXPECT_EQ(TimersTabModel::emptySymbol(), QStringLiteral("timer"));
    EXPECT_EQ(TimersTabModel::emptyText(), QStringLiteral("Scroll the ruler or pick a preset."));

    // Created before the first add, so its count covers the whole test: two adds and one removal
    // make 3.
    QSignalSpy rows(f.tab.get(), &TimersTabModel::rowsChanged);
    f.service->add(QStringLiteral("Tea"), 300);
    f.service->add(std::nullopt, 60);
    ASSERT_EQ(rows.count(), 2);
    ASSERT_EQ(f.tab->rowModels().size(), 2u);
    CountdownRowModel* tea = f.tab->rowModels()[0];
    EXPECT_EQ(tea->label(), QStringLiteral("Tea"));
    // Pausing changes what the row shows, not the list.
    tea->toggle();
    EXPECT_EQ(rows.count(), 2);
    EXPECT_EQ(f.tab->rowModels()[0], tea);
    EXPECT_EQ(tea->primaryTitle(), QStringLiteral("Resume"));
    // The tea pointer is not used after this, since its timer has left the board.
    tea->remove();
    EXPECT_EQ(rows.count(), 3);
    ASSERT_EQ(f.tab->rowModels().size(), 1u);
    EXPECT_EQ(f.tab->rowModels()[0]->label(), QStringLiteral("1 min"));
}

// mode() hands back the stored text even when it does not know it, while showsFocus() asks for the
// exact, case-sensitive "focus". So a stored "Focus" comes back as it is but does not show the
// focus panel. A value that is not text falls back to "timer".
TEST(TimersTabMode, OnlyTheExactStoredFocusShowsTheFocusPanel) {
    struct Case {
        const char* name;
        QVariant stored;
        const char* mode;
        bool focus;
    };
    const Case cases[] = {
        {"missing", QVariant(), "timer", false},
        {"timer", QStringLiteral("timer"), "timer", false},
        {"focus", QStringLiteral("focus"), "focus", true},
        {"Focus", QStringLiteral("Focus"), "Focus", false},
        {"empty", QString(""), "", false},
        {"not a text", QVariant::fromValue<qint64>(1), "timer", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimersTabFixture f;
        // An invalid QVariant stands for a missing key: nothing is written, so the model meets
        // settings without an entry.
        if (c.stored.isValid()) {
            f.settings.setValue(Keys::timersMode, c.stored);
        }
        EXPECT_EQ(f.tab->mode(), QString::fromUtf8(c.mode));
        EXPECT_EQ(f.tab->showsFocus(), c.focus);
        const QVariantList segments = f.tab->modeSegments();
        ASSERT_EQ(segments.size(), 2);
        EXPECT_EQ(segments[0].toMap().value(QStringLiteral("title")).toString(), QStringLiteral("Timer"));
        EXPECT_EQ(segments[1].toMap().value(QStringLiteral("title")).toString(), QStringLiteral("Focus"));
        EXPECT_EQ(segments[1].toMap().value(QStringLiteral("selected")).toBool(), c.focus);
    }
    // A new fixture with nothing stored, so the one signal counted comes from setMode() itself.
    TimersTabFixture f;
    QSignalSpy changed(f.tab.get(), &TimersTabModel::modeChanged);
    f.tab->setMode(QStringLiteral("focus"));
    EXPECT_EQ(f.settings.storedValue(Keys::timersMode), QVariant(QStringLiteral("focus")));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(f.tab->showsFocus());
}

// One running thing among the timers, the stopwatch and the focus cycle is enough. A snapshot date
// overrules them, as the last case shows with a timer and a focus session both running.
TEST(TimersTimelineRule, RunsOnlyWhileSomethingRunsAndNeverWithASnapshotDate) {
    const double t = kStart;
    TimerBoard running;
    running.add(std::nullopt, Uuid::random(), 60, t);
    // Boards are values: each copy goes its own way, so pausing or finishing one leaves running as
    // it was.
    TimerBoard paused = running;
    paused.toggle(running.timers()[0].id, t + 1);
    TimerBoard finished = running;
    // A timer of 60 s started at t is due at t + 60, so t + 61 is past its end.
    finished.finishDue(t + 61);
    TimerBoard stopwatch;
    stopwatch.stopwatch().start(t);
    PomodoroCycle idle{PomodoroSettings::standard()};
    PomodoroCycle focusing = idle;
    focusing.start(t);
    struct Case {
        const char* name;
        // Held by reference, so the boards and cycles have to be declared before the table and
        // outlive it.
        const TimerBoard& board;
        const PomodoroCycle& focus;
        bool snapshot;
        bool runs;
    };
    const TimerBoard empty;
    const Case cases[] = {
        {"nothing", empty, idle, false, false},
        {"a running timer", running, idle, false, true},
        {"a paused timer", paused, idle, false, false},
        {"a finished timer", finished, idle, false, false},
        {"the stopwatch", stopwatch, idle, false, true},
        {"the focus cycle", empty, focusing, false, true},
        {"a snapshot date", running, focusing, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TimersTimeline::shouldRun(c.board, c.focus, c.snapshot), c.runs);
    }
}

// The timeline runs while two things hold together: the view is shown and something counts. Each
// is switched here on its own, then a snapshot date stops the timeline even with both true.
TEST(TimersTimelineRule, TicksOnlyWhileShownAndRunningAndFreezesAtASnapshotDate) {
    // Declared before the fixture and so destroyed after it: the date is cleared once the tab's
    // model is gone.
    SnapshotGuard guard;
    TimersTabFixture f;
    TimersTimeline& timeline = f.tab->timeline();
    EXPECT_FALSE(timeline.isRunning());
    f.tab->viewShown();
    EXPECT_FALSE(timeline.isRunning());
    f.service->add(std::nullopt, 60);
    EXPECT_TRUE(timeline.isRunning());
    // Off screen it stands still; back on screen it runs again.
    f.tab->viewHidden();
    EXPECT_FALSE(timeline.isRunning());
    f.tab->viewShown();
    EXPECT_TRUE(timeline.isRunning());

    // A frame re-reads the clock and every row follows.
    f.service->toggleStopwatch();
    f.clock->advance(10.2);
    timeline.advance();
    EXPECT_DOUBLE_EQ(f.tab->now(), f.now());
    // 60 - 10.2 = 49.8 s are left, and a countdown rounds up to whole seconds: 0:50. The stopwatch
    // keeps its tenths.
    EXPECT_EQ(f.tab->rowModels()[0]->timeText(), QStringLiteral("0:50"));
    EXPECT_EQ(f.tab->stopwatch().elapsedText(), QStringLiteral("0:10.2"));

    // A snapshot date: the timeline stops and everything shows that moment.
    const double at = f.now() + 30;
    NotchLook::shared().setSnapshotDate(QDateTime::fromMSecsSinceEpoch(qint64(secondsSince1970(at) * 1000), Qt::UTC));
    EXPECT_FALSE(timeline.isRunning());
    EXPECT_DOUBLE_EQ(f.tab->now(), at);
    // The frozen moment lies 30 s ahead of the clock: 60 - 40.2 = 19.8 s are left, shown as 0:20,
    // and the stopwatch stands at 10.2 + 30 = 40.2 s.
    EXPECT_EQ(f.tab->rowModels()[0]->timeText(), QStringLiteral("0:20"));
    EXPECT_EQ(f.tab->stopwatch().elapsedText(), QStringLiteral("0:40.2"));
    // The clock now stands at 15.2 s. A frame that read it would show 44.8 s as 0:45, so an
    // unchanged 0:20 proves that the date wins.
    f.clock->advance(5);
    timeline.advance();
    EXPECT_EQ(f.tab->rowModels()[0]->timeText(), QStringLiteral("0:20"));

    // Nothing left running: still.
    NotchLook::shared().setSnapshotDate({});
    // Only 15.2 s of the minute have passed on the clock, so this toggle pauses a running timer.
    // With the stopwatch paused next, nothing counts any more.
    f.service->toggle(f.timers()[0].id);
    f.service->toggleStopwatch();
    EXPECT_FALSE(timeline.isRunning());
}

// The ruler with spacing 6 over a plain stored value.
struct RulerFixture {
    // Plays the part of the stored setting. Tests also write it directly, as a change made outside
    // the ruler.
    std::int64_t bound = 25;
    int writes = 0;
    int haptics = 0;
    // The ruler reads and writes the value through these two callbacks. They capture this, so a
    // fixture has to stay where it was built.
    DurationRulerModel ruler{{[this] { return bound; },
                              [this](std::int64_t value) {
                                  bound = value;
                                  ++writes;
                              }},
                             6};
    RulerFixture() {
        ruler.setHaptic([this] { ++haptics; });
        ruler.appear();
    }
};

// A pixel delta is taken as it is when there is one; otherwise the wheel angle is converted, 120
// units to 8 points, so -60 gives -4. The axis with the larger absolute value counts, and a tie
// goes to the horizontal: (4, -4) gives 4. An inverted event flips the sign.
TEST(DurationRulerInputRule, WheelEventsBecomePointDeltasOnTheDominantAxis) {
    struct Case {
        const char* name;
        QPointF pixels;
        // Qt gives this in eighths of a degree, and one notch of a usual mouse wheel is 120.
        QPoint angle;
        bool inverted;
        double delta;
    };
    const Case cases[] = {
        {"precise, up", {0, 6}, {0, 0}, false, 6},
        {"precise, inverted", {0, 6}, {0, 0}, true, -6},
        {"one wheel line", {0, 0}, {0, 120}, false, 8},
        {"half a line", {0, 0}, {0, -60}, false, -4},
        {"pixels win over angles", {0, 3}, {0, 120}, false, 3},
        {"vertical dominates", {2, 5}, {0, 0}, false, 5},
        {"tie: horizontal", {4, -4}, {0, 0}, false, 4},
        {"horizontal dominates", {-7, 2}, {0, 0}, false, -7},
        {"nothing", {0, 0}, {0, 0}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(DurationRulerModel::wheelDelta(c.pixels, c.angle, c.inverted), c.delta);
    }
}

// Six points make one minute, and the rest waits for the next delta: three lines of 8 leave 2,
// then 4, then reach 12, which adds two minutes at once and ends at 29. At 1 and 180 the rest is
// dropped: 20 points from 178 would be 181 with 2 over, and end at 180 with 0.
TEST(DurationRulerInputRule, DeltasCarryFractionsClampAndCountMarks) {
    struct Case {
        const char* name;
        std::int64_t start;
        std::vector<double> deltas;
        std::int64_t minutes;
        double residualPoints;
        // One for each multiple of five that is reached or passed; the value left behind does not
        // count. From 10 to 22 that is 15 and 20, from 29 to 25 it is 25, and from 5 to 4 there is
        // none.
        int haptics;
    };
    const Case cases[] = {
        {"6 points: a minute", 25, {6}, 26, 0, 0},
        {"5 points: nothing yet", 25, {5}, 25, 5, 0},
        {"then one more", 25, {5, 1}, 26, 0, 0},
        {"one wheel line", 25, {8}, 26, 2, 0},
        {"three wheel lines: 24 points", 25, {8, 8, 8}, 29, 0, 0},
        {"six wheel lines: 48 points", 25, {8, 8, 8, 8, 8, 8}, 33, 0, 1},
        {"three lines back", 29, {-8, -8, -8}, 25, 0, 1},
        {"nine lines", 10, {8, 8, 8, 8, 8, 8, 8, 8, 8}, 22, 0, 2},
        {"30 points of drag left", 25, {30}, 30, 0, 1},
        {"dragging right", 25, {-12}, 23, 0, 0},
        {"residual dropped at 180", 178, {20}, 180, 0, 1},
        {"residual dropped at 1", 2, {-20}, 1, 0, 0},
        {"4 to 6 crosses the 5", 4, {12}, 6, 0, 1},
        {"6 to 5 counts the 5", 6, {-6}, 5, 0, 1},
        {"5 to 4 counts none", 5, {-6}, 4, 0, 0},
        {"a bound 0 scrolls from 1", 0, {6}, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RulerFixture f;
        f.bound = c.start;
        // The constructor has already called appear() with 25, so it is called again once the
        // start value is in place.
        f.ruler.appear();
        for (const double d : c.deltas) {
            f.ruler.apply(d);
        }
        EXPECT_EQ(f.bound, c.minutes);
        EXPECT_NEAR(f.ruler.ruler().residualPoints, c.residualPoints, 1e-9);
        EXPECT_EQ(f.haptics, c.haptics);
    }
}

// A step is held to 1 to 180, so a step past either end writes the end value. A stored 0 is
// treated as 1 first, and one less is then held at 1.
TEST(DurationRulerInputRule, ShownValueStepsAndAnOutsideChangeStartCleanly) {
    RulerFixture f;
    // A bound 0 shows as 1 and reads "1 min".
    f.bound = 0;
    EXPECT_EQ(f.ruler.shownMinutes(), 1);
    EXPECT_EQ(f.ruler.valueText(), QStringLiteral("1 min"));
    // Decrement at 1 stays, but writes a value in range.
    f.ruler.step(-1);
    EXPECT_EQ(f.bound, 1);
    f.bound = 180;
    f.ruler.step(1);
    EXPECT_EQ(f.bound, 180);
    f.ruler.step(-1);
    EXPECT_EQ(f.bound, 179);

    // Half a minute carried, then the value changes elsewhere: the carry is dropped.
    f.bound = 25;
    f.ruler.appear();
    f.ruler.apply(3);
    f.bound = 40;
    // With the first 3 points kept this would make 6 and move to 41. Instead the count starts
    // again from the new value 40, and 3 points remain.
    f.ruler.apply(3);
    EXPECT_EQ(f.bound, 40);
    EXPECT_NEAR(f.ruler.ruler().residualPoints, 3, 1e-9);
    EXPECT_EQ(f.ruler.accessibleName(), QStringLiteral("Duration"));
    EXPECT_EQ(f.ruler.help(), QStringLiteral("Scroll or drag to set the duration"));
}

// Half of the width holds 30 / 6 = 5 steps and one more is produced on each side, so there are 2 *
// 6 + 1 = 13 ticks with the current minute at index 6. Near an end the missing side is left out:
// at 1 the six to the left go and 7 remain.
TEST(DurationRulerInputRule, TicksStopAtTheEndsOfTheRange) {
    // 60 points wide, 6 apart: offsets −6…6 around the centre.
    const auto middle = DurationRulerModel::ticks(60, 6, 25);
    ASSERT_EQ(middle.size(), 13u);
    // The middle of the width is at 30, and the tick's x lies half a point to the left of it.
    EXPECT_DOUBLE_EQ(middle[6].x, 29.5);
    EXPECT_DOUBLE_EQ(middle[6].height, 9);  // 25 is a major tick
    EXPECT_DOUBLE_EQ(middle[6].opacity, 0.55);
    // Index 7 is minute 26, a minor tick, so it is shorter and fainter than the one for 25.
    EXPECT_DOUBLE_EQ(middle[7].height, 5);
    EXPECT_DOUBLE_EQ(middle[7].opacity, 0.25);
    // At 1 nothing lies left of the centre; at 180 nothing right of it.
    const auto low = DurationRulerModel::ticks(60, 6, 1);
    ASSERT_EQ(low.size(), 7u);
    EXPECT_DOUBLE_EQ(low.front().x, 29.5);
    const auto high = DurationRulerModel::ticks(60, 6, 180);
    ASSERT_EQ(high.size(), 7u);
    EXPECT_DOUBLE_EQ(high.back().x, 29.5);
    // A bound 0 draws as 1.
    EXPECT_EQ(DurationRulerModel::ticks(60, 6, 0), low);
    // Without a width there is nothing to place, and the result is empty instead of a lone centre
    // tick.
    EXPECT_TRUE(DurationRulerModel::ticks(0, 6, 25).empty());
}

// 12 points at 6 to the minute raise the default of 25 to 27. The new value goes to the settings,
// and the tooltip for a blank field names it.
TEST(TimersTabRuler, TheRulerWritesTheStoredMinutes) {
    TimersTabFixture f;
    EXPECT_EQ(f.tab->rulerMinutes(), 25);
    f.tab->viewShown();
    QSignalSpy tooltip(f.tab.get(), &TimersTabModel::startTooltipChanged);
    f.tab->ruler().apply(12);
    EXPECT_EQ(f.settings.storedValue(Keys::timerRulerMinutes), QVariant::fromValue<qint64>(27));
    EXPECT_EQ(f.tab->startTooltip(), QStringLiteral("Start a 27 min timer"));
    // At least one: how often the signal is sent on the way to 27 is left open.
    EXPECT_GE(tooltip.count(), 1);
    // Text in the key reads as nothing stored.
    f.settings.setValue(Keys::timerRulerMinutes, QStringLiteral("40"));
    EXPECT_EQ(f.tab->rulerMinutes(), 25);
}

// Builds a timer directly in a given state, so its look can be checked without a service or a
// clock.
CountdownTimer timerIn(CountdownTimer::State state, double duration, const QString& label = QStringLiteral("25 min")) {
    return CountdownTimer(Uuid::random(), label, duration, state);
}

// The time rounds up to whole seconds while the arc uses the exact rest: 90.2 s read 1:31 and fill
// 90.2 / 300. Running holds the moment of the end, Paused the seconds left, so 150 of 600 gives
// 0.25. A timer past its end but still in the Running state is held at 0:00 and keeps its Pause
// button.
TEST(CountdownRowLook, TimeArcAndButtonFollowTheState) {
    const double now = 1000;
    using Tint = CountdownRowModel::Tint;
    struct Case {
        const char* name;
        CountdownTimer timer;
        const char* time;
        double fraction;
        Tint tint;
        const char* symbol;
        const char* title;
    };
    const Case cases[] = {
        {"fresh 25 min", timerIn(CountdownTimer::Running{now + 1500}, 1500), "25:00", 1, Tint::accent, "pause.fill", "Pause"},
        {"90.2 s left", timerIn(CountdownTimer::Running{now + 90.2}, 300), "1:31", 90.2 / 300, Tint::accent, "pause.fill", "Pause"},
        {"59.2 s left", timerIn(CountdownTimer::Running{now + 59.2}, 300), "1:00", 59.2 / 300, Tint::accent, "pause.fill", "Pause"},
        {"one hour", timerIn(CountdownTimer::Running{now + 3600}, 3600), "1:00:00", 1, Tint::accent, "pause.fill", "Pause"},
        {"paused, 150 s", timerIn(CountdownTimer::Paused{150}, 600), "2:30", 0.25, Tint::faint, "play.fill", "Resume"},
        {"past its end", timerIn(CountdownTimer::Running{now - 2}, 300), "0:00", 0, Tint::accent, "pause.fill", "Pause"},
        {"finished", timerIn(CountdownTimer::Finished{now - 2}, 300), "Done", 0, Tint::orange, "arrow.counterclockwise", "Restart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CountdownRowModel::Look look = CountdownRowModel::look(c.timer, now);
        EXPECT_EQ(look.time, QString::fromUtf8(c.time));
        EXPECT_NEAR(look.arcFraction, c.fraction, 1e-9);
        EXPECT_EQ(look.arcTint, c.tint);
        EXPECT_EQ(look.symbol, QString::fromUtf8(c.symbol));
        EXPECT_EQ(look.title, QString::fromUtf8(c.title));
    }
}

// One row goes through its whole life here: running, paused, running again, finished and
// restarted. The same model follows along, so each expectation depends on the steps before it.
TEST(CountdownRowLook, ColoursAndNamesForAssistiveTechnologies) {
    TimersTabFixture f;
    f.service->add(std::nullopt, 300);
    CountdownRowModel* row = f.tab->rowModels().at(0);
    EXPECT_EQ(row->primaryAccessibleName(), QStringLiteral("Pause, 5 min"));
    EXPECT_EQ(row->removeAccessibleName(), QStringLiteral("Remove, 5 min"));
    EXPECT_EQ(row->arcColor(), QColor(69, 227, 211));
    EXPECT_EQ(row->timeColor(), QColor(255, 255, 255));
    row->toggle();
    EXPECT_EQ(row->arcColor(), QColor::fromRgbF(1, 1, 1, 0.32f));
    // Increased contrast makes the faint arc more opaque, 0.32 to 0.6. The setting sits on the
    // shared look, so it is switched off again below; left on, it would change the colours later
    // tests expect.
    NotchLook::shared().setIncreaseContrast(true);
    EXPECT_EQ(row->arcColor(), QColor::fromRgbF(1, 1, 1, 0.6f));
    EXPECT_DOUBLE_EQ(f.tab->rowBackgroundOpacity(), 0.10);
    NotchLook::shared().setIncreaseContrast(false);
    // The row is paused here, so these 400 s do not count against its 300.
    f.clock->advance(400);
    row->toggle();  // resumes with 300 s left
    // This time the timer runs: 400 s exceed the 300 left, so the tick finds it due.
    f.clock->advance(400);
    f.service->tick();
    EXPECT_EQ(row->timeText(), QStringLiteral("Done"));
    EXPECT_EQ(row->timeColor(), NotchLook::amber());
    EXPECT_EQ(row->arcColor(), NotchLook::amber());
    // Restart runs the full duration again.
    row->toggle();
    EXPECT_EQ(row->timeText(), QStringLiteral("5:00"));
}

// Tenths are cut off, not rounded: 75.35 s read 1:15.3. Laps are held as total times, and the line
// shows the newest one's own length, 75.5 - 30.0 = 45.5. The secondary button is Lap while running
// and Reset otherwise, disabled on a fresh stopwatch.
TEST(StopwatchLook, ButtonsTimeAndLapLineFollowTheStopwatch) {
    const double now = 1000;
    using Tint = StopwatchPanelModel::Tint;
    struct Case {
        const char* name;
        // Built from the seconds gathered before the last start, the moment of that start if it is
        // running, and the laps. Stopwatch(0, now - 80, ...) has run for 80 s; Stopwatch(12,
        // std::nullopt, {}) is paused at 12.
        Stopwatch stopwatch;
        const char* elapsed;
        const char* primary;
        Tint tint;
        const char* secondary;
        bool enabled;
        const char* lap;
    };
    const Case cases[] = {
        {"fresh", Stopwatch(), "0:00.0", "Start", Tint::green, "Reset", false, ""},
        {"running 75.35 s", Stopwatch(0, now - 75.35, {}), "1:15.3", "Pause", Tint::orange, "Lap", true, ""},
        {"two laps", Stopwatch(0, now - 80, {30.0, 75.5}), "1:20.0", "Pause", Tint::orange, "Lap", true, "Lap 2  0:45.5"},
        {"paused", Stopwatch(12, std::nullopt, {}), "0:12.0", "Resume", Tint::green, "Reset", true, ""},
        {"one hour", Stopwatch(3600, std::nullopt, {}), "1:00:00.0", "Resume", Tint::green, "Reset", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StopwatchPanelModel::Look look = StopwatchPanelModel::look(c.stopwatch, now);
        EXPECT_EQ(look.elapsed, QString::fromUtf8(c.elapsed));
        EXPECT_EQ(look.primary, QString::fromUtf8(c.primary));
        EXPECT_EQ(look.primaryTint, c.tint);
        EXPECT_EQ(look.secondary, QString::fromUtf8(c.secondary));
        EXPECT_EQ(look.secondaryEnabled, c.enabled);
        EXPECT_EQ(look.lapLine, QString::fromUtf8(c.lap));
    }
}

// pressSecondary() does what the button says at that moment: nothing while Reset is disabled, a
// lap while running, a reset while paused. The order of the presses below therefore matters.
TEST(StopwatchLook, ButtonsCallTheServiceAndResetBringsBackTheStart) {
    TimersTabFixture f;
    StopwatchPanelModel& panel = f.tab->stopwatch();
    EXPECT_EQ(panel.title(), QStringLiteral("Stopwatch"));
    // The elapsed time keeps its width while it counts: tabular digits, no tracking.
    const QFont elapsed = StopwatchPanelModel::elapsedFont();
    EXPECT_EQ(elapsed.families().value(0), QString::fromLatin1(corvana::CorvanaFonts::tabularFamily));
    EXPECT_EQ(elapsed.weight(), QFont::DemiBold);
    EXPECT_EQ(elapsed.letterSpacing(), 0);
    panel.pressSecondary();  // disabled Reset: nothing
    EXPECT_EQ(f.service->board().stopwatch(), Stopwatch());
    panel.pressPrimary();
    EXPECT_EQ(panel.primaryTitle(), QStringLiteral("Pause"));
    EXPECT_EQ(panel.primaryFill(), QColor::fromRgbF(1.0f, 0.62f, 0.04f, 0.85f));
    f.clock->advance(30);
    panel.pressSecondary();  // Lap
    EXPECT_EQ(f.service->board().stopwatch().laps.size(), 1u);
    // The first lap is measured from the start itself, so it equals the elapsed 30 s.
    EXPECT_EQ(panel.lapLine(), QStringLiteral("Lap 1  0:30.0"));
    panel.pressPrimary();
    EXPECT_EQ(panel.primaryTitle(), QStringLiteral("Resume"));
    // Paused with time on it, so Reset is enabled now, unlike before the first start.
    EXPECT_TRUE(panel.secondaryEnabled());
    panel.pressSecondary();  // Reset
    EXPECT_EQ(panel.elapsedText(), QStringLiteral("0:00.0"));
    EXPECT_EQ(panel.primaryTitle(), QStringLiteral("Start"));
    EXPECT_FALSE(panel.secondaryEnabled());
    EXPECT_TRUE(panel.lapLine().isEmpty());
}

}  // namespace
}  // namespace orbly::testing
