#pragma once

#include "kit/calls/call_context.h"

#include <QSet>
#include <QString>

#include <optional>
#include <variant>

namespace orbly {

// One observation of the call detector, handed to the detection policy.
struct CallSignal {
    // Bundle identifiers of the processes now capturing the microphone.
    struct InputCapturers {
        QSet<QString> bundleIDs;
        bool operator==(const InputCapturers&) const = default;
    };
    // Bundle identifiers of the processes now playing audio.
    struct OutputPlayers {
        QSet<QString> bundleIDs;
        bool operator==(const OutputPlayers&) const = default;
    };
    struct FrontmostApp {
        std::optional<QString> bundleID;
        bool operator==(const FrontmostApp&) const = default;
    };
    // The host of the page in the focused browser window.
    struct BrowserHost {
        std::optional<QString> host;
        bool operator==(const BrowserHost&) const = default;
    };
    // The calendar event in progress.
    struct CalendarEvent {
        std::optional<CallCalendarEvent> event;
        bool operator==(const CalendarEvent&) const = default;
    };
    struct ScreenLocked {
        bool locked = false;
        bool operator==(const ScreenLocked&) const = default;
    };
    // The user starts or ends a call by hand.
    struct ManualStart {
        bool operator==(const ManualStart&) const = default;
    };
    struct ManualEnd {
        bool operator==(const ManualEnd&) const = default;
    };

    std::variant<InputCapturers, OutputPlayers, FrontmostApp, BrowserHost, CalendarEvent, ScreenLocked, ManualStart,
                 ManualEnd>
        value;

    static CallSignal inputCapturers(QSet<QString> bundleIDs) { return {InputCapturers{std::move(bundleIDs)}}; }
    static CallSignal outputPlayers(QSet<QString> bundleIDs) { return {OutputPlayers{std::move(bundleIDs)}}; }
    static CallSignal frontmostApp(std::optional<QString> bundleID) { return {FrontmostApp{std::move(bundleID)}}; }
    static CallSignal browserHost(std::optional<QString> host) { return {BrowserHost{std::move(host)}}; }
    static CallSignal calendarEvent(std::optional<CallCalendarEvent> event) {
        return {CalendarEvent{std::move(event)}};
    }
    static CallSignal screenLocked(bool locked) { return {ScreenLocked{locked}}; }
    static CallSignal manualStart() { return {ManualStart{}}; }
    static CallSignal manualEnd() { return {ManualEnd{}}; }

    bool operator==(const CallSignal&) const = default;
};

// What the detection policy reports: a call started, changed or ended.
struct CallEvent {
    enum class Kind { started, updated, ended };

    Kind kind = Kind::started;
    CallContext context;

    bool operator==(const CallEvent&) const = default;
};

}  // namespace orbly
