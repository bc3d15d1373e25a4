#include "app/activities/keyboard_caps_lock_monitor.h"
#include "platform/input/x11_caps_lock_watcher.h"
#include "tests/platform/input/private_x_server.h"
#include "tests/platform/input/x11_wait.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <vector>

namespace orbly::testing {
namespace {

// The monitor's rules over the fake watcher.
TEST(KeyboardCapsLockMonitor, StartPrimesTheStateAndEachChangeReportsOnce) {
    auto owned = std::make_unique<platform::FakeCapsLockWatcher>();
    platform::FakeCapsLockWatcher& watcher = *owned;
    watcher.on = true;
    KeyboardCapsLockMonitor monitor(std::move(owned));
    std::vector<bool> reports;
    monitor.onChange = [&](bool on) { reports.push_back(on); };

    monitor.start();
    monitor.start();
    EXPECT_TRUE(monitor.state());
    EXPECT_TRUE(reports.empty());
    // A reading that still shows Caps Lock on (Shift pressed) reports nothing.
    monitor.handle(true);
    EXPECT_TRUE(reports.empty());
    watcher.set(false);
    watcher.set(true);
    EXPECT_EQ(reports, (std::vector<bool>{false, true}));

    // Nothing while stopped; the next start re-reads the state without a report.
    monitor.stop();
    watcher.set(false);
    EXPECT_EQ(reports.size(), 2u);
    monitor.start();
    EXPECT_FALSE(monitor.state());
    EXPECT_EQ(reports.size(), 2u);
}

TEST(KeyboardCapsLockMonitor, AWatcherThatCannotStartReportsNothing) {
    auto owned = std::make_unique<platform::FakeCapsLockWatcher>();
    owned->failure = platform::InputError{platform::InputError::Kind::noDisplay, QStringLiteral(":99"), 0};
    platform::FakeCapsLockWatcher& watcher = *owned;
    KeyboardCapsLockMonitor monitor(std::move(owned));
    int reports = 0;
    monitor.onChange = [&](bool) { ++reports; };
    monitor.start();
    watcher.set(true);
    EXPECT_EQ(reports, 0);
    monitor.stop();
}

// The real backend on an X server of the test's own, keys sent by xdotool.
class X11CapsLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = PrivateXServer::start({});
        if (!server) {
            GTEST_SKIP() << "Xvfb cannot start here";
        }
    }
    std::unique_ptr<KeyboardCapsLockMonitor> makeMonitor() {
        auto monitor = std::make_unique<KeyboardCapsLockMonitor>(
            std::make_unique<platform::X11CapsLockWatcher>(server->display()));
        monitor->onChange = [this](bool on) { reports.push_back(on); };
        return monitor;
    }
    // Waits until a probe watcher started now reads the state, so every event sent
    // before has been through the server.
    bool serverShows(bool on) {
        return waitUntil([&] {
            platform::X11CapsLockWatcher probe(server->display());
            return probe.start().has_value() && probe.isOn() == on;
        });
    }

    std::unique_ptr<PrivateXServer> server;
    std::vector<bool> reports;
};

TEST_F(X11CapsLockTest, CapsLockReportsEachChangeAndShiftNothing) {
    auto monitor = makeMonitor();
    monitor->start();
    ASSERT_TRUE(server->xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")}));
    ASSERT_TRUE(waitUntil([&] { return reports.size() == 1; }));
    EXPECT_EQ(reports, (std::vector<bool>{true}));
    ASSERT_TRUE(server->xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")}));
    ASSERT_TRUE(waitUntil([&] { return reports.size() == 2; }));
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));

    ASSERT_TRUE(server->xdotool({QStringLiteral("key"), QStringLiteral("Shift_L")}));
    // A Caps Lock press after the Shift marks the point where Shift's events were handled.
    ASSERT_TRUE(server->xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")}));
    ASSERT_TRUE(waitUntil([&] { return reports.size() == 3; }));
    EXPECT_EQ(reports, (std::vector<bool>{true, false, true}));
    monitor->stop();
}

TEST_F(X11CapsLockTest, StartedWithCapsLockOnReportsNothingUntilItChanges) {
    ASSERT_TRUE(server->xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")}));
    ASSERT_TRUE(serverShows(true));
    auto monitor = makeMonitor();
    monitor->start();
    EXPECT_TRUE(monitor->state());
    ASSERT_TRUE(server->xdotool({QStringLiteral("key"), QStringLiteral("Shift_L")}));
    ASSERT_TRUE(server->xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")}));
    ASSERT_TRUE(waitUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports, (std::vector<bool>{false}));
}

}  // namespace
}  // namespace orbly::testing
