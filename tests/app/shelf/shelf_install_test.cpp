#include "app/compose/orbly_root.h"
#include "app/shelf/shelf_action_runner.h"
#include "app/shell/app_delegate.h"
#include "app/shell/notch_controller.h"
#include "kit/foundation/clock.h"
#include "platform/platform.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

// The app's runner: made with the controller over the notch's store, its pins keeping the
// hover machine pinned.
TEST(ShelfInstall, TheRunnerPinsTheNotchOfItsOwnApp) {
    auto platform = platform::Platform::createFake();
    OrblyApp::prepare(platform->settings(), {}, std::nullopt);
    ManualClock clock(10, 1'800'000'000);
    OrblyRoot::Options options;
    options.clock = &clock;
    OrblyRoot root(*platform, std::move(options));
    AppDelegate& delegate = root.delegate();
    delegate.applicationDidFinishLaunching();
    NotchController* notch = delegate.notch();
    ASSERT_NE(notch, nullptr);
    QPointer<ShelfActionRunner> runner = notch->findChild<ShelfActionRunner*>(QStringLiteral("shelfActions"));
    ASSERT_FALSE(runner.isNull());
    EXPECT_FALSE(notch->machine().pinned());
    runner->setPin(QStringLiteral("menu"), true);
    EXPECT_TRUE(notch->machine().pinned());
    runner->setPin(QStringLiteral("menu"), false);
    EXPECT_FALSE(notch->machine().pinned());
}

}  // namespace
}  // namespace orbly::test
