#pragma once

#include "kit/calls/agenda_event.h"
#include "kit/calls/call_app_catalog.h"
#include "kit/calls/call_context.h"
#include "kit/calls/call_signal.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orbly {

// Decides from the detector's signals when a call starts, changes and ends. No clock of
// its own: every operation takes the time, and the owner calls `tick` at `endDeadline`.
class CallDetectionPolicy {
public:
    struct Configuration {
        CallAppCatalog catalog;
        // Never count as microphone or audio users (the app itself).
        QSet<QString> ownBundleIDs;
        // Seconds a call survives after its app stopped capturing.
        double endGrace = 4.0;
        bool useCalendar = true;

        bool operator==(const Configuration&) const = default;
    };

    // The latest value of every signal.
    struct Observation {
        QSet<QString> capturers;  // without own and empty identifiers
        QSet<QString> players;    // without own identifiers
        std::optional<QString> frontmost;
        std::optional<QString> browserHost;  // lower-cased
        std::optional<CallCalendarEvent> calendarEvent;  // always absent while the calendar is off
        bool screenLocked = false;

        bool operator==(const Observation&) const = default;
    };

    Configuration configuration;
    Observation observation;
    std::optional<CallContext> current;
    // Set only while a call with an app is current and that app no longer captures.
    std::optional<QDateTime> endDeadline;
    // An app whose call the user ended while it still captured; no call is recognised for
    // it until it stops.
    std::optional<QString> suppressedApp;

    explicit CallDetectionPolicy(Configuration configuration);

    QList<CallEvent> handle(const CallSignal& signal, const QDateTime& now);
    // At or after `endDeadline`: `ended`, then whatever a fresh look at the observation
    // starts. Nothing otherwise.
    QList<CallEvent> tick(const QDateTime& now);
    // Stores the ids sorted without duplicates; one `updated` when they changed.
    QList<CallEvent> updateProcessIDs(std::vector<std::int32_t> processIDs);
    // The call's app and every microphone user that classifies to it.
    QSet<QString> callBundleIDs() const;

    // Of the identifiers, the frontmost one, else the smallest by code point.
    std::optional<QString> preferredApp(const QStringList& bundleIDs) const;

private:
    std::optional<CallAppCatalog::Classification> classify(const QString& bundleID) const;
    bool capturerBelongsTo(const QString& catalogID) const;
    QList<CallEvent> evaluate(const QDateTime& now);
    std::optional<CallContext> candidate(const QDateTime& now) const;
    QList<CallEvent> manualStart(const QDateTime& now);
    QList<CallEvent> manualEnd();
};

// Picks the calendar event going on now for the call policy.
namespace CallCalendarMatcher {

// Timed events that start within `lead` seconds (or have started) and have not ended;
// one with a join link beats one without, then the later start, then the earlier in
// the list.
std::optional<CallCalendarEvent> match(const QList<AgendaEvent>& events, const QDateTime& now, double lead);
// Whether `b` is to replace `a` as the best event.
bool isLessPreferred(const AgendaEvent& a, const AgendaEvent& b);
CallCalendarEvent convert(const AgendaEvent& event);

}  // namespace CallCalendarMatcher

}  // namespace orbly
