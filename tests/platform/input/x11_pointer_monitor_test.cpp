/*
 * Drives a real X server through xdotool and checks what the pointer monitor reports as signals
 * and as current state. The fixture puts the pointer at a known spot, starts the monitor and then
 * attaches one spy for pointer events and one for scroll events. Each test injects input, waits
 * until the spies or the monitor show its effect, and only then compares values. Expected
 * positions have their origin at the bottom left of the primary display, so on the 1080-pixel
 * screen y becomes 1080 - y.
 */
#include "platform/input/x11_pointer_monitor.h"

#include "tests/platform/input/private_x_server.h"
#include "tests/platform/input/x11_wait.h"
#include "tests/platform/input/x_test_client.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orbly::platform {
namespace {

using orbly::testing::PrivateXServer;
using orbly::testing::waitForCount;
using orbly::testing::waitForValue;
using orbly::testing::waitUntil;
using orbly::testing::XTestClient;

class X11PointerMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The server is shared and not owned by the fixture, so a test must put back what it
        // changes there, such as an added monitor.
        server_ = PrivateXServer::shared();
        if (!server_) {
            GTEST_SKIP() << "Xvfb cannot start here";
        }
        // Comes before start(), so the monitor picks up this position as its first one, wherever
        // an earlier test left the pointer.
        ASSERT_TRUE(server_->xdotool({"mousemove", "960", "540"}));
        monitor_ = std::make_unique<X11PointerMonitor>(server_->display());
        const auto started = monitor_->start();
        ASSERT_TRUE(started.has_value()) << started.error().description().toStdString();
        // The spies are attached after start(), so they hold nothing that was emitted while it
        // ran.
        pointer_ = std::make_unique<QSignalSpy>(monitor_.get(), &PointerMonitor::pointerEvent);
        scroll_ = std::make_unique<QSignalSpy>(monitor_.get(), &PointerMonitor::scrollEvent);
    }

    // Unpacks the recorded signals in the order of emission. The result is a copy, so a test may
    // filter it while the spy goes on recording.
    std::vector<PointerEvent> pointerEvents() const {
        std::vector<PointerEvent> events;
        for (const QList<QVariant>& arguments : *pointer_) {
            events.push_back(arguments.at(0).value<PointerEvent>());
        }
        return events;
    }
    std::vector<ScrollEvent> scrollEvents() const {
        std::vector<ScrollEvent> events;
        for (const QList<QVariant>& arguments : *scroll_) {
            events.push_back(arguments.at(0).value<ScrollEvent>());
        }
        return events;
    }

    const PrivateXServer* server_ = nullptr;
    std::unique_ptr<X11PointerMonitor> monitor_;
    // Declared after the monitor, so both spies are destroyed before the object they listen to.
    std::unique_ptr<QSignalSpy> pointer_;
    std::unique_ptr<QSignalSpy> scroll_;
};

TEST_F(X11PointerMonitorTest, StartsWhereThePointerIs) {
    EXPECT_EQ(monitor_->mouseLocation(), (Point{960, 540}));
    EXPECT_EQ(monitor_->pressedMouseButtons(), 0u);
    EXPECT_TRUE(monitor_->scrollsThroughXInput());
    ASSERT_EQ(monitor_->coordinates().displays().size(), 1u);
    EXPECT_EQ(monitor_->coordinates().displays()[0].geometry, QRect(0, 0, 1920, 1080));
}

TEST_F(X11PointerMonitorTest, MovesArriveInGlobalPointsWithTheOriginBottomLeft) {
    ASSERT_TRUE(server_->xdotool({"mousemove", "100", "200"}));
    // Waits for the position and not for the first event, since other moves may come before it.
    // Here y is 1080 - 200 = 880.
    const auto event = waitForValue<PointerEvent>(*pointer_, [](const PointerEvent& e) { return e.location == Point{100, 880}; });
    ASSERT_TRUE(event);
    EXPECT_EQ(event->type, PointerEventType::mouseMoved);
    EXPECT_EQ(monitor_->mouseLocation(), (Point{100, 880}));

    // The bottom pixel row is 1079, which gives y = 1 and not 0.
    ASSERT_TRUE(server_->xdotool({"mousemove", "0", "1079"}));
    EXPECT_TRUE(waitForValue<PointerEvent>(*pointer_, [](const PointerEvent& e) { return e.location == Point{0, 1}; }));
}

TEST_F(X11PointerMonitorTest, AClickAndADragOfTheLeftButton) {
    ASSERT_TRUE(server_->xdotool({"mousemove", "300", "400", "mousedown", "1"}));
    // The drag starts only once the monitor has seen the press, so the next move has to count as a
    // drag.
    ASSERT_TRUE(waitUntil([&] { return monitor_->pressedMouseButtons() == kLeftMouseButton; }));
    ASSERT_TRUE(server_->xdotool({"mousemove", "320", "410", "mouseup", "1"}));
    ASSERT_TRUE(waitUntil([&] {
        return !pointer_->isEmpty() && pointerEvents().back().type == PointerEventType::leftMouseUp;
    }));
    std::vector<PointerEvent> events = pointerEvents();
    // Moves may merge, the order may not.
    events.erase(std::remove_if(events.begin(), events.end(),
                                [](const PointerEvent& e) { return e.type == PointerEventType::mouseMoved; }),
                 events.end());
    // With at least three events left, the last but one cannot be the press itself.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), (PointerEvent{PointerEventType::leftMouseDown, {300, 680}}));
    // The last drag has already reached the place of the release: 1080 - 410 = 670.
    EXPECT_EQ(events[events.size() - 2], (PointerEvent{PointerEventType::leftMouseDragged, {320, 670}}));
    EXPECT_EQ(events.back(), (PointerEvent{PointerEventType::leftMouseUp, {320, 670}}));
    EXPECT_EQ(monitor_->pressedMouseButtons(), 0u);
}

TEST_F(X11PointerMonitorTest, OtherButtonsShowOnlyInThePressedSet) {
    ASSERT_TRUE(server_->xdotool({"mousedown", "3", "mousedown", "2"}));
    ASSERT_TRUE(waitUntil([&] { return monitor_->pressedMouseButtons() == (kRightMouseButton | kMiddleMouseButton); }));
    // The move is sent after both releases, so its arrival marks the point where the pressed set
    // should be empty again.
    ASSERT_TRUE(server_->xdotool({"mouseup", "3", "mouseup", "2", "mousemove", "10", "10"}));
    ASSERT_TRUE(waitForValue<PointerEvent>(*pointer_, [](const PointerEvent& e) { return e.location == Point{10, 1070}; }));
    EXPECT_EQ(monitor_->pressedMouseButtons(), 0u);
    for (const PointerEvent& event : pointerEvents()) {
        EXPECT_EQ(event.type, PointerEventType::mouseMoved);
    }
}

TEST_F(X11PointerMonitorTest, WheelClicksScrollOneLineEachWithoutPhases) {
    ASSERT_TRUE(server_->xdotool({"mousemove", "50", "80"}));
    ASSERT_TRUE(server_->xdotool({"click", "--repeat", "4", "5"}));
    ASSERT_TRUE(server_->xdotool({"click", "4", "click", "6", "click", "7"}));
    // Button 7 is clicked last and is the only one that gives a horizontal delta of -1, so seeing
    // it means the earlier clicks are in.
    ASSERT_TRUE(waitUntil([&] { return !scroll_->isEmpty() && scrollEvents().back().scrollingDeltaX == -1; }));
    const std::vector<ScrollEvent> events = scrollEvents();
    // Each click once: the core wheel buttons of the recorded stream are not counted again.
    ASSERT_EQ(events.size(), 7u);
    // Button 5 gives -1 vertically. The checks after the loop pin the other directions: button 4
    // is +1 vertically, 6 is +1 and 7 is -1 horizontally.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(events[i], (ScrollEvent{ScrollPhase::none, 0, -1, false, false, {50, 1000}}));
    }
    EXPECT_EQ(events[4].scrollingDeltaY, 1);
    EXPECT_EQ(events[5].scrollingDeltaX, 1);
    EXPECT_EQ(events[6].scrollingDeltaX, -1);
    EXPECT_TRUE(pointerEvents().empty() || pointerEvents().back().type == PointerEventType::mouseMoved);
}

TEST_F(X11PointerMonitorTest, FollowsTheServersMonitorsAndTheirPrimary) {
    XTestClient client(server_->display());
    // The right half of the screen becomes a primary monitor, so the origin of global points moves
    // to x = 960.
    client.setMonitor("orbly-right", 960, 0, 960, 1080, true);
    // The result is kept and asserted only after deleteMonitor(), so a timeout here does not leave
    // the extra monitor on the shared server.
    const bool followed = waitUntil([&] {
        const auto& displays = monitor_->coordinates().displays();
        return std::any_of(displays.begin(), displays.end(), [](const DisplayArea& d) { return d.primary && d.geometry.x() == 960; });
    });
    ASSERT_TRUE(server_->xdotool({"mousemove", "1000", "100"}));
    const auto event = waitForValue<PointerEvent>(*pointer_, [](const PointerEvent& e) { return e.type == PointerEventType::mouseMoved; });
    client.deleteMonitor("orbly-right");
    ASSERT_TRUE(followed);
    ASSERT_TRUE(event);
    // Relative to the new primary, x is 1000 - 960 = 40 and y is 1080 - 100 = 980.
    EXPECT_EQ(event->location, (Point{40, 980}));
    EXPECT_TRUE(waitUntil([&] { return monitor_->coordinates().displays().size() == 1; }));
}

TEST_F(X11PointerMonitorTest, StopsAndStartsAgain) {
    monitor_->stop();
    EXPECT_FALSE(monitor_->isRunning());
    // The pointer moves while nothing listens, so the location checked below can only come from
    // start() reading it afresh.
    ASSERT_TRUE(server_->xdotool({"mousemove", "700", "100"}));
    ASSERT_TRUE(monitor_->start().has_value());
    // Starting a running monitor succeeds too.
    ASSERT_TRUE(monitor_->start().has_value());
    EXPECT_EQ(monitor_->mouseLocation(), (Point{700, 980}));
    ASSERT_TRUE(server_->xdotool({"mousemove", "710", "100"}));
    // The spy from SetUp still receives events, since stop() and start() act on the same monitor
    // object.
    EXPECT_TRUE(waitForValue<PointerEvent>(*pointer_, [](const PointerEvent& e) { return e.location == Point{710, 980}; }));

    // No server is expected at this display, so start() must return an error that names the cause.
    X11PointerMonitor elsewhere(":4711");
    const auto started = elsewhere.start();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().kind, InputError::Kind::noDisplay);
}

}  // namespace
}  // namespace orbly::platform
