// A program of its own: it makes a QGuiApplication on the xcb platform, scaled, to check
// that pointer positions land where Qt puts windows.
#include "platform/input/x11_pointer_monitor.h"

#include "tests/platform/input/private_x_server.h"
#include "tests/platform/input/x11_wait.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace orbly::platform {
namespace {

using orbly::testing::PrivateXServer;
using orbly::testing::waitForValue;

TEST(X11PointerMonitorUnderQt, PositionsFollowQtsScaledDisplays) {
    const PrivateXServer* server = PrivateXServer::shared();
    if (!server) {
        GTEST_SKIP() << "Xvfb cannot start here";
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", server->display());
    qputenv("QT_SCALE_FACTOR", "2");
    int argc = 1;
    char name[] = "platform_input_qt_tests";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 960, 540));

    X11PointerMonitor monitor;
    ASSERT_TRUE(monitor.start().has_value());
    ASSERT_EQ(monitor.coordinates().displays().size(), 1u);
    EXPECT_EQ(monitor.coordinates().displays()[0], (DisplayArea{QRect(0, 0, 960, 540), 2, true}));

    QSignalSpy spy(&monitor, &PointerMonitor::pointerEvent);
    ASSERT_TRUE(server->xdotool({"mousemove", "1000", "100"}));
    // Device-independent pixels: 1000 / 2 across, 540 − 100 / 2 up.
    EXPECT_TRUE(waitForValue<PointerEvent>(spy, [](const PointerEvent& e) { return e.location == Point{500, 490}; }));
    EXPECT_EQ(monitor.mouseLocation(), (Point{500, 490}));
}

}  // namespace
}  // namespace orbly::platform
