/*
 * Tests the activity centre over fake models, monitors and settings. A test gives a fake a new
 * value and then checks the board, which holds the current activities and enabled sources, and
 * published, which collects the ear layouts the centre hands out. Time is set by hand from t0, so
 * timers are checked by their intervals and their work is called directly. What the centre queues
 * on the main loop shows only after settle. Tests that loop over cases call make before startWith
 * when a case needs a centre of its own.
 */
#include "tests/app/activities/center_fixture.h"

#include "kit/timers/timer_settings.h"

#include <QTest>

#include <filesystem>

namespace orbly::testing {
namespace {

namespace fs = std::filesystem;

// Focus, reminders, downloads and the like are missing here on purpose of the rules tested below:
// they are switched on by another jar or by a preference, not by a jar of their own.
const std::set<ActivitySource> kAllEars{ActivitySource::nowPlaying, ActivitySource::meeting, ActivitySource::timer,
                                        ActivitySource::privacy,    ActivitySource::volume,  ActivitySource::bluetooth,
                                        ActivitySource::charging};

// endsAt is an absolute time on the scale of t0, while duration is a length in seconds; the choice
// between timers goes by endsAt. The random id keeps two timers with the same label apart.
CountdownTimer running(const char* label, double endsAt, double duration = 600) {
    return CountdownTimer(Uuid::random(), QString::fromUtf8(label), duration, CountdownTimer::Running{endsAt});
}

using CenterTest = CenterFixture;

// MARK: model-fed activities

TEST_F(CenterTest, APausedTrackLeavesNoEarAndResumingPublishesOnce) {
    // Assigned directly, before the start, so the centre has to read the track itself when it
    // starts.
    nowPlaying.current = track(QStringLiteral("Ça plane pour moi"), false);
    startWith(kAllEars);
    EXPECT_FALSE(center->board().persistent().contains(ActivitySource::nowPlaying));
    // Starting may publish too, so the test counts from here instead of from zero.
    const std::size_t before = published.size();

    nowPlaying.setInfo(track(QStringLiteral("Ça plane pour moi"), true));
    ASSERT_EQ(published.size(), before + 1);
    // get returns a pointer that is null when the activity is of another kind, hence the check
    // before it is used.
    const auto* playing = published.back().primary->get<LiveActivity::NowPlaying>();
    ASSERT_NE(playing, nullptr);
    EXPECT_EQ(playing->title, QStringLiteral("Ça plane pour moi"));
    EXPECT_TRUE(playing->isPlaying);

    // The same value again is dropped; pausing takes the ear away.
    nowPlaying.setInfo(track(QStringLiteral("Ça plane pour moi"), true));
    EXPECT_EQ(published.size(), before + 1);
    nowPlaying.setInfo(track(QStringLiteral("Ça plane pour moi"), false));
    ASSERT_EQ(published.size(), before + 2);
    EXPECT_FALSE(published.back().primary.has_value());
}

TEST_F(CenterTest, TheCountdownEndingFirstShowsAndATieGoesToTheEarlierOne) {
    struct Case {
        const char* name;
        std::vector<CountdownTimer> timers;
        std::optional<QString> shown;
    };
    // With 5 seconds left it would beat every running timer if paused ones took part in the
    // comparison.
    CountdownTimer paused(Uuid::random(), QStringLiteral("paused"), 60, CountdownTimer::Paused{5});
    // The cases run on one centre in this order. In the tie both end at t0 + 300 and the first in
    // the list wins; the last case also shows that the timer left on the board by the case before
    // is taken away.
    const Case cases[] = {
        {"tie", {running("first 🍝", t0 + 300), running("second", t0 + 300)}, QStringLiteral("first 🍝")},
        {"later one sooner", {running("first 🍝", t0 + 300), running("second", t0 + 120)}, QStringLiteral("second")},
        {"paused never", {paused, running("only", t0 + 900)}, QStringLiteral("only")},
        {"none running", {paused}, std::nullopt},
    };
    startWith(kAllEars);
    for (const Case& c : cases) {
        timers.setBoard(TimerBoard(c.timers, {}));
        const auto& stored = center->board().persistent();
        const auto it = stored.find(ActivitySource::timer);
        if (!c.shown) {
            EXPECT_EQ(it, stored.end()) << c.name;
            continue;
        }
        ASSERT_NE(it, stored.end()) << c.name;
        EXPECT_EQ(it->second.get<LiveActivity::Timer>()->label, *c.shown) << c.name;
    }
}

TEST_F(CenterTest, TheFocusEarFollowsTheCycle) {
    // Focus has no jar in this set; it is enabled because the timer jar is there.
    startWith(kAllEars);
    PomodoroCycle cycle;
    cycle.status = PomodoroCycle::Status::running(t0 + 1500);
    cycle.phase = FocusPhase::work;
    cycle.session = 3;
    cycle.phaseDuration = 1500;
    timers.setFocus(cycle);
    const auto it = center->board().persistent().find(ActivitySource::focus);
    ASSERT_NE(it, center->board().persistent().end());
    // The ear carries the phase, the session number, the absolute end and the length of the phase,
    // all taken over from the cycle.
    EXPECT_EQ(it->second, LiveActivity(LiveActivity::Focus{FocusPhase::work, 3, t0 + 1500, 1500}));

    cycle.status = PomodoroCycle::Status::idle();
    timers.setFocus(cycle);
    EXPECT_FALSE(center->board().persistent().contains(ActivitySource::focus));
}

// MARK: enabled sources

TEST_F(CenterTest, EnabledSourcesFollowTheJarsAndThePreferences) {
    using S = ActivitySource;
    // The two sets need not be complete: a source in neither is not looked at. The exceptions are
    // privacy, download, capsLock and custom, whose running state is compared with the enabled set
    // below, so a case that switches one of them on has to name it there.
    struct Case {
        const char* name;
        std::set<S> jars;
        QVariantMap prefs;
        std::set<S> enabled;
        std::set<S> disabled;
        bool micMute;
    };
    const QString click = QStringLiteral("activityMicMuteClick");
    // Drives are on without any preference, while downloads, Caps Lock and custom activities need
    // theirs set to true. The microphone click needs both its preference and the privacy jar, so
    // either of them alone leaves micMute false.
    const Case cases[] = {
        {"timers jar brings focus", {S::timer}, {}, {S::timer, S::focus, S::drive}, {S::reminder}, false},
        {"calendar jar brings reminders", {S::meeting}, {}, {S::meeting, S::reminder}, {S::focus, S::timer}, false},
        {"preferences", {}, {{QStringLiteral("activityDownloads"), true}, {QStringLiteral("activityDrives"), false},
                             {QStringLiteral("activityCapsLock"), true}, {QStringLiteral("activityBatteryLow"), true},
                             {QStringLiteral("activityCustom"), true}},
         {S::download, S::capsLock, S::battery, S::custom}, {S::drive, S::privacy}, false},
        {"click with privacy", {S::privacy}, {{click, true}}, {S::privacy}, {}, true},
        {"click without privacy", {S::volume}, {{click, true}}, {S::volume}, {S::privacy}, false},
        {"privacy without click", {S::privacy}, {}, {S::privacy}, {}, false},
    };
    for (const Case& c : cases) {
        // Replaces everything stored, so no preference of the case before carries over into the
        // new centre.
        settings.replaceStoredValues(c.prefs);
        make();
        startWith(c.jars);
        for (S source : c.enabled) {
            EXPECT_TRUE(center->board().enabled().contains(source)) << c.name << " " << toString(source).toStdString();
        }
        for (S source : c.disabled) {
            EXPECT_FALSE(center->board().enabled().contains(source)) << c.name << " " << toString(source).toStdString();
        }
        EXPECT_EQ(micMute->running, c.micMute) << c.name;
        EXPECT_EQ(center->actions().micMuteEnabled(), c.micMute) << c.name;
        EXPECT_EQ(privacy->running, c.enabled.contains(S::privacy)) << c.name;
        EXPECT_EQ(downloads->running, c.enabled.contains(S::download)) << c.name;
        EXPECT_EQ(capsLock->running, c.enabled.contains(S::capsLock)) << c.name;
        EXPECT_EQ(center->customHub()->isRunning(), c.enabled.contains(S::custom)) << c.name;
    }
}

TEST_F(CenterTest, ThePreferencesFollowOutsideEditsAndSwitchingOffDropsTheirActivities) {
    // No jars at all: downloads depend on their preference alone.
    startWith({});
    EXPECT_FALSE(downloads->running);
    settings.setValue(QStringLiteral("activityDownloads"), true);
    EXPECT_TRUE(downloads->running);
    // Calls the monitor's callback directly, as if a scan had found a download.
    downloads->onChange(DownloadActivity{QStringLiteral("ファイル.crdownload"), QStringLiteral("ファイル"), 0.4, 1000});
    ASSERT_TRUE(published.back().primary.has_value());

    settings.setValue(QStringLiteral("activityDownloads"), false);
    EXPECT_FALSE(downloads->running);
    // Switching the source off must do more than stop the monitor: the activity it had reported
    // also leaves the board, and the ears are published without it.
    EXPECT_FALSE(center->board().persistent().contains(ActivitySource::download));
    EXPECT_FALSE(published.back().primary.has_value());
}

// The activity socket runs exactly while "activityCustom" is on; a start that failed is
// tried again at the next settings pass.
TEST_F(CenterTest, TheScriptsAndBuildsSwitchRunsTheHub) {
    const fs::path socket = runtime / "Orbly" / "activity.sock";
    startWith({});
    EXPECT_FALSE(center->customHub()->isRunning());
    settings.setValue(QStringLiteral("activityCustom"), true);
    EXPECT_TRUE(center->customHub()->isRunning());
    // symlink_status looks at the path itself and does not follow a link, so this tells whether an
    // entry is there, whatever its kind.
    EXPECT_TRUE(fs::exists(fs::symlink_status(socket)));

    CustomActivityCommand start;
    start.action = CustomActivityCommand::Action::start;
    start.id = QStringLiteral("build");
    start.title = QStringLiteral("Construire ✨");
    // The command goes straight to the hub, not through the socket; the answer is the text a
    // script would be given.
    EXPECT_EQ(center->customHub()->handle(start), QStringLiteral("ok"));
    ASSERT_TRUE(published.back().primary.has_value());
    EXPECT_EQ(published.back().primary->get<CustomActivity>()->title, QStringLiteral("Construire ✨"));

    settings.setValue(QStringLiteral("activityCustom"), false);
    EXPECT_FALSE(center->customHub()->isRunning());
    EXPECT_FALSE(fs::exists(fs::symlink_status(socket)));
    EXPECT_FALSE(published.back().primary.has_value());

    // An ordinary file now occupies the socket's path, so the hub cannot start although the
    // preference is on.
    testing::writeBytes(socket, "in the way");
    settings.setValue(QStringLiteral("activityCustom"), true);
    EXPECT_FALSE(center->customHub()->isRunning());
    fs::remove(socket);
    // The drives preference has nothing to do with the hub. Changing it merely causes another
    // settings pass, and that pass tries the failed start again.
    settings.setValue(QStringLiteral("activityDrives"), false);
    EXPECT_TRUE(center->customHub()->isRunning());

    // Destroying the centre without a stop has to remove the socket as well.
    center.reset();
    EXPECT_FALSE(fs::exists(fs::symlink_status(socket)));
}

// MARK: meeting

TEST_F(CenterTest, TheMeetingTimerFiresHalfASecondAfterEachBoundary) {
    // Starts in 20 minutes: the window opens in 10, and closes 5 minutes after the start.
    settings.setValue(TimerSettingsKeys::meetingEarUntilEnd, false);
    calendar.list = {meetingEvent(QStringLiteral("Réunion d'équipe"), t0 + 1200, t0 + 4800)};
    startWith(kAllEars);
    EXPECT_FALSE(center->board().persistent().contains(ActivitySource::meeting));
    ASSERT_TRUE(center->meetingTimer().isActive());
    // The window opens ten minutes before the start, at 1200 − 600 = 600 s; with the half second
    // added that is 600.5 s from now.
    EXPECT_EQ(center->meetingTimer().interval(), 600500);
    // Qt's default coarse timers may be off by 5 percent, which over ten minutes would be up to 30
    // s.
    EXPECT_EQ(center->meetingTimer().timerType(), Qt::PreciseTimer);

    setNow(t0 + 600.5);
    const std::size_t before = published.size();
    center->refreshMeeting(true);  // what the timer runs
    ASSERT_EQ(published.size(), before + 1);
    const auto* meeting = published.back().primary->get<LiveActivity::Meeting>();
    ASSERT_NE(meeting, nullptr);
    EXPECT_EQ(meeting->title, QStringLiteral("Réunion d'équipe"));
    // The next boundary is the start at 1200 plus 300 s of grace, again with the half second:
    // 1500.5.
    EXPECT_EQ(center->meetingTimer().interval(), 900000);  // 1500.5 − 600.5 s

    setNow(t0 + 1500.5);
    center->refreshMeeting(true);
    EXPECT_FALSE(published.back().primary.has_value());
    // With the only meeting past its window no boundary is left, so the timer has to be off.
    EXPECT_FALSE(center->meetingTimer().isActive());
}

TEST_F(CenterTest, TheMeetingGraceFollowsTheSettingAndADisabledSourceArmsNothing) {
    struct Case {
        const char* name;
        std::optional<bool> untilEnd;
        std::set<ActivitySource> jars;
        bool shownAfterTenMinutes;
        bool timerArmed;
    };
    // At t0 the meeting has been running for 600 s, beyond the 300 s of grace. It shows only where
    // the ear lasts until the end, and there the timer is armed for that end, 3000 s ahead. With
    // no stored value the setting counts as on.
    const Case cases[] = {
        {"absent: until the end", std::nullopt, kAllEars, true, true},
        {"on: until the end", true, kAllEars, true, true},
        {"off: five minutes, nothing ahead", false, kAllEars, false, false},
        {"source off", std::nullopt, {ActivitySource::timer}, false, false},
    };
    for (const Case& c : cases) {
        settings.replaceStoredValues({});
        if (c.untilEnd) {
            settings.setValue(TimerSettingsKeys::meetingEarUntilEnd, *c.untilEnd);
        }
        // Started ten minutes ago, ends in fifty.
        calendar.list = {meetingEvent(QStringLiteral("Stand-up"), t0 - 600, t0 + 3000)};
        make();
        startWith(c.jars);
        EXPECT_EQ(center->board().persistent().contains(ActivitySource::meeting), c.shownAfterTenMinutes) << c.name;
        EXPECT_EQ(center->meetingTimer().isActive(), c.timerArmed) << c.name;
    }
}

TEST_F(CenterTest, TheFirstSettingsChangeAfterStartRefreshesNoMeeting) {
    startWith(kAllEars);
    // A meeting the centre has not been told about yet.
    calendar.list = {meetingEvent(QStringLiteral("1:1 🙂"), t0 + 60, t0 + 1800)};
    // Changing calendar.list by itself notifies nobody, so only a refresh caused by the settings
    // could bring the meeting in. The first change after a start causes none and the second does;
    // a test that relies on such a refresh has to change a setting twice.
    settings.setValue(TimerSettingsKeys::meetingEarUntilEnd, false);
    settle();
    EXPECT_FALSE(center->board().persistent().contains(ActivitySource::meeting));
    settings.setValue(TimerSettingsKeys::meetingEarUntilEnd, true);
    settle();
    EXPECT_TRUE(center->board().persistent().contains(ActivitySource::meeting));
}

TEST_F(CenterTest, EveryCalendarFetchRefreshesTheMeetingOnTheMainLoop) {
    startWith(kAllEars);
    // Unlike an assignment to calendar.list, setEvents tells the centre. The refresh is queued, so
    // the board is still without the meeting on the next line and has it after settle.
    calendar.setEvents({meetingEvent(QStringLiteral("Planning"), t0 + 60, t0 + 1800)});
    EXPECT_FALSE(center->board().persistent().contains(ActivitySource::meeting));
    settle();
    EXPECT_TRUE(center->board().persistent().contains(ActivitySource::meeting));
}

TEST_F(CenterTest, TheJoinLinkComesOnlyFromTheEarsBesideTheNotch) {
    NotchGeometry geometry;
    // The notch covers x from 900 to 1020 and the ears reach from 850 to 1070, which leaves 50 on
    // each side. Both span y from 1050 to 1080, and y grows upwards.
    geometry.notchRect = {900, 1050, 120, 30};
    geometry.earsRect = {850, 1050, 220, 30};
    struct Case {
        const char* name;
        bool withLink;
        bool transcriptFirst;
        Point point;
        bool answers;
    };
    // The edges are not treated alike: y = 1080 at the top still answers, while x = 1070 at the
    // right does not.
    const Case cases[] = {
        {"left ear", true, false, {860, 1060}, true},
        {"right ear, top edge", true, false, {1060, 1080}, true},
        {"on the notch", true, false, {950, 1060}, false},
        {"right edge of the ears", true, false, {1070, 1060}, false},
        {"below the ears", true, false, {860, 1040}, false},
        {"no link", false, false, {860, 1060}, false},
        {"primary is no meeting", true, true, {860, 1060}, false},
    };
    for (const Case& c : cases) {
        calendar.list = {meetingEvent(QStringLiteral("Sync"), t0 + 60, t0 + 1800, c.withLink)};
        make();
        startWith(kAllEars);
        // The transcript takes the primary place, and then the same point on the ear gives no link
        // although the meeting is still in the calendar.
        if (c.transcriptFirst) {
            center->setBoardActivity(CallTranscriptActivity{CallTranscriptActivity::State::transcribing, t0, QStringLiteral("c")},
                                     ActivitySource::callTranscript);
        }
        const std::optional<QUrl> url = center->meetingJoinURL(c.point, geometry);
        EXPECT_EQ(url.has_value(), c.answers) << c.name;
        if (url) {
            EXPECT_EQ(*url, calendar.list.front().meetingLink()->url) << c.name;
        }
    }
}

// MARK: ears and the flash

TEST_F(CenterTest, PublishingCallsOnlyOnAChangeAndRepublishingAlways) {
    startWith(kAllEars);
    const std::size_t before = published.size();
    center->publishEars();
    center->publishEars();
    // Both calls find the layout equal to the last one published and stay silent; republishEars
    // skips that comparison.
    EXPECT_EQ(published.size(), before);
    center->republishEars();
    center->republishEars();
    EXPECT_EQ(published.size(), before + 2);
    timers.setBoard(TimerBoard({running("tea", t0 + 120)}, {}));
    center->publishEars();
    // Two calls from republishing and one from the new timer board; the publishEars after it finds
    // nothing changed.
    EXPECT_EQ(published.size(), before + 3);
}

TEST_F(CenterTest, TheTrackFlashRule) {
    // held is the flash the model already shows, flash is the one that arrives, and after is what
    // must be showing then. emitted counts the change signals, which tells a repeated flash apart
    // from one that was ignored.
    struct Case {
        const char* name;
        std::optional<bool> setting;
        bool minimal;
        bool allow;
        std::optional<QString> held;
        NotchPresentation presentation;
        std::optional<QString> flash;
        std::optional<QString> after;
        int emitted;
    };
    const auto p = NotchPresentation::collapsed;
    const auto open = NotchPresentation::expanded;
    const QString a = QStringLiteral("Señorita"), b = QStringLiteral("東京");
    // A flash equal to the held one is signalled again while collapsed but cleared while expanded.
    // A refused flash also clears what is held, as with the setting off; where nothing was held,
    // no signal is sent. The refused case has to stay last or be replaced by one without minimal
    // and with the setting on, as its centre is used again after the loop.
    const Case cases[] = {
        {"new flash", std::nullopt, false, true, std::nullopt, p, a, a, 1},
        {"another replaces", std::nullopt, false, true, a, open, b, b, 1},
        {"same while collapsed: again", std::nullopt, false, true, a, p, a, a, 1},
        {"same while open: cleared", std::nullopt, false, true, a, open, a, std::nullopt, 1},
        {"setting off", false, false, true, a, p, b, std::nullopt, 1},
        {"minimal", true, true, true, std::nullopt, p, a, std::nullopt, 0},
        {"refused", true, false, false, std::nullopt, p, a, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        settings.replaceStoredValues({});
        if (c.setting) {
            settings.setValue(QStringLiteral("trackChangeFlash"), *c.setting);
        }
        make();
        startWith(kAllEars);
        center->setMinimal(c.minimal);
        allowPeeks = c.allow;
        // Set on the model before the signal is connected, so that this preparation is not counted
        // in emitted.
        model->setEarFlash(c.held ? std::optional(track(*c.held)) : std::nullopt);
        model->setPresentation(c.presentation);
        int emitted = 0;
        const auto connection = QObject::connect(model.get(), &NotchViewModel::earFlashChanged, [&] { ++emitted; });
        nowPlaying.setFlash(c.flash ? std::optional(track(*c.flash)) : std::nullopt);
        QObject::disconnect(connection);
        EXPECT_EQ(model->earFlash() ? std::optional(model->earFlash()->title) : std::nullopt, c.after) << c.name;
        EXPECT_EQ(emitted, c.emitted) << c.name;
        // Reset without a notification, so that the next case's centre does not start with this
        // one's flash.
        nowPlaying.flash.reset();
        allowPeeks = true;
    }
    // The flash's end clears it.
    nowPlaying.setFlash(track(b));
    ASSERT_TRUE(model->earFlash().has_value());
    nowPlaying.setFlash(std::nullopt);
    EXPECT_FALSE(model->earFlash().has_value());
}

TEST_F(CenterTest, RepublishingDropsAFlashThatIsNowRefused) {
    startWith(kAllEars);
    nowPlaying.setFlash(track(QStringLiteral("Für Elise")));
    ASSERT_TRUE(model->earFlash().has_value());
    allowPeeks = false;
    // allowPeeks changed without any signal, so the permission has to be asked again here for the
    // flash to go.
    center->republishEars();
    EXPECT_FALSE(model->earFlash().has_value());
}

// MARK: lifecycle

TEST_F(CenterTest, StopEndsEverythingAndNothingCallsBackAfterwards) {
    // These three preferences switch on the monitors that no jar starts, so that the list below
    // can expect all of them to be running.
    settings.setValue(QStringLiteral("activityDownloads"), true);
    settings.setValue(QStringLiteral("activityCapsLock"), true);
    settings.setValue(QStringLiteral("activityMicMuteClick"), true);
    calendar.list = {meetingEvent(QStringLiteral("Later"), t0 + 3600, t0 + 7200)};
    make();
    startWith(kAllEars);
    for (FakeMonitorRun* m : std::initializer_list<FakeMonitorRun*>{privacy, volume, bluetooth, downloads, drives,
                                                                    capsLock, micMute, reminders, agents, mailCodes}) {
        EXPECT_TRUE(m->running);
    }
    // Starting the centre hands its settings to the mail code monitor exactly once.
    EXPECT_EQ(mailCodes->settingsPasses, 1);
    EXPECT_TRUE(center->meetingTimer().isActive());

    center->stop();
    for (FakeMonitorRun* m : std::initializer_list<FakeMonitorRun*>{privacy, volume, bluetooth, downloads, drives,
                                                                    capsLock, micMute, reminders, agents, mailCodes}) {
        EXPECT_FALSE(m->running);
        // One start over the whole run: stopping must not set a monitor going again.
        EXPECT_EQ(m->starts, 1);
    }
    EXPECT_FALSE(center->meetingTimer().isActive());

    // The count is taken after the stop, so a last publication by stop itself would not matter;
    // anything after this point would.
    const std::size_t before = published.size();
    nowPlaying.setInfo(track(QStringLiteral("Après")));
    timers.setBoard(TimerBoard({running("tea", t0 + 120)}, {}));
    calendar.setEvents({meetingEvent(QStringLiteral("Now"), t0 + 60, t0 + 600)});
    settings.setValue(QStringLiteral("activityDownloads"), false);
    // The calendar's refresh would come through the main loop, so the check below means something
    // only once that loop has run.
    settle();
    EXPECT_EQ(published.size(), before);
    // The preference was switched off after the stop. Since no settings pass runs any more, the
    // monitor is untouched and the board still lists downloads as enabled.
    EXPECT_TRUE(downloads->starts == 1 && !downloads->running);
    // The board keeps what it had.
    EXPECT_TRUE(center->board().enabled().contains(ActivitySource::download));
}

TEST_F(CenterTest, WakeResyncsTheModelFedActivitiesWithoutPublishing) {
    startWith(kAllEars);
    const std::size_t before = published.size();
    // Values the subscriptions have not delivered (as after a sleep).
    nowPlaying.current = track(QStringLiteral("Ode an die Freude"));
    reminders->current = LiveActivity::Reminder{QStringLiteral("Appeler Zoë"), dateAt(t0 + 300)};
    privacy->current = PrivacyState{true, false, false};
    center->syncModelActivities();
    // Syncing only brings the board up to date. The ears follow at the next publishEars, so three
    // changed sources reach the listener as a single layout.
    EXPECT_EQ(published.size(), before);
    EXPECT_TRUE(center->board().persistent().contains(ActivitySource::nowPlaying));
    EXPECT_TRUE(center->board().persistent().contains(ActivitySource::reminder));
    center->refreshReminderFeed(true);
    // The flag given to refreshReminderFeed is passed on to the feed unchanged.
    EXPECT_EQ(reminders->refreshes, std::vector<bool>{true});
    center->publishEars();
    ASSERT_EQ(published.size(), before + 1);
    EXPECT_TRUE(published.back().privacy.microphone);
}

// Over a scripted day (timers, a track, a meeting, volume reports at 30 a second) every
// call of onEarsChanged carries a layout different from the one before.
TEST_F(CenterTest, AScriptedDayCallsOnEarsChangedOnlyForAChangedLayout) {
    calendar.list = {meetingEvent(QStringLiteral("Déjeuner"), t0 + 3 * 3600, t0 + 4 * 3600)};
    startWith(kAllEars);
    int changes = 0;
    // 480 steps of one minute. Timers do not fire by the manual time, so the loop itself does what
    // they would have done.
    for (int minute = 0; minute < 8 * 60; ++minute) {
        setNow(t0 + minute * 60.0);
        // A timer set at minute 0 ends at minute 10 and is taken off the board at minute 11; the
        // same happens again from minute 45 on.
        if (minute % 45 == 0) {
            timers.setBoard(TimerBoard({running("pasta 🍝", t0 + minute * 60.0 + 600)}, {}));
        }
        if (minute % 45 == 11) {
            timers.setBoard(TimerBoard());
        }
        if (minute % 7 == 0) {
            // The title changes every 21 minutes and playback alternates every 7: Track 0 plays at
            // minute 0, pauses at 7 and plays at 14, then Track 1 is paused at 21 and plays at 28.
            nowPlaying.setInfo(track(QStringLiteral("Track %1").arg(minute / 21), minute % 14 == 0));
        }
        if (minute % 10 == 0) {
            center->refreshMeeting(true);  // the meeting timer's part
        }
        for (int i = 0; i < 30; ++i) {
            // The same level, mute state and device each time, so the repeats must not lead to
            // equal layouts in a row.
            volume->onChange(0.5, false, 7);
        }
        // Delivers the unchanged list every minute, which causes a refresh that mostly has nothing
        // new to publish.
        calendar.setEvents(calendar.list);
        settle();
    }
    for (std::size_t i = 1; i < published.size(); ++i) {
        // Compares each layout with the one just before it; a layout may well return later in the
        // day.
        EXPECT_NE(published[i], published[i - 1]) << "call " << i;
        ++changes;
    }
    // Makes sure the comparison had material: with hardly any calls the loop above would pass
    // without proving much.
    EXPECT_GT(changes, 10);
}

}  // namespace
}  // namespace orbly::testing
