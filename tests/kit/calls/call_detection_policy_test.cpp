/*
 * Drives the policy that decides from capturing apps, the frontmost app, the browser's page and
 * calendar events when a call starts, changes and ends. Each signal goes in with a time chosen by
 * the test and gives back the events it caused, while the policy keeps the current call, the
 * pending end deadline and the suppressed app between signals. A capturer that vanishes only sets
 * the deadline; a later tick at or after it ends the call. The order of signals therefore matters,
 * and context such as the front app is sent before the capturers that start a call. The last tests
 * cover the matcher that picks the calendar event to offer.
 */
#include "kit/calls/call_detection_policy.h"

#include "kit/foundation/uuid.h"
#include "tests/kit/activities/activities_test_support.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace orbly {
namespace {

using namespace Qt::StringLiterals;
using EventKind = CallEvent::Kind;
using Source = CallDetectionSource;

const QString zoom = u"us.zoom.xos"_s;
const QString teams = u"com.microsoft.teams2"_s;
const QString chrome = u"com.google.Chrome"_s;
const QString orion = u"com.kagi.kagimacOS"_s;
const QString slack = u"com.tinyspeck.slackmacgap"_s;
const QString webContent = u"com.apple.WebKit.WebContent"_s;

// Seconds after one fixed UTC instant. The cast cuts anything below a millisecond; whole and half
// seconds, such as 13.5 giving 13500 ms, convert exactly.
QDateTime at(double seconds) {
    return QDateTime(QDate(2025, 3, 7), QTime(9, 0), QTimeZone::utc()).addMSecs(qint64(seconds * 1000));
}

// Already under way at second 0, having begun a minute before. Two events made here differ in the
// link alone, so a different outcome can only come from the link.
CallCalendarEvent calendarEvent(bool link) {
    return {u"E1"_s, u"Weekly"_s, at(-60), at(3600), link};
}

class CallDetectionPolicyTest : public ::testing::Test {
protected:
    // The settings are the catalogue, the identifiers whose capturing is ignored, the grace in
    // seconds and whether calendar events are used. With a grace of 4.0, an app that stops at
    // second 10 gives a deadline at second 14.
    CallDetectionPolicy policy{{CallAppCatalog::standard(), {u"app.corvana.orbly"_s}, 4.0, true}};

    QList<CallEvent> send(const CallSignal& signal, double t = 0) { return policy.handle(signal, at(t)); }
    QList<CallEvent> capture(QSet<QString> ids, double t = 0) { return send(CallSignal::inputCapturers(ids), t); }
    QList<CallEvent> front(std::optional<QString> id, double t = 0) { return send(CallSignal::frontmostApp(id), t); }

    // Comparing whole lists of kinds checks count and order together, and an ASSERT on the result
    // also guards the indexing into events that follows it.
    static std::vector<EventKind> kinds(const QList<CallEvent>& events) {
        std::vector<EventKind> result;
        for (const auto& e : events) {
            result.push_back(e.kind);
        }
        return result;
    }
};

TEST_F(CallDetectionPolicyTest, CallAppsStartCallsOnTheirOwn) {
    // The ignored identifier and the empty one are dropped before they are stored, which is why
    // the observation stays empty too.
    EXPECT_TRUE(capture({u"app.corvana.orbly"_s, u""_s}).isEmpty());
    EXPECT_TRUE(policy.observation.capturers.isEmpty());

    // A call app need not be in front: Zoom starts a call behind Notes. The recorder is not in the
    // catalogue and adds no event.
    front(u"com.apple.Notes"_s);
    const auto events = capture({zoom, u"org.example.recorder"_s}, 5);
    ASSERT_EQ(events.size(), 1);
    const CallContext& call = events[0].context;
    EXPECT_EQ(events[0].kind, EventKind::started);
    EXPECT_EQ(call.source, Source::callApp);
    EXPECT_EQ(call.appBundleID, zoom);
    EXPECT_EQ(call.appName, u"Zoom"_s);
    EXPECT_FALSE(call.webHost);
    EXPECT_EQ(call.startedAt, at(5));
    // The start carries no process IDs; they arrive separately through updateProcessIDs.
    EXPECT_TRUE(call.processIDs.empty());
    EXPECT_TRUE(Uuid::parse(call.id.toStdString()));
    EXPECT_EQ(policy.current, call);
}

TEST_F(CallDetectionPolicyTest, TwoCallAppsGoToTheFrontOneElseTheSmallestIdentifier) {
    const struct {
        std::optional<QString> frontmost;
        QSet<QString> capturers;
        QString app;
    } cases[] = {
        {std::nullopt, {zoom, teams}, teams},
        {zoom, {zoom, teams}, zoom},
        // Code point order: upper case first.
        {std::nullopt, {u"com.skype.skype"_s, u"Cisco-Systems.Spark"_s}, u"Cisco-Systems.Spark"_s},
    };
    for (const auto& c : cases) {
        // Each row works on a copy, so a call started by one row cannot block the start in the
        // next.
        CallDetectionPolicy fresh = policy;
        fresh.handle(CallSignal::frontmostApp(c.frontmost), at(0));
        const auto events = fresh.handle(CallSignal::inputCapturers(c.capturers), at(0));
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events[0].context.appBundleID, c.app);
    }
}

TEST_F(CallDetectionPolicyTest, BrowsersNeedAMeetingPageOrACalendarMeeting) {
    // An empty source means that no call may start. The event is both the input and, when a call
    // starts, the value expected in its context.
    struct Step {
        std::optional<QString> frontmost;
        std::optional<QString> host;
        std::optional<CallCalendarEvent> event;
        std::optional<Source> source;
        std::optional<QString> webHost;
    };
    const Step cases[] = {
        {chrome, u"Meet.Google.COM"_s, std::nullopt, Source::browser, u"meet.google.com"_s},
        {chrome, u"example.com"_s, std::nullopt, std::nullopt, std::nullopt},
        // A page that is no meeting beats a linked event.
        {chrome, u"example.com"_s, calendarEvent(true), std::nullopt, std::nullopt},
        {chrome, std::nullopt, calendarEvent(true), Source::calendar, std::nullopt},
        {u"com.apple.Notes"_s, u"example.com"_s, calendarEvent(true), Source::calendar, std::nullopt},
        {chrome, std::nullopt, calendarEvent(false), std::nullopt, std::nullopt},
    };
    // The page counts only while the browser is in front. With Chrome in front, example.com rules
    // a call out even against a linked event; with Notes in front the same page is ignored and the
    // linked event starts the call.
    for (const Step& c : cases) {
        CallDetectionPolicy fresh = policy;
        fresh.handle(CallSignal::frontmostApp(c.frontmost), at(0));
        fresh.handle(CallSignal::browserHost(c.host), at(0));
        fresh.handle(CallSignal::calendarEvent(c.event), at(0));
        // The capturer comes last because it triggers the start, and by then the front app, page
        // and event must be known.
        const auto events = fresh.handle(CallSignal::inputCapturers({chrome}), at(0));
        ASSERT_EQ(events.size(), c.source ? 1 : 0) << c.host.value_or(u"-"_s).toStdString();
        if (c.source) {
            EXPECT_EQ(events[0].context.source, *c.source);
            EXPECT_EQ(events[0].context.appBundleID, chrome);
            EXPECT_EQ(events[0].context.appName, u"Google Chrome"_s);
            EXPECT_EQ(events[0].context.webHost, c.webHost);
            EXPECT_EQ(events[0].context.calendarEvent, c.event);
        }
    }
}

TEST_F(CallDetectionPolicyTest, HuddleAppsMustBeInFrontAndPlayAudio) {
    front(slack);
    // Being in front and using the microphone is not enough for a huddle; the same app must also
    // play audio, which the next signal reports.
    EXPECT_TRUE(capture({slack}).isEmpty());
    const auto events = send(CallSignal::outputPlayers({slack, u""_s}), 1);
    ASSERT_EQ(kinds(events), std::vector{EventKind::started});
    EXPECT_EQ(events[0].context.source, Source::huddle);
    EXPECT_EQ(events[0].context.appName, u"Slack"_s);
}

TEST_F(CallDetectionPolicyTest, AStoppedAppEndsTheCallAfterTheGrace) {
    capture({zoom}, 0);
    EXPECT_TRUE(capture({}, 10).isEmpty());
    EXPECT_EQ(policy.endDeadline, at(14));
    // An unrelated capturer neither saves the call nor moves the deadline, which stays at 10 + 4 =
    // 14 instead of becoming 15.
    EXPECT_TRUE(capture({u"org.example.other"_s}, 11).isEmpty());
    EXPECT_EQ(policy.endDeadline, at(14));
    EXPECT_TRUE(policy.tick(at(13.999)).isEmpty());
    // Coming back in time clears the deadline.
    capture({zoom}, 13.5);
    EXPECT_FALSE(policy.endDeadline);
    EXPECT_TRUE(policy.tick(at(20)).isEmpty());

    capture({}, 30);
    // Copied before the tick, because ending the call clears current.
    const CallContext call = *policy.current;
    // The deadline is inclusive: 30 + 4 = 34, and a tick at exactly 34 ends the call.
    const auto ended = policy.tick(at(34));
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(ended[0], (CallEvent{EventKind::ended, call}));
    EXPECT_FALSE(policy.current);
    EXPECT_FALSE(policy.endDeadline);
}

TEST_F(CallDetectionPolicyTest, ABrowserCallOutlivesThePageAndTheFront) {
    front(chrome);
    send(CallSignal::browserHost(u"meet.google.com"_s));
    capture({chrome});
    // The page and the front app matter for starting only. Chrome is still capturing through all
    // the signals below, and that alone holds the call, so not even a deadline is set.
    EXPECT_TRUE(send(CallSignal::browserHost(u"example.com"_s), 1).isEmpty());
    EXPECT_TRUE(front(u"com.apple.Notes"_s, 2).isEmpty());
    EXPECT_FALSE(policy.endDeadline);
    EXPECT_TRUE(send(CallSignal::screenLocked(true), 3).isEmpty());
    EXPECT_TRUE(policy.current);
}

TEST_F(CallDetectionPolicyTest, AnOrionCallThroughWebKitDependsOnTheFront) {
    front(orion);
    send(CallSignal::browserHost(u"meet.google.com"_s));
    // The capturer is WebKit's shared content process, which is credited to the WebKit browser in
    // front, here Orion.
    const auto started = capture({webContent});
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0].context.appBundleID, orion);
    EXPECT_EQ(started[0].context.appName, u"Orion"_s);
    // The call covers the browser and the shared process for as long as that process is credited
    // to it.
    EXPECT_EQ(policy.callBundleIDs(), (QSet<QString>{orion, webContent}));

    // With Chrome in front, the content process no longer counts as Orion's, so the call has lost
    // its capturer: the deadline becomes 5 + 4 = 9 and the process leaves the call's identifiers.
    // Orion coming back at 6 restores both without an event.
    EXPECT_TRUE(front(chrome, 5).isEmpty());
    EXPECT_EQ(policy.endDeadline, at(9));
    EXPECT_TRUE(policy.callBundleIDs() == QSet<QString>{orion});
    EXPECT_TRUE(front(orion, 6).isEmpty());
    EXPECT_FALSE(policy.endDeadline);
}

TEST_F(CallDetectionPolicyTest, ABrowserCallGainsItsMeetingHostLater) {
    send(CallSignal::calendarEvent(calendarEvent(true)));
    // With Notes in front no page is taken into account, so the linked event alone starts the call
    // and its source is calendar.
    front(u"com.apple.Notes"_s);
    const auto started = capture({chrome});
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0].context.source, Source::calendar);
    EXPECT_TRUE(front(chrome, 1).isEmpty());
    // The host is lower-cased and added to the running call. The identifier and the source stay as
    // they were at the start, so a listener can match the update to its call.
    const auto updated = send(CallSignal::browserHost(u"Zoom.US"_s), 2);
    ASSERT_EQ(kinds(updated), std::vector{EventKind::updated});
    EXPECT_EQ(updated[0].context.webHost, u"zoom.us"_s);
    EXPECT_EQ(updated[0].context.id, started[0].context.id);
    EXPECT_EQ(updated[0].context.source, Source::calendar);
}

TEST_F(CallDetectionPolicyTest, TickStartsTheNextCallAtOnce) {
    capture({zoom}, 0);
    // Only one call runs at a time: Teams is capturing from second 1 but has to wait until Zoom's
    // grace runs out at 1 + 4 = 5.
    capture({teams}, 1);
    EXPECT_EQ(policy.endDeadline, at(5));
    const auto events = policy.tick(at(5));
    ASSERT_EQ(kinds(events), (std::vector{EventKind::ended, EventKind::started}));
    EXPECT_EQ(events[0].context.appBundleID, zoom);
    EXPECT_EQ(events[1].context.appBundleID, teams);
    // The new call dates from the tick that started it, not from second 1 when Teams began
    // capturing.
    EXPECT_EQ(events[1].context.startedAt, at(5));
}

TEST_F(CallDetectionPolicyTest, AManualEndSuppressesTheAppUntilItStops) {
    capture({zoom}, 0);
    const auto ended = send(CallSignal::manualEnd(), 1);
    ASSERT_EQ(kinds(ended), std::vector{EventKind::ended});
    EXPECT_EQ(policy.suppressedApp, zoom);
    // The helper belongs to the same catalogue entry as Zoom, so its appearance does not get round
    // the suppression.
    EXPECT_TRUE(capture({zoom, u"us.zoom.xos.helper"_s}, 2).isEmpty());
    // Suppression is lifted as soon as the app stops capturing, with no grace, so the next capture
    // at 4 starts a new call.
    EXPECT_TRUE(capture({}, 3).isEmpty());
    EXPECT_FALSE(policy.suppressedApp);
    EXPECT_EQ(kinds(capture({zoom}, 4)), std::vector{EventKind::started});
    EXPECT_TRUE(send(CallSignal::manualEnd(), 5).size() == 1);
    // Without a running call a manual end does nothing.
    EXPECT_TRUE(send(CallSignal::manualEnd(), 6).isEmpty());
}

TEST_F(CallDetectionPolicyTest, ManualCalls) {
    // With nothing recognisable: no app, any calendar event attached.
    send(CallSignal::calendarEvent(calendarEvent(false)));
    const auto started = send(CallSignal::manualStart(), 1);
    ASSERT_EQ(kinds(started), std::vector{EventKind::started});
    const CallContext call = started[0].context;
    EXPECT_EQ(call.source, Source::manual);
    EXPECT_FALSE(call.appBundleID);
    EXPECT_EQ(call.calendarEvent, calendarEvent(false));
    // A second manual start during a call is ignored rather than replacing it.
    EXPECT_TRUE(send(CallSignal::manualStart(), 2).isEmpty());
    // A call without an app has no capturer to lose, so no end is pending.
    EXPECT_FALSE(policy.endDeadline);

    // The first candidate lends its app; source and start stay.
    const auto updated = capture({zoom}, 3);
    ASSERT_EQ(kinds(updated), std::vector{EventKind::updated});
    EXPECT_EQ(updated[0].context.id, call.id);
    EXPECT_EQ(updated[0].context.source, Source::manual);
    EXPECT_EQ(updated[0].context.startedAt, at(1));
    EXPECT_EQ(updated[0].context.appBundleID, zoom);
    EXPECT_EQ(updated[0].context.appName, u"Zoom"_s);
    // The same capturers again change nothing in the context, and no update is sent.
    EXPECT_TRUE(capture({zoom}, 4).isEmpty());

    // With Zoom capturing (even suppressed), a manual start takes it.
    send(CallSignal::manualEnd(), 5);
    EXPECT_EQ(policy.suppressedApp, zoom);
    // An explicit start overrides the suppression that would keep detection from starting this
    // call, and clears it.
    const auto again = send(CallSignal::manualStart(), 6);
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again[0].context.appBundleID, zoom);
    EXPECT_EQ(again[0].context.source, Source::manual);
    EXPECT_FALSE(policy.suppressedApp);
}

TEST_F(CallDetectionPolicyTest, CalendarEventsJoinCallsByTheRules) {
    capture({zoom});
    // No link: not for a call that is not manual.
    EXPECT_TRUE(send(CallSignal::calendarEvent(calendarEvent(false)), 1).isEmpty());
    const auto updated = send(CallSignal::calendarEvent(calendarEvent(true)), 2);
    ASSERT_EQ(kinds(updated), std::vector{EventKind::updated});
    EXPECT_EQ(updated[0].context.calendarEvent, calendarEvent(true));
    // Never replaced.
    CallCalendarEvent other = calendarEvent(true);
    other.id = u"E2"_s;
    // The first attached event wins, even when another linked one arrives later.
    EXPECT_TRUE(send(CallSignal::calendarEvent(other), 3).isEmpty());

    // With the last setting off, the event is dropped on arrival and never reaches the
    // observation, so no later call could pick it up.
    CallDetectionPolicy off({CallAppCatalog::standard(), {}, 4.0, false});
    off.handle(CallSignal::calendarEvent(calendarEvent(true)), at(0));
    EXPECT_FALSE(off.observation.calendarEvent);
}

TEST_F(CallDetectionPolicyTest, ProcessIDs) {
    // Without a call there is nothing to attach the IDs to, and no event results.
    EXPECT_TRUE(policy.updateProcessIDs({1}).isEmpty());
    capture({zoom});
    // The IDs are sorted and freed of duplicates before they are stored: 42, 7, 42 becomes 7, 42.
    // The comparison uses that form too, so 7, 42, 7 is no change.
    const auto updated = policy.updateProcessIDs({42, 7, 42});
    ASSERT_EQ(kinds(updated), std::vector{EventKind::updated});
    EXPECT_EQ(updated[0].context.processIDs, (std::vector<std::int32_t>{7, 42}));
    EXPECT_EQ(policy.current->processIDs, (std::vector<std::int32_t>{7, 42}));
    EXPECT_TRUE(policy.updateProcessIDs({7, 42, 7}).isEmpty());
}

// The id doubles as the title, which is why the converted event at the end has "x" in both places.
AgendaEvent agendaEvent(const char* id, double start, double end, bool link, bool allDay = false) {
    return AgendaEvent(QString::fromUtf8(id), QString::fromUtf8(id), at(start), at(end), allDay, std::nullopt,
                       u"Work"_s, std::nullopt, link ? std::optional(u"https://zoom.us/j/1"_s) : std::nullopt,
                       std::nullopt);
}

TEST(CallCalendarMatcher, PicksTheEventGoingOnNow) {
    const struct {
        const char* what;
        QList<AgendaEvent> events;
        const char* match;
    } cases[] = {
        {"299 s ahead", {agendaEvent("a", 299, 900, false)}, "a"},
        {"301 s ahead", {agendaEvent("a", 301, 900, false)}, nullptr},
        {"ended now", {agendaEvent("a", -900, 0, false)}, nullptr},
        {"all day", {agendaEvent("a", -900, 900, true, true)}, nullptr},
        {"link beats later start", {agendaEvent("linked", -600, 900, true), agendaEvent("plain", -60, 900, false)},
         "linked"},
        {"of two linked, the later start", {agendaEvent("early", -600, 900, true), agendaEvent("late", -60, 900, true)},
         "late"},
        {"equal starts: the first", {agendaEvent("one", -60, 900, false), agendaEvent("two", -60, 600, false)}, "one"},
    };
    for (const auto& c : cases) {
        // The last argument is how many seconds ahead an event may start: 299 is near enough, 301
        // is not. The end is exclusive, so an event ending at this very moment is over, and
        // all-day events are left out even with a link.
        const auto found = CallCalendarMatcher::match(c.events, at(0), 300);
        ASSERT_EQ(found.has_value(), c.match != nullptr) << c.what;
        if (found) {
            EXPECT_EQ(found->id, QString::fromUtf8(c.match)) << c.what;
        }
    }
    // Conversion reduces the link to the fact that there is one.
    const auto converted = CallCalendarMatcher::convert(agendaEvent("x", 0, 60, true));
    EXPECT_EQ(converted, (CallCalendarEvent{u"x"_s, u"x"_s, at(0), at(60), true}));
}

}  // namespace
}  // namespace orbly
