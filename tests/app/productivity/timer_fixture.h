/*
 * Builds the timer service on fakes so that a test decides when time passes, what is saved and
 * which system signals arrive. A test creates the fixture, sets any settings, calls make(), then
 * moves the clock and reads what the fakes and the two records below collected. Services made from
 * one fixture share its clock and folder, which is how a restart is played through.
 */
#pragma once

#include "app/productivity/timer_service.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/orbly_defaults.h"
#include "kit/timers/timer_persistence.h"
#include "platform/notifications/notification_center.h"
#include "platform/observers/clock_changes.h"
#include "platform/observers/system_events.h"
#include "platform/sounds/event_sounds.h"
#include "tests/support/temp_dir.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>
#include <vector>

namespace orbly::testing {

// 2026-05-10 (a Sunday) 12:00:00 UTC, as seconds since 2001.
inline constexpr double kStart = 800'107'200.0;

// The timer service over a manual clock, fake notifications, sounds, clock changes and
// wake, and a data folder of its own.
struct TimerFixture {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000.0, secondsSince1970(kStart));
    MemorySettingsStore settings;
    platform::FakeNotificationCenter notifications;
    platform::FakeEventSounds sounds;
    platform::FakeClockChanges clockChanges;
    platform::FakeSystemEvents systemEvents;
    TempDir folder;
    int beeps = 0;
    std::vector<CountdownTimer> finished;

    TimerFixture() { settings.registerDefaults(OrblyDefaults::registrationDefaults()); }

    // Seconds since 2001.
    double now() const { return secondsSinceReferenceDate(clock->now()); }

    // The service points into the fixture and its callbacks capture it, so the fixture must
    // outlive the service and stay in place. With saved false no data folder is set and the
    // service has no writer.
    std::unique_ptr<AppTimerService> make(bool saved = true) {
        AppTimerService::Environment environment{settings, notifications, sounds, clock};
        environment.clockChanges = &clockChanges;
        environment.systemEvents = &systemEvents;
        if (saved) {
            environment.dataFolder = folder.path();
        }
        environment.beep = [this] { ++beeps; };
        environment.calendar = [] { return Calendar(); };
        // Zero delay still goes through the event loop, so the first check cannot run before
        // onFinished is set below.
        environment.startupDelay = 0;
        auto service = std::make_unique<AppTimerService>(std::move(environment));
        service->onFinished = [this](std::shared_ptr<const CountdownTimer> timer) { finished.push_back(*timer); };
        return service;
    }

    std::filesystem::path file() const { return folder.path() / "Orbly" / "timers.json"; }

    TimerSnapshot onDisk() const { return TimerPersistence(folder.path()).load(); }

    // Lets queued timers of zero delay run.
    static void runEvents(AppTimerService& service) {
        // Measures real time, not the manual clock, so a tick that never comes ends the wait after
        // five seconds instead of hanging the run.
        QElapsedTimer guard;
        guard.start();
        while (service.startupTickPending() && guard.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }
};

}  // namespace orbly::testing
