/*
 * Steps through time and through volume readings to fix when a meeting becomes an activity and
 * when a volume change is worth a peek. The meeting tests pass the current time in explicitly, so
 * the same MeetingSoon can be asked about any moment in any order. VolumeChangeFilter is
 * different: it remembers its previous reading, so the steps given to one filter form a sequence
 * and cannot be rearranged.
 */
#include "kit/activities/meeting_soon.h"
#include "kit/activities/volume_change_filter.h"

#include "tests/kit/activities/activities_test_support.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

namespace orbly {
namespace {

// All times fall on one fixed day in UTC, so no daylight-saving change can shift the differences
// in seconds that the tests count on.
QDateTime at(int hour, int minute, int second = 0) {
    return QDateTime(QDate(2025, 3, 14), QTime(hour, minute, second), QTimeZone::utc());
}

// The title is passed for both of the first two text arguments, so events in one list should have
// different titles. Notes are the only optional text a test can set, and they are where the
// meeting link is put.
AgendaEvent event(const char* title, QDateTime start, QDateTime end, bool allDay = false,
                  std::optional<QString> notes = std::nullopt) {
    return AgendaEvent(QString::fromUtf8(title), QString::fromUtf8(title), std::move(start), std::move(end), allDay,
                       std::nullopt, QStringLiteral("Work"), std::nullopt, std::move(notes), std::nullopt);
}

TEST(MeetingSoon, WindowOfOneEvent) {
    // For a start at 10:00, a lead of 600 seconds opens the window at 9:50 and a grace of 300
    // seconds closes it at 10:05.
    const MeetingSoon soon(600, 300);
    const QList<AgendaEvent> events{event("Review", at(10, 0), at(11, 0))};
    struct Case {
        QDateTime now;
        bool current;
        std::optional<QDateTime> boundary;
    };
    // The window includes its opening second and excludes its closing one. nextBoundary gives a
    // moment strictly after now: at 9:50 exactly it already answers 10:05, and from 10:05 on there
    // is nothing left to wait for.
    const Case cases[] = {
        {at(9, 0), false, at(9, 50)},
        {at(9, 49, 59), false, at(9, 50)},
        {at(9, 50), true, at(10, 5)},
        {at(9, 55), true, at(10, 5)},
        {at(10, 4, 59), true, at(10, 5)},
        {at(10, 5), false, std::nullopt},
        {at(10, 30), false, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(soon.current(events, c.now).has_value(), c.current) << c.now.toString().toStdString();
        EXPECT_EQ(soon.nextBoundary(events, c.now), c.boundary) << c.now.toString().toStdString();
    }
}

TEST(MeetingSoon, GraceAndEventsThatTakeNoPart) {
    const QList<AgendaEvent> hour{event("Review", at(10, 0), at(11, 0))};
    // The grace of 604800 seconds is seven days, far beyond the end of this event, so it is the
    // event's end at 11:00 that closes the window.
    const MeetingSoon untilEnd = MeetingSoon::standard(true);
    EXPECT_EQ(untilEnd, MeetingSoon(600, 604800));
    EXPECT_TRUE(untilEnd.current(hour, at(10, 59, 59)));
    EXPECT_FALSE(untilEnd.current(hour, at(11, 0)));

    // With standard(false) too, an event of two minutes is current up to its last second and no
    // longer.
    const QList<AgendaEvent> short_{event("Quick", at(10, 0), at(10, 2))};
    EXPECT_TRUE(MeetingSoon::standard(false).current(short_, at(10, 1, 59)));
    EXPECT_FALSE(MeetingSoon::standard(false).current(short_, at(10, 2)));

    // All-day events and events without length are skipped for both questions. If the instant at
    // 10:00 counted, asking at 9:00 would give a boundary at its lead time.
    const QList<AgendaEvent> ignored{event("Holiday", at(0, 0), at(23, 59), true),
                                     event("Instant", at(10, 0), at(10, 0))};
    EXPECT_FALSE(untilEnd.current(ignored, at(10, 0)));
    EXPECT_FALSE(untilEnd.nextBoundary(ignored, at(9, 0)));

    // An empty window is never current, yet its start is a boundary.
    const MeetingSoon none(0, 0);
    EXPECT_FALSE(none.current(hour, at(10, 0)));
    EXPECT_EQ(none.nextBoundary(hour, at(9, 0)), at(10, 0));

    // A negative lead and a NaN grace are both stored as 0, so the window's limits are computed
    // from usable numbers.
    const MeetingSoon sanitized(-5, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(sanitized.lead, 0);
    EXPECT_EQ(sanitized.grace, 0);
}

TEST(MeetingSoon, PrefersTheEventWithALinkAtEqualStart) {
    const MeetingSoon soon = MeetingSoon::standard(false);
    // At 9:59 all three events are current. The one at 9:58 wins although it comes last and has no
    // link, so start time is weighed before links and list order.
    const QList<AgendaEvent> events{
        event("Plain", at(10, 0), at(10, 30)),
        event("Call", at(10, 0), at(10, 45), false, QStringLiteral("https://meet.google.com/abc-defg-hij")),
        event("Earlier", at(9, 58), at(10, 10)),
    };
    const auto activity = soon.activity(events, at(9, 59));
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->get<LiveActivity::Meeting>()->title, "Earlier");

    // Without the earlier event two starts tie at 10:00. The plain event comes first in the list,
    // so only the link can explain why "Call" is chosen.
    const QList<AgendaEvent> tied{events[0], events[1]};
    const auto meeting = soon.activity(tied, at(9, 55));
    ASSERT_TRUE(meeting);
    const auto* payload = meeting->get<LiveActivity::Meeting>();
    EXPECT_EQ(payload->title, "Call");
    EXPECT_TRUE(payload->hasLink);
    // The activity carries the event's own end, not the window's.
    EXPECT_EQ(payload->end, at(10, 45));
    EXPECT_FALSE(soon.activity(tied, at(8, 0)));
}

TEST(VolumeChangeFilter, PeeksOnMeaningfulChangesOnly) {
    VolumeChangeFilter filter(0.004);
    struct Step {
        double level;
        bool muted;
        std::uint32_t device;
        std::optional<double> peek;
    };
    // The steps build on one another. 0.503 is only 0.003 away from 0.5 and stays quiet. Readings
    // are cleaned up before they are reported: 1.7 becomes 1.0 and NaN becomes 0.0, which is a
    // real change from 1.0 and so peeks.
    const Step steps[] = {
        {0.5, false, 1, std::nullopt},    // first reading only records
        {0.503, false, 1, std::nullopt},  // below epsilon
        {0.51, false, 1, 0.51},
        {0.51, true, 1, 0.51},            // mute always peeks
        {0.51, true, 2, std::nullopt},    // new device only records
        {0.6, true, 2, 0.6},
        {1.7, true, 2, 1.0},
        {std::numeric_limits<double>::quiet_NaN(), true, 2, 0.0},
    };
    for (const Step& step : steps) {
        const auto activity = filter.filter(step.level, step.muted, step.device);
        // Stops at the first mismatch, because later steps depend on what the filter recorded in
        // earlier ones.
        ASSERT_EQ(activity.has_value(), step.peek.has_value()) << step.level;
        if (activity) {
            EXPECT_EQ(*activity, LiveActivity(LiveActivity::Volume{*step.peek, step.muted}));
        }
    }
    // Creeping below epsilon per reading never peeks.
    VolumeChangeFilter creeping(0.004);
    // The level climbs from 0.2 to 0.347 in steps of 0.003. Silence throughout means each reading
    // is compared with the one just before it, so the filter must record quiet readings as well.
    for (int i = 0; i < 50; ++i) {
        EXPECT_FALSE(creeping.filter(0.2 + i * 0.003, false, 7)) << i;
    }
}

TEST(VolumeChangeFilter, BarsAndSymbol) {
    // The count is rounded to the nearest bar: 16 * 0.03 is 0.48 and gives 0, 16 * 0.032 is 0.512
    // and gives 1. A level of 2 fills all the bars, but infinity gives none.
    EXPECT_EQ(VolumeChangeFilter::filledBars(16, 0.5), 8);
    EXPECT_EQ(VolumeChangeFilter::filledBars(16, 0.03), 0);
    EXPECT_EQ(VolumeChangeFilter::filledBars(16, 0.032), 1);
    EXPECT_EQ(VolumeChangeFilter::filledBars(16, 2), 16);
    EXPECT_EQ(VolumeChangeFilter::filledBars(0, 0.5), 0);
    EXPECT_EQ(VolumeChangeFilter::filledBars(16, std::numeric_limits<double>::infinity()), 0);
    // A level of 0.001 already counts as silent and gets the same symbol as mute, which in turn
    // overrides even a full level.
    EXPECT_EQ(VolumeChangeFilter::symbolName(false, 0.001), "speaker.slash.fill");
    EXPECT_EQ(VolumeChangeFilter::symbolName(false, 0.2), "speaker.wave.1.fill");
    EXPECT_EQ(VolumeChangeFilter::symbolName(false, 0.34), "speaker.wave.2.fill");
    EXPECT_EQ(VolumeChangeFilter::symbolName(false, 0.67), "speaker.wave.3.fill");
    EXPECT_EQ(VolumeChangeFilter::symbolName(true, 1), "speaker.slash.fill");
}

}  // namespace
}  // namespace orbly
