/*
 * Checks the focus panel, the alert of a finished timer and the focus settings, mostly in two
 * layers. Tables feed fixed cycles, settings and moments to the static facts functions and compare
 * texts, colours and buttons. Other tests build the models over a real service whose clock is
 * moved by hand: a press changes the service, and the model then shows the new state. The alert
 * also needs the notch, which holds the timer being shown, while the service holds the focus alert
 * that may belong to it. Time reaches the panel through setNow and the service through tick, so
 * advancing the clock alone changes neither.
 */
#include "app/productivity/focus_panel_model.h"
#include "app/productivity/focus_settings_model.h"
#include "app/productivity/timer_alert_model.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_view_model.h"
#include "kit/timers/timer_settings.h"
#include "tests/app/productivity/timer_fixture.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using testing::kStart;
using testing::TimerFixture;

// A count stamped with this day belongs to today when the facts are asked at kStart. A stamp 86400
// s earlier makes the same count yesterday's.
const double dayStart = kStart - 12 * 3600;  // midnight UTC of the fixture's day

// Builds a running cycle without a service. The length comes from the cycle's own default settings
// and is independent of endsAt, so a case can place the end wherever it likes, even in the past.
PomodoroCycle running(FocusPhase phase, std::int64_t session, double endsAt) {
    PomodoroCycle cycle;
    cycle.status = PomodoroCycle::Status::running(endsAt);
    cycle.phase = phase;
    cycle.session = session;
    cycle.phaseDuration = cycle.settings.duration(phase);
    return cycle;
}

// Takes and returns the cycle by value so that it can wrap running() inside a table row.
PomodoroCycle counted(PomodoroCycle cycle, std::int64_t done, double day) {
    cycle.completedOnDay = done;
    cycle.dayStart = day;
    return cycle;
}

// Keeps the order, so comparing the result also checks the order in which the buttons appear.
QStringList ids(const std::vector<FocusPanelModel::Button>& buttons) {
    QStringList list;
    for (const auto& button : buttons) {
        list << button.id;
    }
    return list;
}

// What the focus panel shows, by cycle, stored settings and moment.
TEST(FocusPanelFacts, ShowsThePhaseTheTimeTheDotsAndTheButtons) {
    struct Case {
        const char* name;
        PomodoroCycle cycle;
        // The settings in the store now, which may differ from those the cycle carries in itself.
        PomodoroSettings stored;
        double now;
        QString header;
        QString time;
        QColor colour;
        QString timeLabel;
        // The total number of dots, including those counted in marked.
        int dots;
        int marked;
        QStringList buttons;
    };
    // An idle cycle that still carries 50-minute settings, to be set against a store with the
    // default 25.
    PomodoroCycle idleWith50{PomodoroSettings(50, 10, 20, 4)};
    // While idle, the header describes the stored settings but the time is the cycle's own length.
    // Seconds left are rounded up, so 90.2 shows as 1:31 and 59.2 as 1:00, and an end in the past
    // shows 0:00. Three sessions done today plus the four of a new cycle make seven dots; eleven
    // done would make more, but the row stops at eight.
    const Case cases[] = {
        {"idle with changed settings: new lengths above, the cycle's length below", PomodoroCycle(),
         PomodoroSettings(50, 10, 15, 4), kStart, "50 min focus \u00b7 10 min break", "25:00", NotchLook::white(),
         "Ready", 4, 0, {"start"}},
        {"idle after a cycle of 50 minutes", idleWith50, PomodoroSettings(), kStart,
         "25 min focus \u00b7 5 min break", "50:00", NotchLook::white(), "Ready", 4, 0, {"start"}},
        {"work with 90.2 s left", running(FocusPhase::work, 2, kStart + 90.2), PomodoroSettings(), kStart,
         "Focus 2 of 4", "1:31", NotchLook::accent(), "Focus, 1:31 left", 4, 0, {"skip", "stop"}},
        {"a short break", running(FocusPhase::shortBreak, 1, kStart + 59.2), PomodoroSettings(), kStart,
         "Short break", "1:00", NotchLook::lightAmber(), "Short break, 1:00 left", 4, 0, {"skip", "stop"}},
        {"a long break", running(FocusPhase::longBreak, 4, kStart + 900), PomodoroSettings(), kStart, "Long break",
         "15:00", NotchLook::lightAmber(), "Long break, 15:00 left", 4, 0, {"skip", "stop"}},
        {"an end passed before its tick", running(FocusPhase::work, 1, kStart - 3), PomodoroSettings(), kStart,
         "Focus 1 of 4", "0:00", NotchLook::accent(), "Focus, 0:00 left", 4, 0, {"skip", "stop"}},
        {"three done today, a new cycle: seven dots, three marked",
         counted(running(FocusPhase::work, 1, kStart + 1500), 3, dayStart), PomodoroSettings(), kStart,
         "Focus 1 of 4", "25:00", NotchLook::accent(), "Focus, 25:00 left", 7, 3, {"skip", "stop"}},
        {"a new day: none marked", counted(running(FocusPhase::work, 1, kStart + 1500), 3, dayStart - 86400),
         PomodoroSettings(), kStart, "Focus 1 of 4", "25:00", NotchLook::accent(), "Focus, 25:00 left", 4, 0,
         {"skip", "stop"}},
        {"never more than eight", counted(running(FocusPhase::work, 1, kStart + 1500), 11, dayStart),
         PomodoroSettings(), kStart, "Focus 1 of 4", "25:00", NotchLook::accent(), "Focus, 25:00 left", 8, 8,
         {"skip", "stop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The facts depend on these four arguments, with the moment passed in, so no service or
        // clock is needed here.
        const auto facts = FocusPanelModel::facts(c.cycle, c.stored, Calendar(), c.now);
        EXPECT_EQ(facts.header, c.header);
        EXPECT_EQ(facts.time, c.time);
        EXPECT_EQ(facts.timeColor, c.colour);
        EXPECT_EQ(facts.timeLabel, c.timeLabel);
        EXPECT_EQ(static_cast<int>(facts.marks.size()), c.dots);
        EXPECT_EQ(static_cast<int>(std::count(facts.marks.begin(), facts.marks.end(), true)), c.marked);
        // The marked dots come first.
        EXPECT_TRUE(std::is_partitioned(facts.marks.begin(), facts.marks.end(), [](bool m) { return m; }));
        EXPECT_EQ(facts.marksLabel, QStringLiteral("%1 focus sessions today").arg(c.marked));
        EXPECT_EQ(ids(facts.buttons), c.buttons);
    }
}

TEST(FocusPanelFacts, ButtonsAndHeaderTints) {
    const auto idle = FocusPanelModel::facts(PomodoroCycle(), PomodoroSettings(), Calendar(), kStart);
    ASSERT_EQ(idle.buttons.size(), 1u);
    EXPECT_EQ(idle.buttons[0].title, QStringLiteral("Start Focus"));
    EXPECT_EQ(idle.buttons[0].help, QStringLiteral("Start a Focus cycle"));
    EXPECT_EQ(idle.buttons[0].text, NotchLook::black());
    // rgb() leaves the opacity out, so the hue is compared exactly here and the opacity
    // separately. That one gets a tolerance because QColor stores its channels as integers.
    EXPECT_EQ(idle.buttons[0].fill.rgb(), NotchLook::accent().rgb());
    EXPECT_NEAR(idle.buttons[0].fill.alphaF(), 0.9, 0.01);

    const auto work = FocusPanelModel::facts(running(FocusPhase::work, 1, kStart + 60), PomodoroSettings(),
                                             Calendar(), kStart);
    ASSERT_EQ(work.buttons.size(), 2u);
    EXPECT_EQ(work.buttons[0].title, QStringLiteral("Skip"));
    EXPECT_EQ(work.buttons[0].help, QStringLiteral("Skip to the next phase"));
    EXPECT_EQ(work.buttons[1].title, QStringLiteral("Stop"));
    EXPECT_EQ(work.buttons[1].help, QStringLiteral("Stop the Focus cycle"));
    // Both buttons of a running cycle share one neutral look; the accent fill belongs to the idle
    // start button.
    for (const auto& button : work.buttons) {
        EXPECT_EQ(button.text, NotchLook::white());
        EXPECT_NEAR(button.fill.alphaF(), 0.18, 0.01);
    }

    EXPECT_DOUBLE_EQ(FocusPanelModel::headerOpacity(false), 0.56);
    EXPECT_DOUBLE_EQ(FocusPanelModel::headerOpacity(true), 0.8);
}

// The panel's model over the real service: buttons act, the settings and the cycle
// show as they change.
TEST(FocusPanelModelTest, ButtonsDriveTheServiceAndTheViewFollows) {
    TimerFixture f;
    auto service = f.make();
    // The model works on the service and the settings it is given, so it is declared after both
    // and destroyed first. The calendar comes from a function, not as a fixed value.
    FocusPanelModel model(*service, f.settings, [] { return Calendar(); });
    model.setNow(f.now());
    int changes = 0;
    QObject::connect(&model, &FocusPanelModel::changed, [&] { ++changes; });

    // The header follows the store at once, but the idle cycle keeps the 25 minutes it was made
    // with until a new one starts.
    f.settings.setValue(TimerSettingsKeys::focusWorkMinutes, qint64(40));
    EXPECT_EQ(model.header(), QStringLiteral("40 min focus \u00b7 5 min break"));
    EXPECT_EQ(model.time(), QStringLiteral("25:00"));
    // At least one, since the number of signals per change is not part of what is checked.
    EXPECT_GE(changes, 1);

    model.press(QStringLiteral("skip"));  // not shown while idle
    EXPECT_FALSE(service->focus().isRunning());

    // Starting takes the stored settings into the new cycle, which is why the time jumps from
    // 25:00 to 40:00.
    model.press(QStringLiteral("start"));
    ASSERT_TRUE(service->focus().isRunning());
    EXPECT_TRUE(model.running());
    EXPECT_EQ(model.time(), QStringLiteral("40:00"));
    f.clock->advance(30);
    // The model shows the moment it was last given. Without this call it would still stand at
    // 40:00 after the clock moved 30 s.
    model.setNow(f.now());
    EXPECT_EQ(model.time(), QStringLiteral("39:30"));

    // Skipping the first of several sessions leads to the short break, and the panel shows it
    // without another setNow.
    model.press(QStringLiteral("skip"));
    EXPECT_EQ(service->focus().phase, FocusPhase::shortBreak);
    EXPECT_EQ(model.header(), QStringLiteral("Short break"));

    // Stopping from within a break returns to idle, where the start button stands alone.
    model.press(QStringLiteral("stop"));
    EXPECT_FALSE(service->focus().isRunning());
    EXPECT_EQ(model.buttons().size(), 1);
}

// The alert's variant, texts, symbols, colours and buttons.
TEST(TimerAlertFacts, EachVariantOfTheTable) {
    using Key = TimerAlertModel::Key;
    // The expected form of one button. The key is the role that buttonForKey later matches against
    // Escape or Return.
    struct ButtonFacts {
        QString id;
        QString title;
        bool prominent;
        Key key;
    };
    struct Case {
        const char* name;
        std::optional<PomodoroCycle::Transition> transition;  // none: a countdown
        // Whether the focus alert carries the ID of the timer being shown. That match, and not the
        // mere presence of an alert, selects the focus variant.
        bool sameID;
        bool focus;
        QString symbol;
        QColor colour;
        QString title;
        QString body;
        std::vector<ButtonFacts> buttons;
    };
    // A transition names the phase that ended, its session, the moment and the phase that follows.
    // No following phase means that the cycle is over, as in complete below.
    const PomodoroCycle::Transition toShort{FocusPhase::work, 1, kStart, FocusPhase::shortBreak};
    const PomodoroCycle::Transition toLong{FocusPhase::work, 4, kStart, FocusPhase::longBreak};
    const PomodoroCycle::Transition toWork{FocusPhase::shortBreak, 1, kStart, FocusPhase::work};
    const PomodoroCycle::Transition complete{FocusPhase::longBreak, 4, kStart, std::nullopt};
    // Used by both countdown rows. Dismiss is the prominent button yet has the cancel role, so
    // Escape presses it and Return does not.
    const std::vector<ButtonFacts> timerButtons{{"restart", "Restart", false, Key::none},
                                                {"dismiss", "Dismiss", true, Key::cancel}};
    // The ended session is the one named before a break, so session 1 gives "Focus 1 done". After
    // a break the coming one is named: the break of session 1 leads to "Focus 2 of 4". The second
    // row has an alert whose ID does not match, and it must look exactly like a plain countdown.
    const Case cases[] = {
        {"a countdown", std::nullopt, false, false, "alarm.fill", NotchLook::amber(), "Time's up",
         "25 min timer finished", timerButtons},
        {"a countdown while another focus alert is up", toShort, false, false, "alarm.fill", NotchLook::amber(),
         "Time's up", "25 min timer finished", timerButtons},
        {"a short break next", toShort, true, true, "cup.and.saucer.fill", NotchLook::lightAmber(), "Break time",
         "Focus 1 done \u00b7 5 min break",
         {{"extend", "+5 Min", false, Key::none}, {"start", "Start Break", true, Key::primary}}},
        {"a long break next", toLong, true, true, "cup.and.saucer.fill", NotchLook::lightAmber(), "Break time",
         "Focus 4 done \u00b7 15 min long break",
         {{"extend", "+5 Min", false, Key::none}, {"start", "Start Break", true, Key::primary}}},
        {"back to work", toWork, true, true, "brain.head.profile", NotchLook::accent(), "Back to work",
         "Focus 2 of 4 starts now",
         {{"extend", "+5 Min", false, Key::none}, {"start", "Start Focus", true, Key::primary}}},
        {"the cycle complete", complete, true, true, "checkmark.circle.fill", NotchLook::accent(), "Cycle complete",
         "4 focus sessions done. Nice work.",
         {{"done", "Done", false, Key::cancel}, {"start", "Start Again", true, Key::primary}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Uuid timerID = Uuid::random();
        // The same finished 25-minute timer serves every row, so the differences in the facts come
        // from the alert alone.
        const CountdownTimer timer(timerID, QStringLiteral("25 min"), 1500, CountdownTimer::Finished{kStart});
        std::optional<AppTimerService::FocusAlert> alert;
        if (c.transition) {
            // A fresh random ID stands for an alert that belongs to some other timer.
            alert = AppTimerService::FocusAlert{c.sameID ? timerID : Uuid::random(), *c.transition,
                                                PomodoroSettings()};
        }
        const auto facts = TimerAlertModel::facts(timer, alert);
        EXPECT_EQ(facts.focus, c.focus);
        EXPECT_EQ(facts.symbol, c.symbol);
        EXPECT_EQ(facts.colour, c.colour);
        EXPECT_EQ(facts.title, c.title);
        EXPECT_EQ(facts.body, c.body);
        // Asserted rather than expected, because the loop below indexes both lists up to the
        // expected size.
        ASSERT_EQ(facts.buttons.size(), c.buttons.size());
        for (std::size_t i = 0; i < c.buttons.size(); ++i) {
            EXPECT_EQ(facts.buttons[i].id, c.buttons[i].id);
            EXPECT_EQ(facts.buttons[i].title, c.buttons[i].title);
            EXPECT_EQ(facts.buttons[i].prominent, c.buttons[i].prominent);
            EXPECT_EQ(facts.buttons[i].key, c.buttons[i].key);
            if (c.buttons[i].prominent) {
                EXPECT_EQ(facts.buttons[i].tint, c.colour);  // tinted with the variant's colour
            }
        }
        // The end of a cycle has Done as its first button, so the tooltip is checked on the three
        // variants that offer more time.
        if (facts.focus && facts.buttons[0].id == QStringLiteral("extend")) {
            EXPECT_EQ(facts.buttons[0].toolTip, QStringLiteral("Add 5 minutes to the phase that just ended"));
        }
    }
    EXPECT_DOUBLE_EQ(TimerAlertModel::secondaryOpacity(false), 0.56);
    EXPECT_DOUBLE_EQ(TimerAlertModel::secondaryOpacity(true), 0.8);
    EXPECT_DOUBLE_EQ(TimerAlertModel::iconScale(false, false), 0.8);
    EXPECT_DOUBLE_EQ(TimerAlertModel::iconScale(true, false), 1);
    // With the second argument set the icon has its final size from the start, so there is nothing
    // left to animate.
    EXPECT_DOUBLE_EQ(TimerAlertModel::iconScale(false, true), 1);  // Reduce Motion: full size at once
}

TEST(TimerAlertFacts, EscapeAndReturnPressTheirButtons) {
    const Uuid id = Uuid::random();
    const CountdownTimer timer(id, QStringLiteral("Tea"), 60, CountdownTimer::Finished{kStart});
    const auto countdown = TimerAlertModel::facts(timer, std::nullopt);
    // Both focus alerts reuse the timer's ID; with another ID they would give the countdown's
    // buttons instead.
    const auto breakNext = TimerAlertModel::facts(
        timer, AppTimerService::FocusAlert{id, {FocusPhase::work, 1, kStart, FocusPhase::shortBreak}, {}});
    const auto complete =
        TimerAlertModel::facts(timer, AppTimerService::FocusAlert{id, {FocusPhase::longBreak, 4, kStart, {}}, {}});
    struct Case {
        const char* name;
        // A reference, so the three facts above must outlive the table. They are locals of the
        // same test and do.
        const TimerAlertModel::Facts& facts;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<QString> button;
    };
    // Escape presses the button with the cancel role and Return the one with the primary role; a
    // variant without that role answers with nothing. Qt reports the keypad's Enter as a key of
    // its own together with KeypadModifier, so that modifier has to be let through, while Shift
    // and Control make it another key.
    const Case cases[] = {
        {"Escape dismisses a countdown", countdown, Qt::Key_Escape, Qt::NoModifier, "dismiss"},
        {"Return has no button on a countdown", countdown, Qt::Key_Return, Qt::NoModifier, std::nullopt},
        {"Return starts the break", breakNext, Qt::Key_Return, Qt::NoModifier, "start"},
        {"the keypad's Enter too", breakNext, Qt::Key_Enter, Qt::KeypadModifier, "start"},
        {"Escape is not +5 Min", breakNext, Qt::Key_Escape, Qt::NoModifier, std::nullopt},
        {"Escape is Done at the end of a cycle", complete, Qt::Key_Escape, Qt::NoModifier, "done"},
        {"Return starts again", complete, Qt::Key_Return, Qt::NoModifier, "start"},
        {"Shift+Return is another key", complete, Qt::Key_Return, Qt::ShiftModifier, std::nullopt},
        {"Ctrl+Escape is another key", countdown, Qt::Key_Escape, Qt::ControlModifier, std::nullopt},
        {"any other key", complete, Qt::Key_Space, Qt::NoModifier, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TimerAlertModel::buttonForKey(c.facts, c.key, c.modifiers), c.button);
    }
}

// The buttons over the real service: each calls the service first, then clears the
// notch's alert and tells the shell once.
class TimerAlertModelTest : public ::testing::Test {
protected:
    // After a press both the service and the notch have changed, and their order can no longer be
    // seen. The callback therefore copies what it finds at the moment of dismissal: whether the
    // alert is still there, the board and the cycle.
    void SetUp() override {
        service = f.make();
        notch.onDismissAlert = [this] {
            ++dismissals;
            alertWhenDismissed = notch.timerAlert() != nullptr;
            boardWhenDismissed = service->board();
            focusWhenDismissed = service->focus();
        };
        // Made last, since it works on the notch and on the service created above.
        model = std::make_unique<TimerAlertModel>(notch, *service);
    }
    // Rings what came due and shows the last one as the shell does.
    void ringAfter(double seconds) {
        // The service acts on tick, not on the clock, so one call can end several phases at once.
        // The list is emptied first so that its last entry comes from this tick. A failed
        // assertion here returns from this helper only, and the calling test goes on.
        f.clock->advance(seconds);
        f.finished.clear();
        service->tick();
        ASSERT_FALSE(f.finished.empty());
        // The notch gets a copy of its own, so the alert stays as it was when it rang even if the
        // service's timer changes later.
        notch.setTimerAlert(std::make_shared<const CountdownTimer>(f.finished.back()));
    }

    // The order of these members matters: they are destroyed from the bottom up, so the model goes
    // before the notch and the service it uses, and the service before the fixture it was made
    // from.
    TimerFixture f;
    std::unique_ptr<AppTimerService> service;
    NotchViewModel notch{NotchViewModel::Services{}};
    std::unique_ptr<TimerAlertModel> model;
    int dismissals = 0;
    // Starts as true, so the check for false passes only if the callback ran and found the alert
    // already cleared.
    bool alertWhenDismissed = true;
    TimerBoard boardWhenDismissed;
    PomodoroCycle focusWhenDismissed;
};

TEST_F(TimerAlertModelTest, RestartRunsTheTimerAgainThenCloses) {
    // Without a label the text is made from the length: 1500 s gives "25 min timer finished".
    service->add(std::nullopt, 1500);
    ringAfter(1500);
    EXPECT_TRUE(model->shown());
    EXPECT_EQ(model->variant(), QStringLiteral("timer"));
    EXPECT_EQ(model->body(), QStringLiteral("25 min timer finished"));

    model->press(QStringLiteral("start"));  // not a button of this variant
    EXPECT_TRUE(model->shown());
    EXPECT_EQ(dismissals, 0);

    // Ten seconds between the ring and the answer tell the two possible starts apart. A restart
    // counted from the old end would finish at now + 1490 instead of now + 1500.
    f.clock->advance(10);
    model->press(QStringLiteral("restart"));
    EXPECT_EQ(dismissals, 1);
    EXPECT_FALSE(alertWhenDismissed);
    ASSERT_EQ(boardWhenDismissed.timers().size(), 1u);
    EXPECT_EQ(boardWhenDismissed.timers()[0].endsAt(), f.now() + 1500);  // restarted before the close
    EXPECT_FALSE(model->shown());
    // The model and the notch are checked separately, since the model's shown state has to come
    // from the notch's alert.
    EXPECT_EQ(notch.timerAlert(), nullptr);

    model->press(QStringLiteral("restart"));  // nothing shown: nothing happens
    EXPECT_EQ(dismissals, 1);
}

TEST_F(TimerAlertModelTest, DismissOnlyCloses) {
    service->add(QStringLiteral("Tea"), 60);
    ringAfter(60);
    model->press(QStringLiteral("dismiss"));
    EXPECT_EQ(dismissals, 1);
    // Closing the alert does not remove the timer: it stays on the board as finished.
    ASSERT_EQ(service->board().timers().size(), 1u);
    EXPECT_TRUE(service->board().timers()[0].isFinished());  // kept on the board
}

TEST_F(TimerAlertModelTest, PlusFiveReopensTheSessionAndUncountsIt) {
    // The default session is 25 minutes, so the 1500 s below end exactly the first one.
    service->startFocus();
    ringAfter(1500);
    EXPECT_EQ(model->variant(), QStringLiteral("focus"));
    EXPECT_EQ(model->title(), QStringLiteral("Break time"));
    // The session counts as soon as its time is up, before the alert is answered. That is why
    // extending has to take the count back.
    EXPECT_EQ(service->focus().completedOnDay, 1);

    model->press(QStringLiteral("extend"));
    EXPECT_EQ(dismissals, 1);
    // The cycle had already moved on to the break, so extending returns it to work, lowers the
    // count from 1 to 0 and sets the end 300 s from now.
    EXPECT_EQ(focusWhenDismissed.phase, FocusPhase::work);
    EXPECT_EQ(focusWhenDismissed.completedOnDay, 0);
    EXPECT_EQ(focusWhenDismissed.endsAt(), f.now() + 300);
    // The answered alert is withdrawn from the service too, not just from the notch.
    EXPECT_FALSE(service->focusAlert().has_value());
}

TEST_F(TimerAlertModelTest, StartBeginsTheNextPhaseAfresh) {
    service->startFocus();
    ringAfter(1500 + 20);  // the break has run 20 s by the time the alert is answered
    model->press(QStringLiteral("start"));
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(focusWhenDismissed.phase, FocusPhase::shortBreak);
    // A break left to run on would end 280 s from now. Answering restarts it, so the full 300 s
    // are left.
    EXPECT_EQ(focusWhenDismissed.endsAt(), f.now() + 300);
    EXPECT_FALSE(service->focusAlert().has_value());
}

TEST_F(TimerAlertModelTest, DoneOnlyDismissesAndStartAgainBeginsSessionOne) {
    // With one session per cycle the first work phase leads straight to the long break, so a
    // single advance reaches the end of a cycle.
    f.settings.setValue(TimerSettingsKeys::focusSessionsPerCycle, qint64(1));
    service->startFocus();
    // One tick ends both phases. The alert shown is the last that rang, the one for the break,
    // hence "Cycle complete".
    ringAfter(1500 + 900);  // the work and the long break
    EXPECT_EQ(model->title(), QStringLiteral("Cycle complete"));
    EXPECT_EQ(model->body(), QStringLiteral("1 focus sessions done. Nice work."));
    model->press(QStringLiteral("done"));
    EXPECT_EQ(dismissals, 1);
    EXPECT_FALSE(service->focusAlert().has_value());
    // Done must leave the cycle idle; the next part starts a new one itself.
    EXPECT_FALSE(service->focus().isRunning());

    service->startFocus();
    ringAfter(1500 + 900);
    model->press(QStringLiteral("start"));
    // The count goes on from the Done above, so 2 means one further dismissal.
    EXPECT_EQ(dismissals, 2);
    EXPECT_TRUE(focusWhenDismissed.isRunning());
    EXPECT_EQ(focusWhenDismissed.phase, FocusPhase::work);
    // Start Again opens a new cycle at its first work session, and it was already running when the
    // notch was told.
    EXPECT_EQ(focusWhenDismissed.session, 1);
}

// A countdown shown while a focus alert is up, and the focus alert withdrawn meanwhile:
// the variant follows both.
TEST_F(TimerAlertModelTest, TheVariantFollowsTheServiceAndTheNotch) {
    service->startFocus();
    ringAfter(1500);
    EXPECT_EQ(model->variant(), QStringLiteral("focus"));
    // The notch still shows the same timer. With no focus alert left to match its ID, the variant
    // falls back to a plain countdown.
    service->dismissFocusAlert();
    EXPECT_EQ(model->variant(), QStringLiteral("timer"));
    // Clearing the notch alone hides the alert and empties the button list, whatever the service
    // holds.
    notch.setTimerAlert(nullptr);
    EXPECT_FALSE(model->shown());
    EXPECT_TRUE(model->buttons().isEmpty());
}

// The stepper table: ranges, steps and texts, as written to the store at once.
TEST(FocusSettingsModelTest, SteppersStayInTheirRangesAndWriteAtOnce) {
    struct Case {
        const char* id;
        QString key;
        // None leaves the key out of the store, so the step starts from the default.
        std::optional<qint64> stored;
        bool up;
        qint64 written;  // what the store holds after one step
    };
    // Work moves by 5 within 1 to 180 and is not snapped to multiples of 5, so 1 goes to 6 and 6
    // to 11. A step past a bound stops there: 3 - 5 gives 1 and 176 + 5 gives 180. A stored value
    // out of range is first brought into it, so 400 counts as 180 and one step down writes 175.
    // Short breaks and sessions move by 1, long breaks by 5 up to 60.
    const Case cases[] = {
        {"work", TimerSettingsKeys::focusWorkMinutes, std::nullopt, true, 30},
        {"work", TimerSettingsKeys::focusWorkMinutes, 1, true, 6},
        {"work", TimerSettingsKeys::focusWorkMinutes, 6, true, 11},
        {"work", TimerSettingsKeys::focusWorkMinutes, 6, false, 1},
        {"work", TimerSettingsKeys::focusWorkMinutes, 3, false, 1},
        {"work", TimerSettingsKeys::focusWorkMinutes, 176, true, 180},
        {"work", TimerSettingsKeys::focusWorkMinutes, 180, true, 180},
        {"work", TimerSettingsKeys::focusWorkMinutes, 400, false, 175},
        {"shortBreak", TimerSettingsKeys::focusShortBreakMinutes, std::nullopt, true, 6},
        {"shortBreak", TimerSettingsKeys::focusShortBreakMinutes, 1, false, 1},
        {"longBreak", TimerSettingsKeys::focusLongBreakMinutes, std::nullopt, true, 20},
        {"longBreak", TimerSettingsKeys::focusLongBreakMinutes, 58, true, 60},
        {"longBreak", TimerSettingsKeys::focusLongBreakMinutes, 0, false, 10},  // 0 reads as 15
        {"sessions", TimerSettingsKeys::focusSessionsPerCycle, std::nullopt, false, 3},
        {"sessions", TimerSettingsKeys::focusSessionsPerCycle, 8, true, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + (c.up ? " up from " : " down from ") +
                     (c.stored ? std::to_string(*c.stored) : "unset"));
        MemorySettingsStore settings;
        if (c.stored) {
            settings.setValue(c.key, *c.stored);
        }
        FocusSettingsModel model(settings);
        c.up ? model.increment(QString::fromLatin1(c.id)) : model.decrement(QString::fromLatin1(c.id));
        // Read back from the store and not from the model, because a step has to be written
        // without a separate save.
        EXPECT_EQ(settings.integerValue(c.key), c.written);
    }
}

TEST(FocusSettingsModelTest, RowsAndTheMeetingSwitch) {
    MemorySettingsStore settings;
    FocusSettingsModel model(settings);
    int changes = 0;
    // Connected before the first write, so every change made below is counted.
    QObject::connect(&model, &FocusSettingsModel::settingsChanged, [&] { ++changes; });
    struct Row {
        QString id, title, valueText;
        bool canIncrement, canDecrement;
    };
    // One value at its upper bound and one at its lower, so a disabled button of each kind appears
    // in the rows. The other two are left unset and show their defaults.
    settings.setValue(TimerSettingsKeys::focusSessionsPerCycle, qint64(8));
    settings.setValue(TimerSettingsKeys::focusShortBreakMinutes, qint64(1));
    const Row expected[] = {{"work", "Focus", "25 min", true, true},
                            {"shortBreak", "Short break", "1 min", true, false},
                            {"longBreak", "Long break", "15 min", true, true},
                            {"sessions", "Long break after", "8 sessions", false, true}};
    const QVariantList rows = model.steppers();
    // Asserted because the loop reads four rows by index. Their order is checked too, since each
    // is compared with the expected row at its place.
    ASSERT_EQ(rows.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QVariantMap row = rows[i].toMap();
        SCOPED_TRACE(expected[i].id.toStdString());
        EXPECT_EQ(row[QStringLiteral("id")].toString(), expected[i].id);
        EXPECT_EQ(row[QStringLiteral("title")].toString(), expected[i].title);
        EXPECT_EQ(row[QStringLiteral("valueText")].toString(), expected[i].valueText);
        EXPECT_EQ(row[QStringLiteral("canIncrement")].toBool(), expected[i].canIncrement);
        EXPECT_EQ(row[QStringLiteral("canDecrement")].toBool(), expected[i].canDecrement);
    }
    // One signal for each of the two writes above; reading the rows adds none.
    EXPECT_EQ(changes, 2);

    EXPECT_TRUE(model.meetingUntilEnd());  // unset
    model.setMeetingUntilEnd(false);
    // The store must hold a real boolean, since a value of another type is ignored when read, as
    // the text "no" shows below.
    EXPECT_EQ(settings.storedValue(TimerSettingsKeys::meetingEarUntilEnd), QVariant(false));
    EXPECT_FALSE(model.meetingUntilEnd());
    settings.setValue(TimerSettingsKeys::meetingEarUntilEnd, QStringLiteral("no"));  // not a boolean
    // A value that is not a boolean counts as unset, so the switch returns to its default of true.
    EXPECT_TRUE(model.meetingUntilEnd());
    settings.setValue(QStringLiteral("unrelated"), true);
    // Two stepper values, the switch and the text written over it make four. The unrelated key
    // must not add a fifth.
    EXPECT_EQ(changes, 4);
}

}  // namespace
}  // namespace orbly
