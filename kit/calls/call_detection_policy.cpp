/*
 * Turns signals about microphone users, audio players, the frontmost app, the browser host and the
 * calendar into started, updated and ended events for at most one call at a time. Detection
 * signals overwrite one field of the stored observation, and the whole observation is then
 * evaluated again, so signals may arrive in any order. When the call's app stops capturing, only a
 * deadline is set; the call ends in a later `tick`, which the owner has to call. Starting and
 * ending by hand go round recognition but share the same state. The matcher at the end is
 * independent of that state and picks the agenda event.
 */
#include "kit/calls/call_detection_policy.h"

#include "kit/foundation/c_number.h"
#include "kit/foundation/qstring_text.h"
#include "kit/foundation/uuid.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace orbly {

namespace {

QString newCallID() {
    return QString::fromStdString(Uuid::random().toString());
}

// addMSecs takes whole milliseconds, so the seconds are scaled and rounded first: 4.0 becomes
// 4000.
QDateTime adding(const QDateTime& date, double seconds) {
    return date.addMSecs(saturatingInt64(std::round(seconds * 1000.0)));
}

// Merges the call operators of several lambdas into one visitor. A signal alternative without its
// own lambda fails to compile instead of being ignored.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

}  // namespace

CallDetectionPolicy::CallDetectionPolicy(Configuration configuration) : configuration(std::move(configuration)) {}

// The frontmost app goes into the lookup, so a result holds only for the present observation and
// is worked out afresh on each use.
std::optional<CallAppCatalog::Classification> CallDetectionPolicy::classify(const QString& bundleID) const {
    return configuration.catalog.classify(bundleID, observation.frontmost);
}

// Compares the catalog id a capturer classifies to, not its raw id, so several identifiers that
// map to one app all keep its call alive.
bool CallDetectionPolicy::capturerBelongsTo(const QString& catalogID) const {
    return std::any_of(observation.capturers.cbegin(), observation.capturers.cend(), [&](const QString& capturer) {
        const auto found = classify(capturer);
        return found && found->bundleID == catalogID;
    });
}

QList<CallEvent> CallDetectionPolicy::handle(const CallSignal& signal, const QDateTime& now) {
    return std::visit(
        Overloaded{
            [&](const CallSignal::InputCapturers& s) {
                // The signal carries the complete list, not a change to it, so identifiers missing
                // from it have stopped capturing.
                observation.capturers.clear();
                for (const QString& id : s.bundleIDs) {
                    if (!id.isEmpty() && !configuration.ownBundleIDs.contains(id)) {
                        observation.capturers.insert(id);
                    }
                }
                return evaluate(now);
            },
            [&](const CallSignal::OutputPlayers& s) {
                observation.players.clear();
                for (const QString& id : s.bundleIDs) {
                    if (!configuration.ownBundleIDs.contains(id)) {
                        observation.players.insert(id);
                    }
                }
                return evaluate(now);
            },
            [&](const CallSignal::FrontmostApp& s) {
                observation.frontmost = s.bundleID;
                return evaluate(now);
            },
            [&](const CallSignal::BrowserHost& s) {
                observation.browserHost = s.host ? std::optional(text::lowercased(*s.host)) : std::nullopt;
                return evaluate(now);
            },
            [&](const CallSignal::CalendarEvent& s) {
                // Dropping the event here means the rest of the policy never has to check
                // `useCalendar`.
                observation.calendarEvent = configuration.useCalendar ? s.event : std::nullopt;
                return evaluate(now);
            },
            [&](const CallSignal::ScreenLocked& s) {
                // Only recorded: a lock neither starts nor ends a call, and no evaluation follows.
                observation.screenLocked = s.locked;
                return QList<CallEvent>();
            },
            [&](const CallSignal::ManualStart&) { return manualStart(now); },
            [&](const CallSignal::ManualEnd&) { return manualEnd(); },
        },
        signal.value);
}

QList<CallEvent> CallDetectionPolicy::evaluate(const QDateTime& now) {
    // Suppression has to be lifted before `candidate` runs, since that skips the suppressed app.
    // Once the app has stopped capturing, its next capture counts as a new call.
    if (suppressedApp && !capturerBelongsTo(*suppressedApp)) {
        suppressedApp.reset();
    }
    if (!current) {
        auto found = candidate(now);
        if (!found) {
            return {};
        }
        current = *found;
        return {CallEvent{CallEvent::Kind::started, std::move(*found)}};
    }
    CallContext call = *current;
    bool changed = false;
    if (call.appBundleID) {
        if (capturerBelongsTo(*call.appBundleID)) {
            // The app captured again within the grace period, so the same call goes on without an
            // event.
            endDeadline.reset();
        } else if (!endDeadline) {
            // Set only once per silence, so further signals don't extend it. With a grace of 4
            // seconds, an app that stops at 10:00:00 keeps the deadline 10:00:04 even if another
            // signal arrives at 10:00:03.
            endDeadline = adding(now, configuration.endGrace);
        }
    } else if (const auto found = candidate(now)) {
        // A call started by hand lends the first recognisable app.
        call.appBundleID = found->appBundleID;
        // Id, source and start stay those of the running call, so this is an update and not a new
        // call.
        call.appName = found->appName;
        call.webHost = found->webHost;
        changed = true;
    }
    // A recognised call takes an event only when it has a meeting link; a call started by hand
    // takes any. An event already attached is not replaced.
    if (!call.calendarEvent && observation.calendarEvent &&
        (observation.calendarEvent->hasMeetingLink || call.source == CallDetectionSource::manual)) {
        call.calendarEvent = observation.calendarEvent;
        changed = true;
    }
    // A browser call recognised through the calendar starts without a host. It is filled in once
    // that browser is frontmost on a meeting host; the one event sent here also carries the
    // changes made above.
    if (!call.webHost && call.appBundleID) {
        const auto kind = classify(*call.appBundleID);
        if (kind && kind->kind == CallAppKind::browser && observation.frontmost == call.appBundleID &&
            configuration.catalog.isMeetingHost(observation.browserHost)) {
            call.webHost = observation.browserHost;
            current = call;
            return {CallEvent{CallEvent::Kind::updated, std::move(call)}};
        }
    }
    if (!changed) {
        return {};
    }
    current = call;
    return {CallEvent{CallEvent::Kind::updated, std::move(call)}};
}

// Tries the sources in order of certainty: a call app, a browser on a meeting host, a browser
// during a linked event, then a huddle. It only reads state, and each result gets a fresh call id.
std::optional<CallContext> CallDetectionPolicy::candidate(const QDateTime& now) const {
    QStringList callApps;
    QStringList browsers;
    QStringList huddleApps;
    for (const QString& capturer : observation.capturers) {
        const auto found = classify(capturer);
        // An unset `suppressedApp` equals no id, so nothing is skipped then.
        if (!found || found->bundleID == suppressedApp) {
            continue;
        }
        switch (found->kind) {
        case CallAppKind::callApp:
            callApps.append(found->bundleID);
            break;
        case CallAppKind::browser:
            browsers.append(found->bundleID);
            break;
        case CallAppKind::huddle:
            huddleApps.append(found->bundleID);
            break;
        }
    }
    std::optional<CallCalendarEvent> linked;
    if (observation.calendarEvent && observation.calendarEvent->hasMeetingLink) {
        linked = observation.calendarEvent;
    }
    const auto& catalog = configuration.catalog;
    auto make = [&](CallDetectionSource source, const QString& app, std::optional<QString> host) {
        return CallContext(newCallID(), source, app, catalog.displayName(app), std::move(host), linked, now, {});
    };
    if (const auto app = preferredApp(callApps)) {
        return make(CallDetectionSource::callApp, *app, std::nullopt);
    }
    const auto& front = observation.frontmost;
    if (!browsers.isEmpty()) {
        const bool frontIsBrowser = front && browsers.contains(*front);
        if (frontIsBrowser && catalog.isMeetingHost(observation.browserHost)) {
            return make(CallDetectionSource::browser, *front, observation.browserHost);
        }
        // A frontmost browser whose known host is no meeting page speaks against the calendar
        // guess. If the host is unknown or the browser is in the background, a linked event is
        // enough. `browsers` is not empty here, so `preferredApp` has a value to dereference.
        if (!(frontIsBrowser && observation.browserHost) && linked) {
            return make(CallDetectionSource::calendar, *preferredApp(browsers), std::nullopt);
        }
    }
    // Microphone use alone is not enough for a huddle: the app must also be frontmost and playing
    // audio.
    if (front && huddleApps.contains(*front) &&
        std::any_of(observation.players.cbegin(), observation.players.cend(), [&](const QString& player) {
            const auto found = classify(player);
            return found && found->bundleID == *front;
        })) {
        return make(CallDetectionSource::huddle, *front, std::nullopt);
    }
    return std::nullopt;
}

// Capturers come from a QSet, which has no fixed order; taking the smallest id keeps the choice
// repeatable.
std::optional<QString> CallDetectionPolicy::preferredApp(const QStringList& bundleIDs) const {
    if (bundleIDs.isEmpty()) {
        return std::nullopt;
    }
    if (observation.frontmost && bundleIDs.contains(*observation.frontmost)) {
        return observation.frontmost;
    }
    // UTF-8 bytes order as code points do; QString's UTF-16 units differ above U+FFFF.
    return *std::min_element(bundleIDs.cbegin(), bundleIDs.cend(), [](const QString& a, const QString& b) {
        return a.toStdString() < b.toStdString();
    });
}

QList<CallEvent> CallDetectionPolicy::manualStart(const QDateTime& now) {
    if (current) {
        return {};
    }
    // Must precede `candidate`, so that an app whose call was just ended by hand can be chosen
    // again.
    suppressedApp.reset();
    CallContext call = candidate(now).value_or(
        CallContext(newCallID(), CallDetectionSource::manual, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                    now, {}));
    // Overrides the recognised source, which later lets `evaluate` attach an event without a link.
    call.source = CallDetectionSource::manual;
    if (!call.calendarEvent) {
        call.calendarEvent = observation.calendarEvent;
    }
    current = call;
    endDeadline.reset();
    return {CallEvent{CallEvent::Kind::started, std::move(call)}};
}

QList<CallEvent> CallDetectionPolicy::manualEnd() {
    if (!current) {
        return {};
    }
    CallContext call = std::move(*current);
    current.reset();
    endDeadline.reset();
    // Without this the next signal would start the call again at once, because its app is still
    // capturing.
    if (call.appBundleID && capturerBelongsTo(*call.appBundleID)) {
        suppressedApp = call.appBundleID;
    }
    return {CallEvent{CallEvent::Kind::ended, std::move(call)}};
}

QList<CallEvent> CallDetectionPolicy::tick(const QDateTime& now) {
    if (!endDeadline || now < *endDeadline || !current) {
        return {};
    }
    QList<CallEvent> events{CallEvent{CallEvent::Kind::ended, std::move(*current)}};
    current.reset();
    endDeadline.reset();
    // Another app may already be capturing, so one tick can return `ended` followed by `started`.
    // `current` must be empty by now, or `evaluate` would treat the old call as running.
    events.append(evaluate(now));
    return events;
}

QList<CallEvent> CallDetectionPolicy::updateProcessIDs(std::vector<std::int32_t> processIDs) {
    if (!current) {
        return {};
    }
    // Normalised before comparing, so {7, 3, 7} and {3, 7} are the same and a mere reordering
    // sends no event.
    std::sort(processIDs.begin(), processIDs.end());
    processIDs.erase(std::unique(processIDs.begin(), processIDs.end()), processIDs.end());
    if (processIDs == current->processIDs) {
        return {};
    }
    current->processIDs = std::move(processIDs);
    return {CallEvent{CallEvent::Kind::updated, *current}};
}

QSet<QString> CallDetectionPolicy::callBundleIDs() const {
    if (!current || !current->appBundleID) {
        return {};
    }
    // The app's own id is included even while it isn't capturing, for example during the grace
    // period.
    QSet<QString> ids{*current->appBundleID};
    for (const QString& capturer : observation.capturers) {
        const auto found = classify(capturer);
        if (found && found->bundleID == *current->appBundleID) {
            ids.insert(capturer);
        }
    }
    return ids;
}

namespace CallCalendarMatcher {

bool isLessPreferred(const AgendaEvent& a, const AgendaEvent& b) {
    const bool aLinked = a.meetingLink().has_value();
    const bool bLinked = b.meetingLink().has_value();
    if (aLinked != bLinked) {
        return bLinked;
    }
    // Equal starts give false, so `match` keeps the event that came first in the list.
    return a.start < b.start;
}

CallCalendarEvent convert(const AgendaEvent& event) {
    return CallCalendarEvent{event.id, event.title, event.start, event.end, event.meetingLink().has_value()};
}

std::optional<CallCalendarEvent> match(const QList<AgendaEvent>& events, const QDateTime& now, double lead) {
    const AgendaEvent* best = nullptr;
    for (const AgendaEvent& event : events) {
        // The difference is negative for events already started, so they pass for a lead of zero
        // or more. With a lead of 300, an event at 10:05 counts from 10:00 on; one that ends
        // exactly now is skipped.
        if (event.isAllDay || !(static_cast<double>(now.msecsTo(event.start)) / 1000.0 <= lead) || !(event.end > now)) {
            continue;
        }
        if (!best || isLessPreferred(*best, event)) {
            best = &event;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    return convert(*best);
}

}  // namespace CallCalendarMatcher

}  // namespace orbly
