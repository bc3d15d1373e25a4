/*
 * Drives the timer service through its whole life: adding timers, finishing them, saving and
 * restoring, arming the next deadline, following clock changes and running focus phases. Moving
 * the manual clock finishes nothing by itself; a test then calls tick() or checkDue(), or lets the
 * event loop run, and the service compares the ends it holds with the clock. What came due goes
 * out as a sound, a notification and the onFinished callback, which the fixture records. Countdown
 * timers and the focus phase share one armed deadline, while the stopwatch has none. Saving waits
 * for a quiet moment after the last change unless flush() is called.
 */
#include "tests/app/productivity/timer_fixture.h"

#include "kit/timers/timer_settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

namespace orbly::testing {
namespace {

QString idText(const Uuid& id) {
    return QString::fromStdString(id.toString());
}

struct FinishOrderCase {
    const char* name;
    std::vector<double> durations;
    std::vector<std::size_t> order;  // board positions, in the order they finish
};

TEST(TimerServiceFinishing, TimersPastTheirEndFinishInOneTickByEndThenBoardOrder) {
    // In the last case the ends are start + 10, start + 5 and start + 5. The two that end at 5
    // come first, in board order, and the longest comes last: 1, 2, 0.
    const FinishOrderCase cases[] = {
        {"ends apart", {10, 5}, {1, 0}},
        {"same end", {5, 5}, {0, 1}},
        {"tie after an earlier end", {10, 5, 5}, {1, 2, 0}},
    };
    for (const FinishOrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        TimerFixture f;
        auto service = f.make();
        const double start = f.now();
        for (const double duration : c.durations) {
            // Without a label the service picks one, so the expected notification text further
            // down is built from the label on the board.
            service->add(std::nullopt, duration);
        }
        // Copied before the tick, so that the positions in the case refer to the order in which
        // the timers were added.
        const std::vector<CountdownTimer> added = service->board().timers();
        // Lies well past the longest duration, so one tick has to finish them all.
        f.clock->advance(60);
        service->tick();

        ASSERT_EQ(f.finished.size(), c.order.size());
        ASSERT_EQ(f.notifications.posted.size(), c.order.size());
        // One sound for each finished timer: the list is "Glass" repeated, not a single entry for
        // the tick.
        EXPECT_EQ(f.sounds.played, QStringList(qsizetype(c.order.size()), QStringLiteral("Glass")));
        for (std::size_t i = 0; i < c.order.size(); ++i) {
            const CountdownTimer& expected = added[c.order[i]];
            EXPECT_EQ(f.finished[i].id, expected.id);
            // Finished at its end, not at the tick.
            EXPECT_EQ(f.finished[i].finishedAt(), start + expected.duration);
            EXPECT_EQ(f.notifications.posted[i].identifier, idText(expected.id));
            EXPECT_EQ(f.notifications.posted[i].title, QStringLiteral("Timer finished"));
            EXPECT_EQ(f.notifications.posted[i].body, expected.label + QStringLiteral(" is up."));
        }
        // They stay on the board, finished.
        const TimerBoard board = service->board();
        for (const CountdownTimer& timer : board.timers()) {
            EXPECT_TRUE(timer.isFinished());
        }
        // Finished timers stay on the board but no longer count towards the deadline.
        EXPECT_FALSE(service->armedDeadline());
    }
}

TEST(TimerServiceFinishing, SoundFallsBackFromGlassToPingAndFollowsTheSetting) {
    struct Case {
        const char* name;
        QSet<QString> available;
        bool soundOn;
        QStringList played;
    };
    // Glass is tried first and Ping only when Glass is not available. With neither, or with the
    // setting off, nothing plays.
    const Case cases[] = {
        {"both exist", {QStringLiteral("Glass"), QStringLiteral("Ping")}, true, {QStringLiteral("Glass")}},
        {"no Glass", {QStringLiteral("Ping")}, true, {QStringLiteral("Ping")}},
        {"neither", {}, true, {}},
        {"switched off", {QStringLiteral("Glass"), QStringLiteral("Ping")}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimerFixture f;
        f.sounds.available = c.available;
        f.settings.setValue(OrblyDefaults::timerSound, c.soundOn);
        auto service = f.make();
        service->add(QStringLiteral("Tea"), 3);
        // Lands exactly on the end. A timer is due when the clock reaches its end, not only once
        // it has passed.
        f.clock->advance(3);
        service->tick();
        EXPECT_EQ(f.sounds.played, c.played);
        // Notification and alert come whatever the sound did.
        EXPECT_EQ(f.notifications.posted.size(), 1u);
        EXPECT_EQ(f.finished.size(), 1u);
    }
}

TEST(TimerServiceFinishing, TimerThatEndedDuringSleepFinishesOnWakeAtItsEnd) {
    TimerFixture f;
    auto service = f.make();
    service->add(std::nullopt, 60);
    // The end is start + 60, while the clock will stand at start + 3610 on waking. If the hour of
    // sleep were taken for a change of the clock, the end would move with it and the timer would
    // not be due.
    const double end = *service->board().timers().front().endsAt();
    f.clock->advance(10);
    f.clock->sleep(3600);
    Q_EMIT f.systemEvents.didWake();
    // The wake is no clock change: nothing moves.
    f.clockChanges.start();
    f.clockChanges.change();
    EXPECT_EQ(service->board().timers().front().endsAt(), end);
    EXPECT_TRUE(f.finished.empty());

    service->checkDue();  // the controller's wake handling
    ASSERT_EQ(f.finished.size(), 1u);
    // The finish is dated to the end, not to the moment of waking 3550 seconds later.
    EXPECT_EQ(f.finished.front().finishedAt(), end);
    EXPECT_EQ(f.notifications.posted.size(), 1u);
    EXPECT_EQ(f.sounds.played.size(), 1);
}

TEST(TimerServiceRestore, TimerThatEndedWhileQuitFinishesShortlyAfterStart) {
    TimerFixture f;
    double end = 0;
    {
        auto first = f.make();
        first->add(QStringLiteral("Pasta"), 300);
        end = *first->board().timers().front().endsAt();
        first->flush();
    }
    // 900 seconds after a 300 second timer began, so it ended ten minutes before the new start.
    f.clock->advance(900);
    auto service = f.make();
    // Restoring finishes nothing on the spot; it only queues a check, which runs once events are
    // processed. A finish during construction would come before the callback is set and be lost.
    EXPECT_TRUE(f.finished.empty());
    EXPECT_TRUE(service->startupTickPending());
    TimerFixture::runEvents(*service);
    ASSERT_EQ(f.finished.size(), 1u);
    EXPECT_EQ(f.finished.front().label, QStringLiteral("Pasta"));
    EXPECT_EQ(f.finished.front().finishedAt(), end);
}

TEST(TimerServiceRestore, NothingDueMeansNoStartupCheck) {
    TimerFixture f;
    auto service = f.make();
    EXPECT_FALSE(service->startupTickPending());
    EXPECT_FALSE(service->armedDeadline());
}

TEST(TimerServiceRestore, RestoringDoesNotRewriteTheFile) {
    TimerFixture f;
    {
        auto first = f.make();
        first->add(QStringLiteral("Bread"), 3600);
        first->toggleStopwatch();
        first->flush();
    }
    // The word struct is needed because the function stat hides the type of the same name.
    struct stat before{};
    ASSERT_EQ(::stat(f.file().c_str(), &before), 0);

    auto service = f.make();
    EXPECT_EQ(service->board().timers().size(), 1u);
    EXPECT_TRUE(service->board().stopwatch().isRunning());
    // Longer than the save delay, so a write scheduled by restoring would have come out by now.
    f.clock->advance(1);
    service->writer()->waitUntilIdle();
    EXPECT_FALSE(service->writer()->hasPendingWrite());
    struct stat after{};
    ASSERT_EQ(::stat(f.file().c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    // A file replaced through a rename gets another inode, so this catches a rewrite that the
    // times alone might not show.
    EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST(TimerServiceSaving, ChangesAreWrittenOnceAfterTheDebounceAndFlushWritesAtOnce) {
    TimerFixture f;
    auto service = f.make();
    service->add(QStringLiteral("One"), 600);
    // The changes fall at 0 and 0.1 s. At 0.25 s nothing may be on disk, at 0.35 s both timers
    // must be. So the delay is longer than 0.15 s and at most 0.25 s, counted from the last
    // change.
    f.clock->advance(0.1);
    service->add(QStringLiteral("Two"), 600);
    f.clock->advance(0.15);
    // The file is written apart from this thread of events, so the check waits until the writer
    // has nothing left to do.
    service->writer()->waitUntilIdle();
    // The second change restarted the wait.
    EXPECT_FALSE(std::filesystem::exists(f.file()));
    f.clock->advance(0.1);
    service->writer()->waitUntilIdle();
    EXPECT_EQ(f.onDisk().board, service->board());

    service->resetStopwatch();  // no change: nothing scheduled
    EXPECT_FALSE(service->writer()->hasPendingWrite());

    service->add(QStringLiteral("Three"), 600);
    // The clock has not moved since the add, so only the flush can have put the third timer on
    // disk.
    service->flush();  // what the controller's teardown calls
    EXPECT_EQ(f.onDisk().board.timers().size(), 3u);
}

TEST(TimerServiceSaving, WithoutADataFolderEverythingWorksInMemory) {
    TimerFixture f;
    auto service = f.make(false);
    service->add(std::nullopt, 1);
    EXPECT_EQ(service->writer(), nullptr);
    // Must be harmless when there is no writer.
    service->flush();
    f.clock->advance(1);
    service->tick();
    EXPECT_EQ(f.finished.size(), 1u);
    EXPECT_TRUE(f.folder.entries().empty());
}

TEST(TimerServiceBoard, FullBoardRefusesOrDropsTheFirstFinishedInBoardOrder) {
    // Eight running: the ninth beeps and nothing changes.
    {
        TimerFixture f;
        auto service = f.make();
        for (int i = 0; i < 8; ++i) {
            service->add(std::nullopt, 1000 + i);
        }
        const TimerBoard before = service->board();
        // The refused add may not arm the deadline again either, even though its 60 seconds would
        // have been the earliest end.
        const int reschedules = service->deadlineReschedules();
        service->add(QStringLiteral("ninth"), 60);
        EXPECT_EQ(f.beeps, 1);
        EXPECT_EQ(service->board(), before);
        EXPECT_EQ(service->deadlineReschedules(), reschedules);
    }
    // Two finished, the later-added one first: the earlier-added one makes room.
    {
        TimerFixture f;
        auto service = f.make();
        for (int i = 0; i < 8; ++i) {
            // Position 2 ends at 100 and position 5 at 50, so at 150 both are finished and 5
            // finished first. Room is made by board order, not by finish time: position 2 goes.
            service->add(std::nullopt, i == 2 ? 100 : i == 5 ? 50 : 1000);
        }
        const std::vector<CountdownTimer> added = service->board().timers();
        f.clock->advance(150);
        service->tick();
        ASSERT_EQ(f.finished.size(), 2u);
        EXPECT_EQ(f.finished.front().id, added[5].id);
        service->add(QStringLiteral("ninth"), 60);
        EXPECT_EQ(f.beeps, 0);
        const std::vector<CountdownTimer> now = service->board().timers();
        ASSERT_EQ(now.size(), 8u);
        EXPECT_TRUE(std::none_of(now.begin(), now.end(), [&](const CountdownTimer& t) { return t.id == added[2].id; }));
        // With position 2 gone the later timers move up by one, from 5 to 4, and the new one takes
        // the last of the eight places.
        EXPECT_EQ(now[4].id, added[5].id);
        EXPECT_EQ(now.back().label, QStringLiteral("ninth"));
    }
}

TEST(TimerServiceBoard, InvalidDurationsBeepAndAddNothing) {
    // Half a second is too short, while one second is accepted elsewhere. NaN compares false with
    // everything, so a plain range check written the wrong way round would let it through;
    // infinity would give an end that never comes.
    for (const double duration : {0.5, -3.0, std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity()}) {
        TimerFixture f;
        auto service = f.make();
        service->add(std::nullopt, duration);
        EXPECT_EQ(f.beeps, 1) << duration;
        EXPECT_TRUE(service->board().timers().empty());
        // A refused timer must not bring up the permission request.
        EXPECT_EQ(f.notifications.authorizationRequests, 0);
    }
}

TEST(TimerServiceBoard, TimerIDsAreTheBoardsIDs) {
    TimerFixture f;
    auto service = f.make();
    service->start(QStringLiteral("A"), 60);
    service->start(std::nullopt, 120);
    const std::vector<QUuid> ids = service->timerIDs();
    ASSERT_EQ(ids.size(), 2u);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // The two id types are compared through their text. QUuid writes small letters, so its
        // text is raised to capitals first.
        EXPECT_EQ(ids[i].toString(QUuid::WithoutBraces).toUpper(), idText(service->board().timers()[i].id));
    }
}

TEST(TimerServiceBoard, NotificationPermissionIsAskedOncePerRun) {
    TimerFixture f;
    auto service = f.make();
    // The first timer asks; the second timer and the focus phase find that it has been asked
    // already.
    service->add(std::nullopt, 60);
    service->add(std::nullopt, 60);
    service->startFocus();
    EXPECT_EQ(f.notifications.authorizationRequests, 1);
}

TEST(TimerServiceBoard, RemovingOrClearingFinishedTimersWithdrawsTheirNotifications) {
    TimerFixture f;
    auto service = f.make();
    service->add(QStringLiteral("a"), 10);
    service->add(QStringLiteral("b"), 20);
    service->add(QStringLiteral("c"), 3000);
    const std::vector<CountdownTimer> added = service->board().timers();
    // Past the ends of a and b, at 10 and 20, but far from that of c. The notification identifier
    // is the timer's id, which is what lets removal find the right one.
    f.clock->advance(30);
    service->tick();
    ASSERT_EQ(f.notifications.posted.size(), 2u);

    service->remove(added[0].id);
    EXPECT_EQ(f.notifications.withdrawn, QStringList{idText(added[0].id)});

    // Restarting keeps the notification; clearing withdraws each finished one.
    service->restart(added[2].id);
    EXPECT_EQ(f.notifications.withdrawn.size(), 1);
    service->clearFinished();
    // Only b is added to the list: a was withdrawn when it was removed, and c has not finished.
    EXPECT_EQ(f.notifications.withdrawn, (QStringList{idText(added[0].id), idText(added[1].id)}));
    ASSERT_EQ(service->board().timers().size(), 1u);
    EXPECT_EQ(service->board().timers().front().id, added[2].id);
}

TEST(TimerServiceDeadline, ArmsAtTheEarliestOfTheBoardAndThePhase) {
    TimerFixture f;
    // One minute of work puts the phase's end at start + 60, between the two timers of 600 and 30
    // seconds, so each step below changes which of them is earliest.
    f.settings.setValue(TimerSettingsKeys::focusWorkMinutes, 1);
    auto service = f.make();
    const double start = f.now();
    EXPECT_FALSE(service->armedDeadline());

    service->add(std::nullopt, 600);
    EXPECT_EQ(service->armedDeadline(), start + 600);
    service->startFocus();
    EXPECT_EQ(service->armedDeadline(), start + 60);
    service->add(std::nullopt, 30);
    EXPECT_EQ(service->armedDeadline(), start + 30);
    // A paused timer has no deadline.
    service->toggle(service->board().timers().back().id);
    EXPECT_EQ(service->armedDeadline(), start + 60);
    service->stopFocus();
    EXPECT_EQ(service->armedDeadline(), start + 600);
    // Removes the 600 second timer. The paused one is still on the board, yet nothing is left to
    // wait for.
    service->remove(service->board().timers().front().id);
    EXPECT_FALSE(service->armedDeadline());
}

TEST(TimerServiceDeadline, ClearFinishedAndTheStopwatchNeverRearm) {
    TimerFixture f;
    auto service = f.make();
    service->add(std::nullopt, 5);
    service->add(std::nullopt, 600);
    f.clock->advance(5);
    service->tick();
    // The count is compared as well as the deadline, because arming again for the same moment
    // would leave the deadline equal and go unnoticed.
    const int reschedules = service->deadlineReschedules();
    const auto armed = service->armedDeadline();
    service->clearFinished();
    service->toggleStopwatch();
    f.clock->advance(2);
    service->lapStopwatch();
    service->toggleStopwatch();
    service->resetStopwatch();
    EXPECT_EQ(service->deadlineReschedules(), reschedules);
    EXPECT_EQ(service->armedDeadline(), armed);
}

TEST(TimerServiceDeadline, FiringTheTimerFinishesWhatIsDue) {
    TimerFixture f;
    auto service = f.make(false);
    service->add(std::nullopt, 1);
    f.clock->advance(5);
    // The timer behind the deadline runs in real time and does not follow the manual clock, so it
    // has to be set again after the clock has moved.
    service->rescheduleDeadline();  // already past: fires at once
    QElapsedTimer guard;
    guard.start();
    // The limit is real time too, and is there only so that a deadline that never fires fails the
    // test instead of hanging it.
    while (f.finished.empty() && guard.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_EQ(f.finished.size(), 1u);
}

TEST(TimerServiceClock, SettingTheClockKeepsRemainingTimesAndSmallChangesAreAbsorbed) {
    TimerFixture f;
    auto service = f.make();
    f.clockChanges.start();
    service->add(std::nullopt, 600);
    service->startFocus();
    service->toggleStopwatch();
    f.clock->advance(100);
    // Taken 100 seconds in: 500 seconds of the timer are left and the stopwatch shows 100. These
    // must survive both large changes, which run one after the other on the same service.
    const double remaining = service->board().timers().front().remaining(f.now());
    const double phaseLeft = service->focus().remaining(f.now());
    const double elapsed = service->board().stopwatch().elapsed(f.now());

    struct Case {
        const char* name;
        double set;  // moves the wall clock
        bool shifts;
    };
    const Case cases[] = {
        {"back an hour", -3600, true},
        {"forward a day", 86400, true},
        {"half a second", 0.5, false},
        // A second half second: absorbed before, so still under the threshold.
        {"another half second", 0.6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TimerBoard board = service->board();
        // Moves the wall clock only; the service hears of it through change(). For the hour back,
        // the end moves back by 3600 as well, so 500 seconds remain as before.
        f.clock->setNow(f.clock->now() + c.set);
        f.clockChanges.change();
        if (c.shifts) {
            EXPECT_NEAR(service->board().timers().front().remaining(f.now()), remaining, 1e-6);
            EXPECT_NEAR(service->focus().remaining(f.now()), phaseLeft, 1e-6);
            EXPECT_NEAR(service->board().stopwatch().elapsed(f.now()), elapsed, 1e-6);
            EXPECT_NEAR(*service->armedDeadline(), f.now() + remaining, 1e-6);
        } else {
            // Here the ends stay put, so the remaining time does shrink by the half second. If the
            // first small change were not absorbed, the second would be seen as 0.5 + 0.6 = 1.1 s.
            EXPECT_EQ(service->board(), board);
        }
    }
}

TEST(TimerServiceFocus, CycleLeftRunningCatchesUpAndAlertsForTheLastTransitionOnly) {
    TimerFixture f;
    // Started at 23:30 UTC: the first work phase ends before midnight, the second after.
    f.clock->setNow(secondsSince1970(kStart + 11.5 * 3600));
    auto service = f.make();
    service->startFocus();
    const double start = f.now();
    // Work ends at 23:55, the break at 00:00, the second work phase at 00:25. One tick at 00:26
    // has to walk through all three transitions and stops in the break that ends at 00:30.
    f.clock->advance(56 * 60);  // work 25, break 5, work 25, then 1 min into the break
    service->tick();

    const PomodoroCycle& cycle = service->focus();
    EXPECT_EQ(cycle.phase, FocusPhase::shortBreak);
    EXPECT_EQ(cycle.session, 2);
    EXPECT_EQ(cycle.endsAt(), start + 60 * 60);
    // Only the second work phase counts on the new day.
    EXPECT_EQ(cycle.completedOnDay, 1);
    // The start of the new day: twelve hours after noon.
    EXPECT_EQ(cycle.dayStart, kStart + 12 * 3600);

    EXPECT_EQ(f.sounds.played.size(), 1);
    ASSERT_EQ(f.notifications.posted.size(), 1u);
    EXPECT_EQ(f.notifications.posted.front().title, QStringLiteral("Break time"));
    EXPECT_EQ(f.notifications.posted.front().body, QStringLiteral("Focus 2 done · 5 min break"));
    ASSERT_TRUE(service->focusAlert());
    EXPECT_EQ(f.notifications.posted.front().identifier, idText(service->focusAlert()->id));
    ASSERT_EQ(f.finished.size(), 1u);
    // Focus alerts reach onFinished as a countdown timer made for the purpose. It shares its id
    // with the alert and the notification, lasts as long as the phase that follows, 300 seconds,
    // and is dated to the transition at 55 minutes.
    const CountdownTimer& placeholder = f.finished.front();
    EXPECT_EQ(placeholder.id, service->focusAlert()->id);
    EXPECT_EQ(placeholder.label, QStringLiteral("Break time"));
    EXPECT_EQ(placeholder.duration, 300);
    EXPECT_EQ(placeholder.finishedAt(), start + 55 * 60);
    EXPECT_EQ(service->armedDeadline(), start + 60 * 60);
}

TEST(TimerServiceFocus, AlertPlaceholderNamesTheNextPhase) {
    struct Case {
        const char* name;
        int sessions;
        double after;  // seconds after the start, one-minute phases
        QString label;
        double duration;
        bool running;
    };
    // Each time lies one second past the end of a phase. At 121 two phases have ended, but only
    // the last one alerts. With one session per cycle the first break is already the long one, and
    // its end stops the cycle; no phase follows to lend its length, so the duration is 1.
    const Case cases[] = {
        {"work ends", 4, 61, QStringLiteral("Break time"), 60, true},
        {"break ends", 4, 121, QStringLiteral("Back to work"), 60, true},
        {"cycle ends", 1, 121, QStringLiteral("Cycle complete"), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimerFixture f;
        f.settings.setValue(TimerSettingsKeys::focusWorkMinutes, 1);
        f.settings.setValue(TimerSettingsKeys::focusShortBreakMinutes, 1);
        f.settings.setValue(TimerSettingsKeys::focusLongBreakMinutes, 1);
        f.settings.setValue(TimerSettingsKeys::focusSessionsPerCycle, c.sessions);
        auto service = f.make();
        service->startFocus();
        f.clock->advance(c.after);
        service->tick();
        ASSERT_EQ(f.finished.size(), 1u);
        EXPECT_EQ(f.finished.front().label, c.label);
        EXPECT_EQ(f.finished.front().duration, c.duration);
        EXPECT_EQ(service->focus().isRunning(), c.running);
    }
}

TEST(TimerServiceFocus, LengthsChangedDuringAPhaseApplyFromTheNext) {
    TimerFixture f;
    auto service = f.make();
    service->startFocus();
    const double start = f.now();
    f.settings.setValue(TimerSettingsKeys::focusWorkMinutes, 50);
    f.settings.setValue(TimerSettingsKeys::focusShortBreakMinutes, 10);
    f.clock->advance(60);
    service->tick();
    EXPECT_EQ(service->focus().endsAt(), start + 25 * 60);
    // Brings the clock to exactly 25 minutes, the old length of the work phase. The break that
    // begins then takes the new ten minutes, which gives 25 + 10 = 35.
    f.clock->advance(24 * 60);
    service->tick();
    EXPECT_EQ(service->focus().phase, FocusPhase::shortBreak);
    EXPECT_EQ(service->focus().endsAt(), start + 35 * 60);
}

TEST(TimerServiceFocus, SkipWhenIdleChangesOnlyTheSettingsAndTheAlert) {
    TimerFixture f;
    f.settings.setValue(TimerSettingsKeys::focusWorkMinutes, 1);
    f.settings.setValue(TimerSettingsKeys::focusLongBreakMinutes, 1);
    f.settings.setValue(TimerSettingsKeys::focusSessionsPerCycle, 1);
    auto service = f.make();
    service->startFocus();
    f.clock->advance(121);
    service->tick();  // the cycle completes: idle with an alert
    ASSERT_TRUE(service->focusAlert());
    const Uuid alert = service->focusAlert()->id;
    // Copied before the setting changes. Skipping while idle takes over the current settings and
    // must leave the rest of the cycle as it was.
    PomodoroCycle expected = service->focus();
    f.settings.setValue(TimerSettingsKeys::focusWorkMinutes, 40);
    expected.settings.workMinutes = 40;

    service->skipFocus();
    EXPECT_EQ(service->focus(), expected);
    EXPECT_FALSE(service->focusAlert());
    EXPECT_EQ(f.notifications.withdrawn, QStringList{idText(alert)});
    // The one sound and the one finish come from the end of the cycle; the skip adds none.
    EXPECT_EQ(f.sounds.played.size(), 1);
    EXPECT_EQ(f.finished.size(), 1u);
}

TEST(TimerServiceFocus, ExtendingReopensTheEndedPhaseUncounted) {
    TimerFixture f;
    auto service = f.make();
    service->startFocus();
    f.clock->advance(25 * 60);
    service->tick();
    EXPECT_EQ(service->focus().completedOnDay, 1);
    // Going back into work takes back the count for the phase, since it will be counted when it
    // ends again. The five minutes run from now, and the alert for the break is dismissed.
    service->extendFocus(300);
    EXPECT_EQ(service->focus().phase, FocusPhase::work);
    EXPECT_EQ(service->focus().completedOnDay, 0);
    EXPECT_EQ(service->armedDeadline(), f.now() + 300);
    EXPECT_FALSE(service->focusAlert());
}

}  // namespace
}  // namespace orbly::testing
