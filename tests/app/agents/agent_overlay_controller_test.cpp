/*
 * Drives the overlay controller from the outside: clients connect to its socket as agent hooks
 * would, the service turns their events into a card, a peek or a chip, and the tests read the
 * panel, the view model and the fakes. The manifest on disk decides at start() whether the service
 * runs, so it has to be written first. Updates are queued, so settle() or a wait has to come
 * between an action and most checks on the panel. The notch model and its window are shared with
 * the controller, and changing them moves or hides the panel.
 */
#include "app/agents/agent_overlay_controller.h"

#include "app/shell/capture_shield.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_panel.h"
#include "app/shell/notch_view_model.h"
#include "corvana/ui/corvana_qml_api.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/settings_store.h"
#include "platform/feedback/haptic_performer.h"
#include "platform/feedback/screen_reader.h"
#include "platform/observers/workspace.h"
#include "platform/panel/panel_window_system.h"
#include "platform/screens/screen_service.h"
#include "tests/app/agents/agent_service_fixture.h"
#include "tests/kit/activities/activities_test_support.h"
#include "tests/support/temp_dir.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace orbly {
namespace {

namespace fs = std::filesystem;
using testing::HookClient;
using testing::kAllowLine;
using testing::kAskLine;
using testing::permission;

// A notch on a 1280 × 800 display (model coordinates, y up): the hover rect ends at 750,
// the live-activity rect at 730.
NotchGeometry notchGeometry(Rect windowFrame = {320, 600, 640, 200}) {
    // With the default frame all these rects are centred on x = 640 and end at y = 800, the top of
    // the screen. Only their widths and lower edges differ, so changing the presentation moves the
    // panel down or up but not sideways.
    NotchGeometry geometry;
    geometry.notchRect = {590, 768, 100, 32};
    geometry.earsRect = {520, 768, 240, 32};
    geometry.hoverRect = {560, 750, 160, 50};
    geometry.liveActivityRect = {480, 730, 320, 70};
    geometry.expandedRect = {320, 600, 640, 200};
    geometry.windowFrame = windowFrame;
    return geometry;
}

// One entry is enough for start() to turn the hooks on. The tests do not create the helper it
// names.
const char kManifest[] = R"({"entries":{"claude":{"hookPath":"/opt/orbly/libexec/orbly/orbly-hook",
  "installedAt":"2025-03-01T08:30:00Z","record":{"createdEvents":[],"createdFile":false,"createdHooksKey":false}}}})";

// The controller over a fake desktop (screens, panels, workspace, screen reader), a real
// QML engine and a real socket in a private data folder.
class AgentOverlayControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.setValue(QStringLiteral("haptics"), true);
        // NotchLook is shared by the whole process and is handed pointers to members of this
        // fixture, so TearDown has to clear them before the members are destroyed.
        NotchLook::shared().configure(&settings, &haptics);
        corvana::prepareEngine(engine);
        screens.setScreens({platform::ScreenInfo{QStringLiteral("A"), QStringLiteral("A"), 1, {0, 0, 1280, 800},
                                                 {0, 0, 1280, 800}, true}},
                           platform::ScreenCoordinates{0, 800});
        model.setGeometry(notchGeometry());
        notchWindow.resize(640, 200);
        // Shown by default because peeks and the chip need a visible notch window.
        notchWindow.show();
        writeManifest(kManifest);
    }
    void TearDown() override {
        // The controller goes first, while the engine, the fakes and the notch window it was given
        // still exist.
        controller.reset();
        NotchLook::shared().configure(nullptr, nullptr);
    }

    void writeManifest(const char* text) {
        const fs::path folder = dir.path() / "data" / "Orbly" / "Agent Hooks";
        fs::create_directories(folder);
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before start() can read it.
        std::ofstream(folder / "installed.json") << text;
    }

    AgentOverlayController& start() {
        AgentOverlayController::Environment env;
        env.settings = &settings;
        env.screens = &screens;
        env.panels = &panels;
        env.shield = &shield;
        env.workspace = &workspace;
        env.screenReader = &reader;
        env.engine = &engine;
        // Points the data and home folders into the temporary folder, so that the manifest written
        // above is the one found and the real home is left alone.
        env.paths = testing::environmentWith({{"XDG_DATA_HOME", (dir.path() / "data").string()},
                                              {"HOME", (dir.path() / "home").string()}});
        env.service.socketPath = socketPath();
        env.service.clock = clock;
        env.anchorView = [this] { return notchWindow.contentItem(); };
        controller = std::make_unique<AgentOverlayController>(model, std::move(env));
        controller->start();
        return *controller;
    }

    std::string socketPath() const { return (dir.path() / "run" / "orbly.sock").string(); }

    std::unique_ptr<HookClient> waitingRequest(const AgentEvent& event) {
        // Taken before the client connects, so the wait below is for this request even when others
        // are already waiting. The caller keeps the returned client and reads the answer from it
        // later.
        const auto before = controller->service().waitingCount();
        auto client = std::make_unique<HookClient>(socketPath(), event, true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return controller->service().waitingCount() == before + 1; }, 20000));
        settle();
        return client;
    }
    void send(const AgentEvent& event) {
        HookClient client(socketPath(), event, false);
        // An event that asks for no decision ends with an empty outcome.
        EXPECT_EQ(client.outcome(), std::string());
        settle();
    }
    // Runs the updates queued so far.
    static void settle() {
        // Several passes, because handling one queued update may post another.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }

    NotchPanel* panel() const { return controller->panel(); }
    // The panel is null until something has been shown, so the pointer has to be tested first.
    bool panelShown() const { return panel() && panel()->isVisible(); }

    testing::TempDir dir;
    MemorySettingsStore settings;
    platform::FakeScreenService screens;
    platform::FakePanelWindowSystem panels;
    platform::FakeWorkspace workspace;
    platform::FakeScreenReader reader;
    platform::FakeHapticPerformer haptics;
    // Takes references to `settings` and `panels`, so it must stay declared after both. Members
    // are destroyed in reverse order, which keeps them valid for its whole life.
    CaptureShield shield{settings, panels};
    QQmlEngine engine;
    NotchViewModel model{NotchViewModel::Services{}};
    QQuickWindow notchWindow;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(50);
    std::unique_ptr<AgentOverlayController> controller;
};

TEST_F(AgentOverlayControllerTest, StartFollowsTheInstallManifest) {
    start();
    EXPECT_TRUE(settings.boolValue(QStringLiteral("agentHooksActive")));
    EXPECT_TRUE(controller->service().isActive());
    EXPECT_TRUE(fs::exists(socketPath()));
    controller.reset();
    // Destroying the controller takes the socket file away as well.
    EXPECT_FALSE(fs::exists(socketPath()));

    writeManifest(R"({"entries":{}})");
    start();
    // The store still held true from the first start, so this shows that start() overwrites an old
    // value from the manifest.
    EXPECT_FALSE(settings.boolValue(QStringLiteral("agentHooksActive")));
    EXPECT_FALSE(controller->service().isActive());
}

TEST_F(AgentOverlayControllerTest, ACardHangsUnderTheNotchTakesClicksAndIsAnnounced) {
    start();
    auto waiter = waitingRequest(permission("s1", "Bash", "ls", "shop"));
    ASSERT_TRUE(panelShown());
    EXPECT_EQ(panel()->title(), QStringLiteral("Coding Agents"));
    const QRect frame = panel()->geometry();
    // Centred under the notch, 4 points below the hover rect's bottom (750).
    EXPECT_EQ(frame.x(), 450);
    EXPECT_EQ(frame.y(), 54);
    // The centre of the notch is 590 + 50 = 640, and half of 380 is 190, which gives the x of 450.
    // The y of 54 is 800 − 750 + 4, turned from y up to y down.
    EXPECT_EQ(frame.width(), 380);
    EXPECT_GT(frame.height(), 60);
    EXPECT_FALSE(panel()->ignoresMouseEvents());
    EXPECT_EQ(panel()->inputShape(), QRegion(QRect(QPoint(0, 0), frame.size())));
    EXPECT_EQ(controller->fadeCount(), 1);
    EXPECT_EQ(reader.announced, QStringList{QStringLiteral("Claude Code wants to use Bash in shop")});
    EXPECT_EQ(haptics.played, std::vector<platform::HapticPattern>{platform::HapticPattern::generic});

    // The notch grows: the card follows without fading in again.
    model.setPresentation(NotchPresentation::liveActivity);
    settle();
    // The anchor is now the bottom of the live-activity rect at 730, so the top of the card is 800
    // − 730 + 4 = 74.
    EXPECT_EQ(panel()->geometry().y(), 74);
    EXPECT_EQ(controller->fadeCount(), 1);

    // The new request is announced while the card still shows the first. Its last argument is
    // empty, so the " in shop" part of the sentence has no counterpart here.
    auto other = waitingRequest(permission("s2", "Bash", "pwd", ""));
    EXPECT_EQ(reader.announced.back(), QStringLiteral("Claude Code wants to use Bash"));
    // The Allow button of the view answers the request shown.
    controller->viewModel().answer(QStringLiteral("allow"));
    EXPECT_EQ(waiter->outcome(), kAllowLine);
    // The view shows the next request once the queued update has run.
    settle();
    EXPECT_EQ(controller->viewModel().title(), QStringLiteral("Claude Code"));
    controller->viewModel().answer(QStringLiteral("deny"));
    EXPECT_EQ(other->outcome(), testing::kDenyLine);
    settle();
    // The two sessions are still at work: the chip takes the card's place.
    EXPECT_EQ(controller->viewModel().kind(), QStringLiteral("working"));
    // The session that was denied counts too: a refused tool does not end the agent's work.
    EXPECT_EQ(controller->viewModel().chipText(), QStringLiteral("2 agents working"));
    EXPECT_TRUE(panel()->ignoresMouseEvents());
}

TEST_F(AgentOverlayControllerTest, WithoutGeometryEveryRequestIsAnsweredAskAtOnce) {
    model.setGeometry(std::nullopt);
    start();
    // The client is made directly because waitingRequest() waits for the count of waiting requests
    // to rise, while this request is answered at once.
    HookClient client(socketPath(), permission(), true);
    EXPECT_EQ(client.outcome(), kAskLine);
    settle();
    EXPECT_EQ(panel(), nullptr);
    EXPECT_TRUE(reader.announced.isEmpty());
}

TEST_F(AgentOverlayControllerTest, TheOpenNotchHidesTheCardUntilItCollapses) {
    start();
    auto waiter = waitingRequest(permission());
    ASSERT_TRUE(panelShown());
    model.setPresentation(NotchPresentation::expanded);
    settle();
    EXPECT_FALSE(panelShown());
    EXPECT_FALSE(controller->lastShown());
    model.setPresentation(NotchPresentation::collapsed);
    settle();
    EXPECT_TRUE(panelShown());
    // Coming back after being hidden counts as a new fade, unlike a move while the card is on
    // screen.
    EXPECT_EQ(controller->fadeCount(), 2);
}

TEST_F(AgentOverlayControllerTest, ASecondRequestKeepsTheCardAndAnsweringTheFirstFadesInTheNext) {
    start();
    auto first = waitingRequest(permission("s1"));
    auto second = waitingRequest(permission("s2"));
    EXPECT_EQ(controller->fadeCount(), 1);
    // The badge counts the requests behind the one shown: two are waiting, so it says +1.
    EXPECT_EQ(controller->viewModel().badgeText(), QStringLiteral("+1"));
    EXPECT_EQ(controller->viewModel().badgeLabel(), QStringLiteral("1 more request waiting"));
    // The first request of a new service has the number 1.
    controller->answer(1, AgentDecision::deny);
    EXPECT_EQ(first->outcome(), testing::kDenyLine);
    settle();
    EXPECT_TRUE(panelShown());
    EXPECT_EQ(controller->fadeCount(), 2);
    EXPECT_FALSE(controller->viewModel().hasBadge());
}

// With the notch's own window hidden a card still shows; peeks and the chip do not.
TEST_F(AgentOverlayControllerTest, PeeksAndTheChipOnlyBesideAVisibleNotch) {
    start();
    notchWindow.hide();
    send(testing::agentEvent(AgentEventKind::promptSubmitted));
    // The service still has something to display. It is the controller that keeps the panel
    // hidden, because the notch window is not visible.
    ASSERT_TRUE(controller->service().display());
    EXPECT_FALSE(panelShown()) << "chip";
    send(testing::agentEvent(AgentEventKind::stopped));
    ASSERT_TRUE(controller->service().display());
    EXPECT_FALSE(panelShown()) << "peek";
    auto waiter = waitingRequest(permission("s3"));
    EXPECT_TRUE(panelShown()) << "card";
    // The number is still 1, since the two events sent before this request did not ask for a
    // decision.
    controller->answer(1, AgentDecision::ask);
    EXPECT_EQ(waiter->outcome(), kAskLine);

    notchWindow.show();
    // Called directly so that the check does not rely on the notch window reporting that it was
    // shown. The peek has outlived the card that covered it.
    controller->update();
    EXPECT_TRUE(panelShown()) << "peek beside a visible notch";
    EXPECT_EQ(controller->viewModel().kind(), QStringLiteral("peek"));
    controller->viewModel().dismiss();
    settle();
    EXPECT_EQ(controller->viewModel().kind(), QStringLiteral("working"));
}

TEST_F(AgentOverlayControllerTest, TheChipLetsClicksThroughAndFollowsItsSetting) {
    start();
    send(testing::agentEvent(AgentEventKind::promptSubmitted));
    ASSERT_TRUE(panelShown());
    EXPECT_TRUE(panel()->ignoresMouseEvents());
    EXPECT_TRUE(panel()->inputShape().isEmpty());
    // Turning the setting off empties the service's display as well, so more than the panel's
    // visibility changes.
    settings.setValue(QStringLiteral("agentShowWorking"), false);
    settle();
    EXPECT_FALSE(controller->service().display());
    EXPECT_FALSE(panelShown());
}

TEST_F(AgentOverlayControllerTest, WithoutACompositorThePanelIsCutToTheSurfaceItShows) {
    // Set before start(), so the panel is made without a compositor and needs a bounding shape to
    // hide its corners.
    panels.setCompositing(false);
    start();
    // The bounding shape is the whole panel less its rounded corners (radius `r`).
    const auto expectCutTo = [this](const QSize& size, int r, const char* what) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // No shape means an uncut window. The wait is for the shape to reach the expected
                // size, since it can lag behind a change of the panel.
                const auto shape = panels.shape(panel());
                return shape && shape->boundingRect() == QRect(QPoint(0, 0), size);
            },
            10000));
        const QRegion shape = *panels.shape(panel());
        const int w = size.width();
        const int h = size.height();
        // One pixel in from each corner lies outside the curve. For radius 16, (1, 1) is about 21
        // from the arc's centre at (16, 16); for radius 11 it is about 14 from (11, 11).
        for (const QPoint corner : {QPoint(1, 1), QPoint(w - 2, 1), QPoint(1, h - 2), QPoint(w - 2, h - 2)}) {
            EXPECT_FALSE(shape.contains(corner)) << corner.x() << "," << corner.y();
        }
        // The middles of the top and left edges must survive, as must points one radius in from
        // two corners, so a shape that is cut too far also fails.
        for (const QPoint inside : {QPoint(w / 2, 0), QPoint(0, h / 2), QPoint(r, r), QPoint(w - r, h - r)}) {
            EXPECT_TRUE(shape.contains(inside)) << inside.x() << "," << inside.y();
        }
    };

    // Sent first so that a session is at work, and the chip has something to show once the card is
    // answered.
    send(testing::agentEvent(AgentEventKind::promptSubmitted));
    auto waiter = waitingRequest(permission("s1", "Bash", "ls", "shop"));
    ASSERT_TRUE(panelShown());
    expectCutTo(panel()->size(), 16, "card");
    ASSERT_EQ(panel()->width(), 380);

    // Answered: the chip takes the card's place, a capsule of another size.
    controller->viewModel().answer(QStringLiteral("allow"));
    settle();
    ASSERT_EQ(controller->viewModel().kind(), QStringLiteral("working"));
    // The panel takes the chip's size after a delay, so the height is waited for. A capsule 22
    // high has rounded ends of radius 11, the value passed below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel()->height() == 22; }, 10000));
    expectCutTo(panel()->size(), 11, "chip");

    // A compositing manager blends the clear corners itself: the whole window again.
    panels.setCompositing(true);
    // The shape is dropped altogether rather than set to the full rectangle.
    EXPECT_FALSE(panels.shape(panel()));
    panels.setCompositing(false);
    expectCutTo(panel()->size(), 11, "chip again");
}

TEST_F(AgentOverlayControllerTest, WithTheNotchCentreOnNoScreenTheWindowFrameHoldsThePanel) {
    screens.setScreens({platform::ScreenInfo{QStringLiteral("B"), QStringLiteral("B"), 2, {2000, 0, 1280, 800},
                                             {2000, 0, 1280, 800}, false}},
                       platform::ScreenCoordinates{0, 800});
    // The notch centre at 640 is on no screen, as the one screen starts at 2000. Centred there, a
    // card 380 wide would start at 450, left of this frame's edge at 500, so it is pushed in to
    // 508.
    model.setGeometry(notchGeometry({500, 600, 400, 200}));
    start();
    auto waiter = waitingRequest(permission());
    ASSERT_TRUE(panelShown());
    // 8 points inside the frame's left edge, cut to the 146 points left below the anchor.
    EXPECT_EQ(panel()->geometry().x(), 508);
    // The anchor is 750 − 4 = 746 and the frame ends at 600, which leaves 146.
    EXPECT_LE(panel()->geometry().height(), 146);
}

TEST_F(AgentOverlayControllerTest, RemovingTheHooksStopsTheServiceAtOnce) {
    start();
    auto waiter = waitingRequest(permission());
    ASSERT_TRUE(panelShown());
    settings.setValue(QStringLiteral("agentHooksActive"), false);
    // The waiting client ends without a decision, unlike the ask line it gets when there is no
    // geometry.
    EXPECT_EQ(waiter->outcome(), std::string());
    settle();
    EXPECT_FALSE(controller->service().isActive());
    EXPECT_FALSE(fs::exists(socketPath()));
    EXPECT_FALSE(panelShown());
}

}  // namespace
}  // namespace orbly
