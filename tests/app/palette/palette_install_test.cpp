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
#include "tests/app/palette/palette_fixture.h"
#include "tests/app/shell/shell_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

// Lists matching items depth first, a parent before its children, so an index into the result
// follows the item tree. isVisible() is also false below a hidden parent, so items in a collapsed
// part are left out.
std::vector<QQuickItem*> findAll(QQuickItem* under, const QString& name) {
    std::vector<QQuickItem*> found;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->objectName() == name && item->isVisible()) {
            found.push_back(item);
        }
        for (QQuickItem* child : item->childItems()) {
            walk(child);
        }
    };
    walk(under);
    return found;
}

// Uses nine scripts against eight places, so exactly one switch has to be refused until another is
// released.
TEST(PaletteInApp, TheSettingsSectionListsTheScriptsAndPinsAtMostEight) {
    QTemporaryDir data;
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    // The data folder is redirected and filled before the root is built, so the app starts with
    // the scripts already there.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const QString folder = data.path() + QStringLiteral("/Orbly/Shortcuts");
    QDir().mkpath(folder);
    for (int i = 1; i <= 9; ++i) {
        orbly::testing::writeScript(folder, QStringLiteral("script %1").arg(i), "true");
    }
    auto platform = platform::Platform::createFake();
    OrblyApp::prepare(platform->settings(), {}, std::nullopt);
    ManualClock clock(10);
    OrblyRoot::Options options;
    options.clock = &clock;
    // This test walks real items in the settings window, so it asks for views.
    options.views = true;
    OrblyRoot root(*platform, std::move(options));
    root.delegate().applicationDidFinishLaunching();
    auto* presenter = qobject_cast<SettingsWindowPresenter*>(root.context().settingsWindow());
    // The cast gives null for another type, and the next line dereferences the result.
    ASSERT_NE(presenter, nullptr);
    presenter->show();
    QObject* section = presenter->palette();
    ASSERT_NE(section, nullptr);
    QQuickItem* content = presenter->window()->contentItem();
    // The wait ensures the General content has loaded. Only then does finding no pin switch show
    // that the section is collapsed, not that the window is still empty.
    ASSERT_TRUE(orbly::testing::waitFor([&] { return !findAll(content, "generalSettings").empty(); }, 3000));
    EXPECT_TRUE(findAll(content, "pinSwitch").empty());

    section->setProperty("expanded", true);
    // Expanding starts a listing that ends later, so the switches are waited for, one per script.
    ASSERT_TRUE(orbly::testing::waitFor([&] { return findAll(content, "pinSwitch").size() == 9; }));
    // Written straight to the store, past the section, so the switches have to follow a change
    // they did not make themselves.
    platform->settings().setValue(QStringLiteral("orbly.shortcutFavorites"),
                                  QStringLiteral("script 1\nscript 2\nscript 3\nscript 4\nscript 5\nscript 6\n"
                                                 "script 7\nscript 8"));
    QCoreApplication::processEvents();
    std::vector<QQuickItem*> switches = findAll(content, "pinSwitch");
    ASSERT_EQ(switches.size(), 9u);
    EXPECT_EQ(switches[8]->property("text").toString(), "script 9");
    // All eight places are taken, so the unpinned ninth is disabled. A pinned one stays enabled,
    // or nothing could be released again.
    EXPECT_FALSE(switches[8]->isEnabled());
    EXPECT_TRUE(switches[0]->property("checked").toBool());
    EXPECT_TRUE(switches[0]->isEnabled());
    // Unpinning one from its switch frees the ninth.
    QMetaObject::invokeMethod(switches[0], "flipped", Q_ARG(bool, false));
    QCoreApplication::processEvents();
    // The signal was emitted on the switch without a click, with false as the wanted state.
    // Removing one of eight names leaves seven, which enables the ninth switch and changes the
    // summary to match.
    EXPECT_FALSE(switches[0]->property("checked").toBool());
    EXPECT_TRUE(switches[8]->isEnabled());
    EXPECT_EQ(findAll(content, "pinnedSummary").at(0)->property("text").toString(), "7 of 8");
    qputenv("XDG_DATA_HOME", savedData);
}

// Two routes, the view model's action and the command, must reach the one palette held among the
// collaborators, so visibility is read from that object each time.
TEST(PaletteInApp, QuickPaletteTogglesThePaletteTheNotchActionsHold) {
    auto platform = platform::Platform::createFake();
    OrblyApp::prepare(platform->settings(), {}, std::nullopt);
    // The platform was made by createFake(), so the service behind the interface is the fake one
    // and the static cast holds.
    auto& screens = static_cast<platform::FakeScreenService&>(platform->screens());
    screens.setScreens({screen(QStringLiteral("one"), 0)}, {0, 1080});
    ManualClock clock(10);
    OrblyRoot::Options options;
    options.clock = &clock;
    OrblyRoot root(*platform, std::move(options));
    AppDelegate& delegate = root.delegate();
    // Launching comes before delegate.notch() is dereferenced, with the screen already in place.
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
    // Two toggles left the palette hidden, so this third one shows it.
    EXPECT_TRUE(collaborators.palette->isVisible());
    collaborators.palette->hide();

    auto* presenter = qobject_cast<SettingsWindowPresenter*>(root.context().settingsWindow());
    ASSERT_NE(presenter, nullptr);
    presenter->show();
    // The views option was not set here, yet the presenter must still offer a palette section once
    // shown.
    EXPECT_NE(presenter->palette(), nullptr);
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace orbly::test
