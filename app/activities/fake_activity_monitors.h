/*
 * Each fake joins a monitor interface to FakeMonitorRun, whose run and halt stand behind start and
 * stop, so a test can drive the code that uses the monitor without a device or service. The
 * microphone, privacy and reminder fakes also hold a current value that the test changes. Reports
 * differ in one point: the reminder fake is silent while stopped, whereas the other two call
 * onChange without looking at running.
 */
#pragma once

#include "app/activities/activity_monitors.h"

#include <QString>

#include <optional>
#include <vector>

// Monitors for tests: they count the starts and stops that took effect, remember what
// was asked of them, and report whatever the test sends through their callbacks.
namespace orbly {

// start and stop as the monitors' rules have them: repeated calls change nothing.
class FakeMonitorRun {
public:
    bool running = false;
    int starts = 0;
    int stops = 0;

protected:
    // Counts transitions, not calls: start, start, stop, stop leaves starts at 1 and stops at 1.
    void run() {
        if (!running) {
            running = true;
            ++starts;
        }
    }
    void halt() {
        if (running) {
            running = false;
            ++stops;
        }
    }
};

class FakeCapsLockMonitor final : public CapsLockMonitor, public FakeMonitorRun {
public:
    void start() override { run(); }
    void stop() override { halt(); }
};

class FakeDownloadsMonitor final : public DownloadsMonitor, public FakeMonitorRun {
public:
    void start() override { run(); }
    void stop() override { halt(); }
};

class FakeDriveMonitor final : public DriveMonitor, public FakeMonitorRun {
public:
    void start() override { run(); }
    void stop() override { halt(); }
    // Only records the path, also while stopped.
    void eject(const QString& path) override { ejected.push_back(path); }
    std::vector<QString> ejected;
};

class FakeMicMuteController final : public MicMuteController, public FakeMonitorRun {
public:
    bool isMuted() const override { return muted; }
    void start() override { run(); }
    void stop() override {
        // Unmuting comes before halt, so the owner hears onChange(false) while running is still
        // true. A stop while already stopped leaves muted alone.
        if (running && muted) {
            setMuted(false);
        }
        halt();
    }
    void toggle() override {
        // The request is counted even while stopped, when the mute state does not move.
        ++toggles;
        if (running) {
            setMuted(!muted);
        }
    }
    // As the device reports it.
    void setMuted(bool value) {
        // Setting the same value again is not reported: true twice in a row calls onChange once.
        if (value != muted) {
            muted = value;
            onChange(muted);
        }
    }
    bool muted = false;
    int toggles = 0;
};

class FakePrivacyMonitor final : public PrivacyMonitor, public FakeMonitorRun {
public:
    PrivacyState state() const override { return current; }
    void start() override { run(); }
    void stop() override { halt(); }
    // A new reading: stored and reported.
    void report(const PrivacyState& state) {
        // Stored before the report, so a callback that asks state() gets the new reading. An equal
        // reading is reported again.
        current = state;
        onChange(current);
    }
    PrivacyState current;
};

class FakeVolumeMonitor final : public VolumeMonitor, public FakeMonitorRun {
public:
    void start() override { run(); }
    void stop() override { halt(); }
};

class FakeBluetoothMonitor final : public BluetoothMonitor, public FakeMonitorRun {
public:
    void start() override { run(); }
    void stop() override { halt(); }
};

class FakeReminderFeed final : public ReminderFeed, public FakeMonitorRun {
public:
    void start(std::function<void(const std::optional<LiveActivity>&)> change,
               std::function<void(const LiveActivity&)> due) override {
        // The callbacks are replaced even by a repeated start, which does not raise the count.
        onChange = std::move(change);
        onDue = std::move(due);
        run();
    }
    void stop() override { halt(); }
    std::optional<LiveActivity> currentActivity() const override { return current; }
    void refresh(bool announce) override { refreshes.push_back(announce); }
    // The activity due soon changes: stored and, while started, reported.
    void setCurrent(const std::optional<LiveActivity>& activity) {
        current = activity;
        if (running && onChange) {
            onChange(current);
        }
    }
    std::function<void(const std::optional<LiveActivity>&)> onChange;
    // Nothing in this class calls it; the test does so itself.
    std::function<void(const LiveActivity&)> onDue;
    std::optional<LiveActivity> current;
    // The announce argument of each refresh call, in order.
    std::vector<bool> refreshes;
};

class FakeActivityCompanion final : public ActivityCompanion, public FakeMonitorRun {
public:
    void start() override { run(); }
    void stop() override { halt(); }
    void applySettings() override { ++settingsPasses; }
    int settingsPasses = 0;
};

}  // namespace orbly
