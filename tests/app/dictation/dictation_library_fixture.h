/*
 * Gives the dictation tests a library whose time, timers, settings and system events they control.
 * A test sets the settings and seeds the file, calls start() to build the library, then moves the
 * clock or emits events and looks at memory and disk. The clock is shared by the library and
 * AwakeScheduler, so advancing the timers also moves the library's time. Writes finish later than
 * the call that asks for them, hence the waits before the disk is read.
 */
#pragma once

#include "app/dictation/dictation_library.h"
#include "kit/dictation/dictation_settings.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/settings_store.h"
#include "platform/observers/clock_changes.h"
#include "platform/observers/system_events.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace orbly::testing {

// 2026-03-04 12:00:00 UTC.
inline constexpr double kLibraryNow = 1772625600.0;
inline constexpr double kDay = 86400.0;

// Single shots that count the awake time (the clock's uptime), as Qt's timers do, run as
// the test moves the clock on.
struct AwakeScheduler {
    std::shared_ptr<ManualClock> clock;
    std::vector<std::pair<double, std::function<void()>>> tasks;

    MainThreadScheduler scheduler() {
        return [this](double seconds, std::function<void()> task) {
            // Due times are in uptime, so setting the wall clock does not move them.
            tasks.emplace_back(clock->uptime() + seconds, std::move(task));
        };
    }
    // The machine stays awake for `seconds`; due tasks run in order.
    void advance(double seconds) {
        const double target = clock->uptime() + seconds;
        // The earliest task is looked up anew each round, as a task may schedule another that is
        // due within the same advance.
        for (;;) {
            auto next = std::min_element(tasks.begin(), tasks.end(),
                                         [](const auto& a, const auto& b) { return a.first < b.first; });
            // The small tolerance keeps rounding in the sums from pushing a task due exactly at
            // the target past it.
            if (next == tasks.end() || next->first > target + 1e-9) {
                break;
            }
            clock->advance(std::max(0.0, next->first - clock->uptime()));
            // Moved out and erased before it runs: the task may add to the vector, which would
            // invalidate the iterator.
            auto task = std::move(next->second);
            tasks.erase(next);
            task();
        }
        clock->advance(std::max(0.0, target - clock->uptime()));
    }
};

inline DictationHistoryEntry historyEntry(double date, const QString& text, std::optional<QString> app = std::nullopt,
                                          const QString& raw = {}) {
    return DictationHistoryEntry(Uuid::random(), date, raw.isEmpty() ? text : raw, text, std::move(app), std::nullopt,
                                 std::nullopt, 1.0, std::nullopt);
}

// A library over a temporary folder, a memory settings store and a manual clock.
struct LibraryFixture : ::testing::Test {
    TempDir folder;
    DictationLibraryFiles files{folder / "Dictation"};
    MemorySettingsStore settings;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(100.0, kLibraryNow);
    AwakeScheduler timers{clock, {}};
    platform::FakeSystemEvents systemEvents;
    platform::FakeClockChanges clockChanges;
    // Declared last and so destroyed first, while the settings and event sources it was given
    // still exist.
    std::unique_ptr<DictationLibrary> library;

    LibraryFixture() { settings.registerDefaults(DictationSettings::registrationDefaults()); }

    void historyOn(const QString& retention = QStringLiteral("7d")) {
        settings.setValue(DictationSettings::Keys::history, true);
        settings.setValue(DictationSettings::Keys::historyRetention, retention);
    }
    // Call before start(), which builds the library that reads the file.
    void seed(const QList<DictationHistoryEntry>& entries) {
        ASSERT_TRUE(files.saveHistory(DictationHistory(entries)));
    }
    void start() {
        DictationLibrary::Environment environment{settings, files, clock, timers.scheduler()};
        environment.systemEvents = &systemEvents;
        environment.clockChanges = &clockChanges;
        library = std::make_unique<DictationLibrary>(std::move(environment));
        library->waitForWrites();
    }
    DictationHistory onDisk() const { return files.loadHistory(); }
    // A file the library did not write: it stays as long as nothing is written.
    void markHistoryFile() {
        // Pending writes are let through first, or one of them could replace the marker later and
        // look like a new write.
        library->waitForWrites();
        writeBytes(files.historyURL(), "{\"marker\":true}");
    }
    bool historyFileMarked() const { return readBytes(files.historyURL()) == "{\"marker\":true}"; }
};

}  // namespace orbly::testing
