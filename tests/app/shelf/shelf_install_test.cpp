#include "app/compose/orbly_root.h"
#include "app/shelf/screenshot_stager.h"
#include "app/shelf/shelf_action_runner.h"
#include "app/shelf/shelf_interaction.h"
#include "app/shelf/shelf_key_catcher.h"
#include "app/shelf/shelf_preview_panel.h"
#include "app/shelf/shelf_store.h"
#include "app/shell/app_delegate.h"
#include "app/shell/notch_controller.h"
#include "app/shell/notch_panel.h"
#include "kit/foundation/clock.h"
#include "platform/platform.h"
#include "platform/screens/screen_service.h"
#include "tests/app/shell/shell_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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

// The stager fills the notch's screenshots slot, sees the controller's tabs and is started
// with it.
TEST(ShelfInstall, TheScreenshotStagerStartsWithTheNotchAndFollowsItsTabs) {
    auto platform = platform::Platform::createFake();
    OrblyApp::prepare(platform->settings(), {}, std::nullopt);
    platform->settings().setValue(QStringLiteral("shelfStageScreenshots"), true);
    ManualClock clock(10, 1'800'000'000);
    OrblyRoot::Options options;
    options.clock = &clock;
    OrblyRoot root(*platform, std::move(options));
    root.delegate().applicationDidFinishLaunching();
    NotchController* notch = root.delegate().notch();
    ASSERT_NE(notch, nullptr);
    auto* stager = dynamic_cast<AppScreenshotStager*>(notch->services().screenshots.get());
    ASSERT_NE(stager, nullptr);
    EXPECT_TRUE(stager->isStarted());
    EXPECT_TRUE(stager->isActive());
    notch->model().setTabs(TabPreferences({NotchTab::home}, NotchTab::home));
    EXPECT_FALSE(stager->isActive());
}

// The app's panel open with the keyboard, a key catcher focused in it over the notch's
// store and runner, one file parked and selected: keys are typed into the panel window as
// the desktop delivers them, so the panel's keyboard sees each before the catcher.
class ShelfPanelKeys : public ::testing::Test {
protected:
    void SetUp() override {
        OrblyApp::prepare(platform->settings(), {}, std::nullopt);
        static_cast<platform::FakeScreenService&>(platform->screens())
            .setScreens({screen(QStringLiteral("one"), 0)}, {0, 1080});
        OrblyRoot::Options options;
        options.clock = &clock;
        root = std::make_unique<OrblyRoot>(*platform, std::move(options));
        root->delegate().applicationDidFinishLaunching();
        notch = root->delegate().notch();
        ASSERT_NE(notch, nullptr);
        store = dynamic_cast<AppShelfStore*>(notch->services().shelf.get());
        ASSERT_NE(store, nullptr);
        auto* runner = notch->findChild<ShelfActionRunner*>(QStringLiteral("shelfActions"));
        ASSERT_NE(runner, nullptr);

        ShelfInteraction::Environment environment;
        environment.store = store;
        environment.runner = runner;
        environment.clock = std::shared_ptr<const Clock>(&clock, [](const Clock*) {});
        environment.preview = &preview;
        environment.beep = [this] { ++beeps; };
        interaction = std::make_unique<ShelfInteraction>(std::move(environment));

        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("a.txt"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("a");
        file.close();
        // The store keeps the pebbles of earlier tests in its folder: this one is the new id.
        const QList<Uuid> before = store->ids();
        store->add({QUrl::fromLocalFile(path)}, std::nullopt);
        std::optional<Uuid> added;
        for (const Uuid& id : store->ids()) {
            if (!before.contains(id)) {
                added = id;
            }
        }
        ASSERT_TRUE(added);
        ShelfSelection selection;
        selection.click(*added, ShelfClickModifier::command, store->ids());
        store->setSelection(selection);

        notch->open(std::nullopt, true);
        panel = notch->panel();
        ASSERT_NE(panel, nullptr);
        panel->requestActivate();
        ASSERT_TRUE(QTest::qWaitFor([this] { return panel->isActive(); }, 5000));
        catcher = std::make_unique<ShelfKeyCatcher>();
        catcher->setParentItem(panel->contentItem());
        catcher->setInteraction(interaction.get());
        catcher->forceActiveFocus();
        ASSERT_EQ(panel->activeFocusItem(), catcher.get());
    }
    void TearDown() override {
        preview.orderOut();
        catcher.reset();
        interaction.reset();
    }

    std::unique_ptr<platform::Platform> platform = platform::Platform::createFake();
    ManualClock clock{10, 1'800'000'000};
    std::unique_ptr<OrblyRoot> root;
    NotchController* notch = nullptr;
    AppShelfStore* store = nullptr;
    NotchPanel* panel = nullptr;
    QTemporaryDir folder;
    ShelfPreviewPanel preview;
    std::unique_ptr<ShelfInteraction> interaction;
    std::unique_ptr<ShelfKeyCatcher> catcher;
    int beeps = 0;
};

TEST_F(ShelfPanelKeys, EscapeClearsTheSelectionBeforeThePanelCloses) {
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_TRUE(store->selection().isEmpty());
    EXPECT_TRUE(notch->isOpen());
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_FALSE(notch->isOpen());
}

// A press the shelf declined and the panel left alone reaches the catcher once more on its
// way to the items: it is not handled a second time.
TEST_F(ShelfPanelKeys, ADeclinedPressIsHandledOnce) {
    QTest::keyClick(panel, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(beeps, 1);
    // The catcher's own delivery still works outside the panel's keyboard.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(catcher.get(), &escape);
    EXPECT_TRUE(escape.isAccepted());
    EXPECT_TRUE(store->selection().isEmpty());
}

// Space shows the preview, which takes the keyboard while it pins the notch: the panel
// stays open, and gets the keyboard back when the preview goes.
TEST_F(ShelfPanelKeys, ThePreviewTakesTheKeyboardAndThePanelStays) {
    QTest::keyClick(panel, Qt::Key_Space);
    ASSERT_TRUE(preview.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !panel->isActive(); }, 5000));
    QWindow* taker = QGuiApplication::focusWindow();
    ASSERT_NE(taker, nullptr);
    EXPECT_TRUE(ShelfPreviewPanel::isPreviewWindow(*taker));
    EXPECT_TRUE(notch->isOpen());
    EXPECT_TRUE(notch->machine().pinned());

    // Escape in the preview closes it; the panel takes the keyboard again.
    QTest::keyClick(taker, Qt::Key_Escape);
    EXPECT_FALSE(preview.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([this] { return panel->isActive(); }, 5000));
    EXPECT_TRUE(notch->isOpen());
    EXPECT_FALSE(notch->machine().pinned());

    // Another window taking the keyboard still closes the panel.
    QWindow other;
    other.setGeometry(0, 300, 100, 100);
    other.show();
    other.requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.isActive(); }, 5000));
    EXPECT_FALSE(notch->isOpen());
}

}  // namespace
}  // namespace orbly::test
