// The palette in the whole app: the notch actions' palette and runner, Quick Palette, and
// the settings window's section.
#include "app/compose/orbly_root.h"
#include "app/settings/settings_window_presenter.h"
#include "app/shell/app_delegate.h"
#include "app/shell/notch_actions.h"
#include "app/shell/notch_controller.h"
#include "app/shell/notch_services.h"
#include "app/shell/notch_view_model.h"
#include "kit/foundation/clock.h"
#include "platform/platform.h"
#include "platform/screens/screen_service.h"
#include "tests/app/shell/shell_fixture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

TEST(PaletteInApp, QuickPaletteTogglesThePaletteTheNotchActionsHold) {
    auto platform = platform::Platform::createFake();
    OrblyApp::prepare(platform->settings(), {}, std::nullopt);
    auto& screens = static_cast<platform::FakeScreenService&>(platform->screens());
    screens.setScreens({screen(QStringLiteral("one"), 0)}, {0, 1080});
    ManualClock clock(10);
    OrblyRoot::Options options;
    options.clock = &clock;
    OrblyRoot root(*platform, std::move(options));
    AppDelegate& delegate = root.delegate();
    delegate.applicationDidFinishLaunching();
    QCoreApplication::processEvents();
    NotchController& notch = *delegate.notch();
    const NotchActions::Collaborators& collaborators = notch.actions().collaborators();
    ASSERT_NE(collaborators.palette, nullptr);
    ASSERT_NE(collaborators.shortcuts, nullptr);

    notch.model().onQuickPaletteAction();
    EXPECT_TRUE(collaborators.palette->isVisible());
    notch.model().onQuickPaletteAction();
    EXPECT_FALSE(collaborators.palette->isVisible());
    // The link's command toggles the same palette.
    EXPECT_TRUE(notch.actions().perform(NotchCommand::openPalette()));
    EXPECT_TRUE(collaborators.palette->isVisible());
    collaborators.palette->hide();

    auto* presenter = qobject_cast<SettingsWindowPresenter*>(root.context().settingsWindow());
    ASSERT_NE(presenter, nullptr);
    presenter->show();
    EXPECT_NE(presenter->palette(), nullptr);
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace orbly::test
