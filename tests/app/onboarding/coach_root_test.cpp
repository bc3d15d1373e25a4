// The tour in the whole app: the root fills the notch's coach slot, starts it at launch and
// the shelf's items reach it through the feature bus.
#include "app/compose/orbly_root.h"
#include "app/onboarding/coach_controller.h"
#include "app/shell/app_delegate.h"
#include "app/shell/feature_bus.h"
#include "app/shell/notch_controller.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/settings_store.h"
#include "platform/platform.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/temp_dir.h"

#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace orbly::onboarding {
namespace {

TEST(CoachMarksInTheApp, TheLaunchStartsTheTourAndAParkedFileMovesItOn) {
    testing::TempDir home;
    // The shelf keeps its file under the data home: a folder of the test's own.
    testing::ScopedVariable data("XDG_DATA_HOME", (home / "data").string());
    testing::ScopedVariable config("XDG_CONFIG_HOME", (home / "config").string());
    std::filesystem::create_directories(home / "data");
    const std::string file = (home / "note.txt").string();
    std::ofstream(file) << "hello";

    auto platform = platform::Platform::createFake();
    OrblyApp::prepare(platform->settings(), {}, std::nullopt);
    platform->settings().setValue(QStringLiteral("orbly.onboardingShown"), true);
    platform->settings().setValue(coachStepDefaultsKey, qint64(0));
    ManualClock clock{10};
    OrblyRoot::Options options;
    options.clock = &clock;
    OrblyRoot root(*platform, std::move(options));
    root.delegate().applicationDidFinishLaunching();
    NotchController* notch = root.delegate().notch();
    ASSERT_NE(notch, nullptr);
    auto* coach = dynamic_cast<CoachController*>(notch->services().coach.get());
    ASSERT_NE(coach, nullptr);
    EXPECT_TRUE(coach->hasStarted());
    EXPECT_EQ(coach->state().step, CoachStep::hover);
    // The first evaluation runs on the app's own timer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return coach->isRunning(); }, 20000)) << "coach->isRunning()";

    ASSERT_NE(notch->services().shelf, nullptr);
    notch->services().shelf->add({QString::fromStdString(file)});
    EXPECT_EQ(root.delegate().bus().shelfItemCount(), 1);
    EXPECT_EQ(coach->state().step, CoachStep::gestures);
    EXPECT_EQ(platform->settings().integerValue(coachStepDefaultsKey), 2);

    // The notch's gestures reach it through the slot.
    notch->services().coach->send(CoachEvent::gestureUsed);
    EXPECT_EQ(platform->settings().integerValue(coachStepDefaultsKey), 3);
    root.delegate().applicationWillTerminate();
}

}  // namespace
}  // namespace orbly::onboarding
