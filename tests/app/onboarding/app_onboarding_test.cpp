// The app's welcome window: its texts and rows, and the root's launch and tray roads.
#include "app/compose/orbly_root.h"
#include "app/onboarding/app_onboarding.h"
#include "app/onboarding/onboarding_install.h"
#include "app/onboarding/onboarding_content.h"
#include "app/shell/app_delegate.h"
#include "app/shell/menu_bar_item.h"
#include "corvana/ui/onboarding/onboarding_presenter.h"
#include "kit/foundation/clock.h"
#include "platform/calendar/calendar_store.h"
#include "platform/calendar/task_store.h"
#include "platform/camera/fake_camera_access.h"
#include "platform/platform.h"
#include "platform/screens/screen_service.h"

#include <QAction>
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
    ASSERT_EQ(pill.highlights.size(), 4u);
    EXPECT_EQ(pill.highlights[0].text,
              QStringLiteral("Live activities in the pill: music, timers, your next meeting, mic and camera in use."));
    const auto notch = appContent(true);
    EXPECT_EQ(notch.tagline, QStringLiteral("Hover over the notch to open a handy little panel."));
    EXPECT_EQ(notch.highlights[0].text,
              QStringLiteral("Live activities beside the notch: music, timers, your next meeting, mic and camera in use."));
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

    platform::ScreenInfo screen;
    screen.frame = {0, 0, 1920, 1080};
    screen.visibleFrame = {0, 0, 1920, 1050};
    EXPECT_FALSE(anyScreenHasNotch({screen, screen}));
    EXPECT_FALSE(anyScreenHasNotch({}));
}

TEST(AppOnboardingContent, RowsFollowTheStoresAndTheCameraWithoutButtons) {
    struct Case {
        bool calendars;
        CameraAuthorization camera;
        bool reminders;
        std::vector<CorvanaOnboardingPermissionState> states;
    };
    using S = CorvanaOnboardingPermissionState;
    const Case table[] = {
        {true, CameraAuthorization::authorized, true, {S::granted, S::granted, S::granted}},
        {false, CameraAuthorization::denied, true, {S::notYet, S::notYet, S::granted}},
        {true, CameraAuthorization::notDetermined, false, {S::granted, S::notYet, S::notYet}},
        {false, CameraAuthorization::restricted, false, {S::notYet, S::notYet, S::notYet}},
    };
    for (const Case& c : table) {
        int cameraReads = 0;
        PermissionSources sources{[&] { return c.calendars; }, [&] { return c.reminders; },
                                  [&] {
                                      ++cameraReads;
                                      return c.camera;
                                  }};
        const auto rows = probePermissions(sources);
        ASSERT_EQ(rows.size(), 3u);
        QStringList ids;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ids << rows[i].id;
            EXPECT_EQ(rows[i].state, c.states[i]) << rows[i].id.toStdString();
            EXPECT_FALSE(corvana::onboardingShowsAction(rows[i]));
        }
        EXPECT_EQ(ids, (QStringList{"calendars", "camera", "reminders"}));
        EXPECT_EQ(cameraReads, 1);
        EXPECT_EQ(rows[1].systemImage, QStringLiteral("camera"));
        EXPECT_EQ(rows[2].detail,
                  QStringLiteral("Adds quick reminders like “call Sam in 30m” and shows the ones due today."));
    }
    // Nothing to read from: nothing granted.
    for (const auto& row : probePermissions({})) {
        EXPECT_EQ(row.state, CorvanaOnboardingPermissionState::notYet);
    }
}

class AppOnboardingRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform = platform::Platform::createFake();
        OrblyApp::prepare(platform->settings(), {}, std::nullopt);
    }
    std::unique_ptr<OrblyRoot> makeRoot() {
        OrblyRoot::Options options;
        options.clock = &clock;
        options.views = true;
        return std::make_unique<OrblyRoot>(*platform, std::move(options));
    }
    static QQuickItem* viewOf(QQuickWindow* window) {
        const QList<QQuickItem*> items = window->contentItem()->childItems();
        return items.isEmpty() ? nullptr : items.first();
    }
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

TEST_F(AppOnboardingRootTest, TheTraysEntryOpensTheWelcomeWindowAgain) {
    platform->settings().setValue(QStringLiteral("orbly.onboardingShown"), true);
    auto root = makeRoot();
    MenuBarItem& menu = root->delegate().menuBarItem();
    EXPECT_TRUE(menu.helpAction()->isEnabled());
    ASSERT_TRUE(menu.welcomeAction()->isEnabled());
    EXPECT_EQ(welcomeWindow(), nullptr);
    menu.welcomeAction()->trigger();
    QQuickWindow* window = welcomeWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(640, 480));
    // The view loaded: its three pages' shell and the rows of the fake stores.
    auto* view = viewOf(window);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->objectName(), QStringLiteral("onboardingView"));
    EXPECT_NE(view->property("model").value<QObject*>(), nullptr);
    EXPECT_EQ(view->property("content").toMap().value(QStringLiteral("appName")), QStringLiteral("Orbly"));
    menu.welcomeAction()->trigger();
    EXPECT_EQ(welcomeWindow(), window);
}

TEST_F(AppOnboardingRootTest, LeftOutTheEntryIsHiddenAndTheHelpLinksStay) {
    std::vector<OrblyRoot::Install> areas = OrblyRoot::features();
    std::erase(areas, &onboarding::install);
    OrblyRoot::Options options;
    options.clock = &clock;
    OrblyRoot root(*platform, std::move(options), areas);
    EXPECT_FALSE(root.delegate().menuBarItem().welcomeAction()->isEnabled());
    EXPECT_FALSE(root.delegate().menuBarItem().welcomeAction()->isVisible());
    EXPECT_TRUE(root.delegate().menuBarItem().helpAction()->isEnabled());
}

TEST_F(AppOnboardingRootTest, TheFirstLaunchShowsItOnceAndTheFinishButtonClosesIt) {
    auto root = makeRoot();
    root->delegate().applicationDidFinishLaunching();
    EXPECT_EQ(welcomeWindow(), nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(welcomeWindow() != nullptr, 10000);
    EXPECT_TRUE(platform->settings().boolValue(QStringLiteral("orbly.onboardingShown")));
    QQuickWindow* window = welcomeWindow();
    auto* view = viewOf(window);
    ASSERT_NE(view, nullptr);
    QMetaObject::invokeMethod(view, "finish");
    QTRY_VERIFY_WITH_TIMEOUT(welcomeWindow() == nullptr, 10000);
}

}  // namespace
}  // namespace orbly::onboarding
