/*
 * Picks the calendar event whose time window holds the present moment and wraps it as a meeting
 * activity. The choice and the search for the next change share takesPart and windowOf, so a
 * caller that evaluates again at nextBoundary finds the window opened or closed there. Nothing is
 * kept between calls: results follow from lead, grace, the events and `now`.
 */
#include "kit/activities/meeting_soon.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace orbly {

namespace {

// NaN needs its own test because every comparison with it is false; positive infinity passes
// through.
double sanitized(double seconds) {
    return std::isnan(seconds) || seconds < 0 ? 0 : seconds;
}

// Window bounds in milliseconds since 1970, as doubles so that an infinite lead or
// grace stays an infinity instead of overflowing.
struct Window {
    double start = 0;
    double end = 0;
};

bool takesPart(const AgendaEvent& event) {
    return !event.isAllDay && event.start.isValid() && event.end.isValid() && event.end > event.start;
}

Window windowOf(const AgendaEvent& event, double lead, double grace) {
    const double start = static_cast<double>(event.start.toMSecsSinceEpoch());
    const double end = static_cast<double>(event.end.toMSecsSinceEpoch());
    const double open = start - lead * 1000.0;
    // With a lead of 600 and a grace of 300, a meeting from 10:00 to 11:00 is open from 9:50 to
    // 10:05, and one from 10:00 to 10:03 closes at 10:03. The outer max keeps the end from
    // preceding the opening if the public lead is later set negative.
    return {open, std::max(open, std::min(end, start + grace * 1000.0))};
}

}  // namespace

MeetingSoon::MeetingSoon(double lead, double grace) : lead(sanitized(lead)), grace(sanitized(grace)) {}

MeetingSoon MeetingSoon::standard(bool untilEnd) {
    // 604800 s is seven days, so the event's own end closes the window unless the event runs
    // longer than that.
    return MeetingSoon(600, untilEnd ? 604800 : 300);
}

std::optional<AgendaEvent> MeetingSoon::current(const QList<AgendaEvent>& events, const QDateTime& now) const {
    const double at = static_cast<double>(now.toMSecsSinceEpoch());
    struct Candidate {
        const AgendaEvent* event;
        bool hasLink;
    };
    std::vector<Candidate> open;
    for (const AgendaEvent& event : events) {
        if (!takesPart(event)) {
            continue;
        }
        const Window window = windowOf(event, lead, grace);
        // The end is exclusive: at exactly 10:05 a window closing at 10:05 is already shut.
        if (window.start <= at && at < window.end) {
            open.push_back({&event, event.meetingLink().has_value()});
        }
    }
    // Stability leaves events with equal start and equal link state in the order given. The
    // candidates point into `events`, which outlives them; the winner is returned as a copy.
    std::stable_sort(open.begin(), open.end(), [](const Candidate& a, const Candidate& b) {
        if (a.event->start != b.event->start) {
            return a.event->start < b.event->start;
        }
        return a.hasLink && !b.hasLink;
    });
    if (open.empty()) {
        return std::nullopt;
    }
    return *open.front().event;
}

std::optional<QDateTime> MeetingSoon::nextBoundary(const QList<AgendaEvent>& events, const QDateTime& now) const {
    const double at = static_cast<double>(now.toMSecsSinceEpoch());
    double next = std::numeric_limits<double>::infinity();
    for (const AgendaEvent& event : events) {
        if (!takesPart(event)) {
            continue;
        }
        const Window window = windowOf(event, lead, grace);
        for (const double bound : {window.start, window.end}) {
            // Strictly after `now`, so asking again at a boundary moves on to the next one. An
            // infinite bound is never taken, which leaves `next` infinite when nothing lies ahead.
            if (bound > at && bound < next) {
                next = bound;
            }
        }
    }
    if (!std::isfinite(next)) {
        return std::nullopt;
    }
    // A bound between two milliseconds is reported at the later one, so that evaluating
    // at the boundary already sees the change.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::ceil(next)), QTimeZone::utc());
}

std::optional<LiveActivity> MeetingSoon::activity(const QList<AgendaEvent>& events, const QDateTime& now) const {
    const auto event = current(events, now);
    if (!event) {
        return std::nullopt;
    }
    return LiveActivity(LiveActivity::Meeting{event->title, event->start, event->end, event->meetingLink().has_value()});
}

}  // namespace orbly
