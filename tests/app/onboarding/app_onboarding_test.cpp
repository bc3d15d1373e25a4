// The app's welcome window: its texts and rows, and the root's launch and tray roads.
#include "app/compose/orbly_root.h"
#include "app/onboarding/app_onboarding.h"
#include "app/onboarding/onboarding_install.h"
#include "app/onboarding/onboarding_content.h"
#include "app/shell/app_delegate.h"
#include "app/shell/app_info.h"
#include "app/shell/menu_bar_item.h"
#include "corvana/ui/onboarding/onboarding_presenter.h"
#include "kit/foundation/clock.h"
#include "platform/calendar/calendar_store.h"
#include "platform/calendar/task_store.h"
#include "platform/camera/fake_camera_access.h"
#include "platform/platform.h"
#include "platform/screens/screen_service.h"

#include <QAction>
#include <QGuiApplication>
#include <QIcon>
#include <QSet>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace orbly::onboarding {
namespace {

using corvana::CorvanaOnboardingPermissionState;
using platform::CameraAuthorization;

TEST(AppOnboardingContent, WithoutANotchTheTextsSpeakOfThePill) {
    const auto pill = appContent(false);
    EXPECT_EQ(pill.appName, QStringLiteral("Orbly"));
    EXPECT_EQ(pill.tagline,
              QStringLiteral("Hover over the pill at the top centre of your screen to open a handy little panel."));
    // Fatal on a wrong count, because the lines below index into the list.
    ASSERT_EQ(pill.highlights.size(), 4u);
    EXPECT_EQ(pill.highlights[0].text,
              QStringLiteral("Live activities in the pill: music, timers, your next meeting, mic and camera in use."));
    const auto notch = appContent(true);
    EXPECT_EQ(notch.tagline, QStringLiteral("Hover over the notch to open a handy little panel."));
    EXPECT_EQ(notch.highlights[0].text,
              QStringLiteral("Live activities beside the notch: music, timers, your next meeting, mic and camera in use."));
    // The symbols are gathered in list order, so this pins the order of the highlights as well as
    // their icons.
    QStringList symbols;
    for (const auto& highlight : pill.highlights) {
        symbols << highlight.systemImage;
    }
    EXPECT_EQ(symbols, (QStringList{"waveform", "tray.and.arrow.down", "calendar", "list.clipboard"}));
    // No AirDrop on this desktop.
    EXPECT_EQ(pill.highlights[1].text,
              QStringLiteral("Drop files into the jar to compress, convert or OCR them. Shake while dragging to summon it."));
    EXPECT_FALSE(pill.tip.has_value());
    EXPECT_EQ(pill.finalTitle, QStringLiteral("You're all set"));

    // The visible frame is 30 px shorter than the full one, as with a desktop bar. That strip
    // alone must not be taken for a notch, and neither must an empty list of screens.
    platform::ScreenInfo screen;
    screen.frame = {0, 0, 1920, 1080};
    screen.visibleFrame = {0, 0, 1920, 1050};
    EXPECT_FALSE(anyScreenHasNotch({screen, screen}));
    EXPECT_FALSE(anyScreenHasNotch({}));
}

// Runs probePermissions over made-up sources, one table entry per situation. Calendars and
// reminders share one reach value, since both come from the same data server, while the camera row
// depends on its authorization and on whether a camera exists.
TEST(AppOnboardingContent, RowsFollowTheStoresAndTheCameraWithoutButtons) {
    using S = CorvanaOnboardingPermissionState;
    using platform::EdsReach;
    const QString calendarsNotRunning = QStringLiteral("Calendars need Evolution Data Server, which isn't running.");
    const QString remindersNotRunning = QStringLiteral("Reminders need Evolution Data Server, which isn't running.");
    // The states and notes stand in row order: calendars, camera, reminders. Each list needs three
    // entries, because the loop indexes them by row. An empty string stands for no note.
    struct Case {
        const char* name;
        EdsReach eds;
        CameraAuthorization camera;
        bool hasCamera;
        std::vector<S> states;
        std::vector<QString> notes;
    };
    const Case table[] = {
        {"everything there", EdsReach::answering, CameraAuthorization::authorized, true,
         {S::granted, S::granted, S::granted}, {{}, {}, {}}},
        // No video node at all leaves access "on": that is no camera, not a grant.
        {"no camera", EdsReach::answering, CameraAuthorization::authorized, false,
         {S::granted, S::notYet, S::granted}, {{}, QStringLiteral("No camera found."), {}}},
        {"a camera this user may not open", EdsReach::answering, CameraAuthorization::denied, true,
         {S::granted, S::notYet, S::granted}, {{}, {}, {}}},
        {"EDS installed but not answering", EdsReach::notRunning, CameraAuthorization::authorized, true,
         {S::notYet, S::granted, S::notYet}, {calendarsNotRunning, {}, remindersNotRunning}},
        {"EDS not installed", EdsReach::notInstalled, CameraAuthorization::restricted, false,
         {S::notYet, S::notYet, S::notYet},
         {QStringLiteral("Calendars need Evolution Data Server, which isn't installed."), {},
          QStringLiteral("Reminders need Evolution Data Server, which isn't installed.")}},
        // Only activatable, not asked yet: not granted, and no reason claimed.
        {"EDS not answered yet", EdsReach::unknown, CameraAuthorization::notDetermined, true,
         {S::notYet, S::notYet, S::notYet}, {{}, {}, {}}},
    };
    for (const Case& c : table) {
        // Counts how often the probe asks for the camera authorization. One probe must ask exactly
        // once, although the row's state and note both depend on the camera.
        int cameraReads = 0;
        PermissionSources sources;
        sources.calendars = [&] { return c.eds; };
        sources.reminders = [&] { return c.eds; };
        sources.camera = [&] {
            ++cameraReads;
            return c.camera;
        };
        sources.hasCamera = [&] { return c.hasCamera; };
        const auto rows = probePermissions(sources);
        // Fatal, because the loop and the checks after it index rows, states and notes up to
        // three.
        ASSERT_EQ(rows.size(), 3u);
        QStringList ids;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ids << rows[i].id;
            EXPECT_EQ(rows[i].state, c.states[i]) << c.name << ": " << rows[i].id.toStdString();
            // A missing note is compared as an empty string, so this check does not tell an absent
            // note from an empty one.
            EXPECT_EQ(rows[i].note.value_or(QString()), c.notes[i]) << c.name << ": " << rows[i].id.toStdString();
            // Holds for the rows that are not granted too: they explain themselves by a note at
            // most and offer no button.
            EXPECT_FALSE(corvana::onboardingShowsAction(rows[i]));
        }
        EXPECT_EQ(ids, (QStringList{"calendars", "camera", "reminders"}));
        EXPECT_EQ(cameraReads, 1);
        EXPECT_EQ(rows[1].systemImage, QStringLiteral("camera"));
        EXPECT_EQ(rows[2].detail,
                  QStringLiteral("Adds quick reminders like “call Sam in 30m” and shows the ones due today."));
    }
    // Nothing to read from: nothing granted, no reason claimed.
    for (const auto& row : probePermissions({})) {
        // Default-made sources have no functions to call, and the probe must cope with that: the
        // rows still come, not granted and without a note.
        EXPECT_EQ(row.state, CorvanaOnboardingPermissionState::notYet);
        EXPECT_FALSE(row.note.has_value());
    }
}

// Gives each test its own fake platform, so settings written by one test do not reach the next.
// The tests hold their root in a local variable, which is destroyed before the platform and the
// clock it refers to.
class AppOnboardingRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform = platform::Platform::createFake();
        // The settings are prepared before any root is made, since the root is built over the same
        // platform.
        OrblyApp::prepare(platform->settings(), {}, std::nullopt);
    }
    // The root gets the address of the fixture's clock and a reference to the platform, so it must
    // not outlive the fixture. Views are switched on because these tests look at real windows.
    std::unique_ptr<OrblyRoot> makeRoot() {
        OrblyRoot::Options options;
        options.clock = &clock;
        options.views = true;
        return std::make_unique<OrblyRoot>(*platform, std::move(options));
    }
    // The loaded view is the first child of the window's content item; null means that nothing has
    // been loaded into it.
    static QQuickItem* viewOf(QQuickWindow* window) {
        const QList<QQuickItem*> items = window->contentItem()->childItems();
        return items.isEmpty() ? nullptr : items.first();
    }
    // Goes through the application's top-level windows and matches on title and visibility. A
    // hidden window counts as none, so null serves both for "not opened yet" and for "closed
    // again".
    static QQuickWindow* welcomeWindow() {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->isVisible() && window->title() == QStringLiteral("Welcome to Orbly")) {
                return qobject_cast<QQuickWindow*>(window);
            }
        }
        return nullptr;
    }

    std::unique_ptr<platform::Platform> platform;
    ManualClock clock{10};
};

// Every item of the tree with the name (Loader-made items are not QObject children).
QQuickItem* findItem(QQuickItem* item, const QString& name) {
    // Searches depth first and returns the first visible match. A hidden item with the name does
    // not end the search: its children and the items after it are still looked at.
    if (item->objectName() == name && item->isVisible()) {
        return item;
    }
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}

TEST_F(AppOnboardingRootTest, TheTraysEntryOpensTheWelcomeWindowAgain) {
    // The welcome window counts as already seen, so this shows that the tray entry opens it
    // regardless of the stored flag.
    platform->settings().setValue(QStringLiteral("orbly.onboardingShown"), true);
    // As the app's start sets it: no icon theme holds the icon in a test (or a build tree).
    const QIcon before = QGuiApplication::windowIcon();
    QGuiApplication::setWindowIcon(appIcon());
    auto root = makeRoot();
    MenuBarItem& menu = root->delegate().menuBarItem();
    EXPECT_TRUE(menu.helpAction()->isEnabled());
    ASSERT_TRUE(menu.welcomeAction()->isEnabled());
    // Building the root opens nothing by itself; the window below comes from the entry alone.
    EXPECT_EQ(welcomeWindow(), nullptr);
    menu.welcomeAction()->trigger();
    QQuickWindow* window = welcomeWindow();
    ASSERT_NE(window, nullptr);
    // The window was there right after the trigger, without waiting, unlike at the first launch,
    // where it comes later.
    EXPECT_EQ(window->size(), QSize(640, 480));
    // The view loaded: its three pages' shell and the rows of the fake stores.
    auto* view = viewOf(window);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->objectName(), QStringLiteral("onboardingView"));
    EXPECT_NE(view->property("model").value<QObject*>(), nullptr);
    EXPECT_EQ(view->property("content").toMap().value(QStringLiteral("appName")), QStringLiteral("Orbly"));
    // The first page's icon is drawn, not an empty band: many colours in its square.
    QQuickItem* icon = nullptr;
    // The page's items may appear some time after the window does, so the lookup is repeated for
    // up to 10 s until the icon exists and is visible.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (icon = findItem(window->contentItem(), QStringLiteral("appIcon"))) != nullptr; }, 10000)) << "(icon = findItem(window->contentItem(), QStringLiteral(\"appIcon\"))) != nullptr";
    ASSERT_EQ(icon->size(), QSizeF(96, 96));
    QImage picture;
    // A grab can give a null image while the window cannot be rendered yet, so it is repeated
    // until a picture comes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(picture = window->grabWindow()).isNull(); }, 10000)) << "!(picture = window->grabWindow()).isNull()";
    // The icon's square is in scene units while copy counts image pixels. The two agree at a
    // device pixel ratio of 1.
    const QRect square = icon->mapRectToScene(QRectF(0, 0, 96, 96)).toAlignedRect();
    const QImage drawn = picture.copy(square);
    QSet<QRgb> colours;
    // Collects the distinct colours of the 96 x 96 square. An icon that failed to draw leaves a
    // plain background with one colour or a few; a drawn one has well over 20.
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            colours.insert(drawn.pixel(x, y));
        }
    }
    EXPECT_GT(colours.size(), 20) << "the app icon's square is nearly one colour";
    menu.welcomeAction()->trigger();
    // The same pointer: a second trigger reuses the open window and does not stack another on top.
    EXPECT_EQ(welcomeWindow(), window);
    // The window icon belongs to the application object that the tests share, so it is put back
    // for those that follow.
    QGuiApplication::setWindowIcon(before);
}

TEST_F(AppOnboardingRootTest, LeftOutTheEntryIsHiddenAndTheHelpLinksStay) {
    std::vector<OrblyRoot::Install> areas = OrblyRoot::features();
    // Removes the onboarding area from the copied list by comparing function pointers; the other
    // areas are installed as usual.
    std::erase(areas, &onboarding::install);
    OrblyRoot::Options options;
    options.clock = &clock;
    OrblyRoot root(*platform, std::move(options), areas);
    EXPECT_FALSE(root.delegate().menuBarItem().welcomeAction()->isEnabled());
    EXPECT_FALSE(root.delegate().menuBarItem().welcomeAction()->isVisible());
    // The help entry does not come from the onboarding area, so it has to survive its removal.
    EXPECT_TRUE(root.delegate().menuBarItem().helpAction()->isEnabled());
}

TEST_F(AppOnboardingRootTest, TheFirstLaunchShowsItOnceAndTheFinishButtonClosesIt) {
    auto root = makeRoot();
    root->delegate().applicationDidFinishLaunching();
    // The launch call returns before the window is up, so the test first sees none and then waits
    // for it.
    EXPECT_EQ(welcomeWindow(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return welcomeWindow() != nullptr; }, 10000)) << "welcomeWindow() != nullptr";
    // The flag is already stored while the window is still open: showing it is enough, finishing
    // is not required.
    EXPECT_TRUE(platform->settings().boolValue(QStringLiteral("orbly.onboardingShown")));
    QQuickWindow* window = welcomeWindow();
    auto* view = viewOf(window);
    ASSERT_NE(view, nullptr);
    // Calls the view's QML function by name, without a click on a button.
    QMetaObject::invokeMethod(view, "finish");
    // Waited for, because the window need not be gone by the time the call returns. Hidden is
    // enough to count as closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return welcomeWindow() == nullptr; }, 10000)) << "welcomeWindow() == nullptr";
}

}  // namespace
}  // namespace orbly::onboarding
