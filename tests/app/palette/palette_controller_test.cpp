// The palette's window over fake screens and a recording notch: where it opens, and what
// shows, hides and resets it.
#include "app/palette/palette_controller.h"
#include "app/palette/palette_view_model.h"
#include "app/palette/shortcut_runner.h"
#include "app/shell/capture_shield.h"
#include "app/shell/notch_actions.h"
#include "app/shell/notch_host.h"
#include "app/shell/notch_panel.h"
#include "app/shell/notch_view_model.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/tab_preferences.h"
#include "app/shell/palette_extension_registry.h"
#include "platform/observers/workspace.h"
#include "platform/panel/panel_window_system.h"
#include "platform/screens/screen_service.h"
#include "tests/app/palette/palette_fixture.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace orbly {
namespace {

using testing::PaletteTimers;

// Stands in for the notch and writes what is asked of it into the test's log, so its calls can be
// compared in order with other events. It is a QObject as well because attach() is given it in
// both roles.
struct RecordingHost : QObject, NotchHost {
    explicit RecordingHost(std::vector<std::string>& log) : log(log) {}
    bool isOpen() const override { return open_; }
    NotchPanel* panel() const override { return nullptr; }
    void open(std::optional<NotchTab> tab, bool) override {
        log.push_back("notch opens " + (tab ? toString(*tab).toStdString() : std::string("")));
        // Kept up to date so that isOpen() answers truthfully; whether the palette dismisses the
        // notch depends on it.
        open_ = true;
    }
    void dismiss() override {
        log.push_back("notch dismissed");
        open_ = false;
    }
    bool showMessage(const NotchMessage&) override { return false; }
    std::vector<std::string>& log;
    bool open_ = false;
};

// The id is used for the first two fields alike. Rectangles have their origin at the bottom left
// with y growing upwards, so a visible height of 772 in a frame of 800 leaves 28 free at the top.
platform::ScreenInfo screen(const char* id, Rect frame, Rect visible) {
    return platform::ScreenInfo{QString::fromLatin1(id), QString::fromLatin1(id), 1, frame, visible, false};
}

NotchGeometry notchAt(Rect notch) {
    NotchGeometry geometry;
    geometry.notchRect = notch;
    // A 640 by 200 window, centred on the notch and sharing its top edge. The notch {590, 768,
    // 100, 32} has its middle at 640 and its top at 800, which gives {320, 600, 640, 200}.
    geometry.windowFrame = {notch.midX() - 320, notch.maxY() - 200, 640, 200};
    return geometry;
}

// The order of the members matters: later ones hold references or pointers to earlier ones, and
// the palette comes last so that it is destroyed first.
class PaletteControllerTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    PaletteTimers timers;
    MemorySettingsStore settings;
    platform::FakeScreenService screens;
    platform::FakePanelWindowSystem panels;
    CaptureShield shield{settings, panels};
    NotchViewModel model{NotchViewModel::Services{}};
    std::vector<std::string> log;
    int beeps = 0;
    NotchActions actions{[this] { ++beeps; }};
    RecordingHost host{log};
    std::unique_ptr<AppShortcutRunner> runner;
    // Shared with the runner's function, which counts on a worker thread. The function owns its
    // own reference and the counter is atomic, so neither lifetime nor access depends on the
    // fixture.
    std::shared_ptr<std::atomic<int>> listings = std::make_shared<std::atomic<int>>(0);
    std::optional<Point> focus;
    platform::FakeWorkspace workspace;
    std::unique_ptr<AppPaletteController> palette;

    PaletteControllerTest() {
        screens.setScreens({screen("A", {0, 0, 1280, 800}, {0, 0, 1280, 772})}, platform::ScreenCoordinates{0, 800});
        model.setGeometry(notchAt({590, 768, 100, 32}));
        model.setTabs(TabPreferences::ordered({NotchTab::home, NotchTab::clipboard}, NotchTab::home));
        AppShortcutRunner::Environment runnerEnv;
        runnerEnv.folder = dir.path();
        // The runner's clock and the palette's scheduler both come from the same timers, so one
        // advance() moves the age of the list and the waiting commands together.
        runnerEnv.clock = &timers.clock;
        runnerEnv.execute = [listings = listings](const QStringList& arguments) {
            ++*listings;  // written on the worker, read only after the listing came back
            (void)arguments;
            return AppShortcutRunner::ToolResult{};
        };
        runner = std::make_unique<AppShortcutRunner>(std::move(runnerEnv));
        AppPaletteController::Environment env;
        env.actions = &actions;
        env.runner = runner.get();
        env.screens = &screens;
        env.panels = &panels;
        env.shield = &shield;
        env.beep = [this] { ++beeps; };
        env.focusPoint = [this] { return focus; };
        env.workspace = &workspace;
        env.scheduler = timers.scheduler();
        // The process id that counts as this app when the palette looks at who is in front.
        env.ownPid = 4242;
        palette = std::make_unique<AppPaletteController>(std::move(env));
        // Actions and palette need each other: the palette is built with a pointer to the actions,
        // and only then can the actions be told about the palette.
        NotchActions::Collaborators collaborators;
        collaborators.palette = palette.get();
        collaborators.shortcuts = runner.get();
        actions.setCollaborators(collaborators);
        actions.attach(&model, &host, &host);
    }
    // Runs before any member is destroyed, so a listing still on its worker can come back while
    // the runner exists.
    ~PaletteControllerTest() override { testing::waitFor([&] { return !runner->isLoading(); }); }

    bool shown() const { return palette->isVisible(); }
};

TEST_F(PaletteControllerTest, OpensBelowTheNotchClampedToTheWorkArea) {
    struct Case {
        const char* name;
        Rect visible;
        Rect notch;
        Point origin;
    };
    // The panel is 460 by 440 and keeps 8 away from what it touches. Under the notch, y is 768 - 8
    // - 440 = 320 and x is 640 - 230 = 410. With the work area ending at 750, y becomes 302. Near
    // the left, x would be -180 and is held at 8; near the right it would be 1000 and is held at
    // 1280 - 460 - 8 = 812.
    const std::vector<Case> cases = {
        // The notch's bottom is lower than the work area's top.
        {"under the notch", {0, 0, 1280, 772}, {590, 768, 100, 32}, {410, 320}},
        // A panel reaches further down than the notch.
        {"under the work area", {0, 0, 1280, 750}, {590, 768, 100, 32}, {410, 302}},
        {"near the left", {0, 0, 1280, 772}, {0, 768, 100, 32}, {8, 320}},
        {"near the right", {0, 0, 1280, 772}, {1180, 768, 100, 32}, {812, 320}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screens.setScreens({screen("A", {0, 0, 1280, 800}, c.visible)}, platform::ScreenCoordinates{0, 800});
        model.setGeometry(notchAt(c.notch));
        EXPECT_EQ(palette->panelOrigin(460, 440), c.origin);
    }
    palette->show();
    ASSERT_TRUE(shown());
    // The last case in desktop pixels (top-left origin).
    EXPECT_EQ(palette->panel()->geometry(), QRect(812, 40, 460, 440));
}

TEST_F(PaletteControllerTest, WithoutTheNotchsScreenOpensAtTheTopOfTheMainScreen) {
    screens.setScreens({screen("A", {0, 0, 1280, 800}, {0, 0, 1280, 772}),
                        screen("B", {1280, 0, 1920, 1080}, {1280, 0, 1920, 1050})},
                       platform::ScreenCoordinates{0, 800});
    // This notch lies on neither screen, so its position cannot be used. The palette goes to the
    // top of screen A instead: 772 - 8 - 440 = 324, centred at 640.
    model.setGeometry(notchAt({5000, 768, 100, 32}));
    EXPECT_EQ(palette->panelOrigin(460, 440), (Point{410, 324}));
    // The focus point lies on screen B and makes it the one to use: its middle 2240 less 230 gives
    // 2010, and 1050 - 8 - 440 gives 602.
    focus = Point{2000, 500};
    EXPECT_EQ(palette->panelOrigin(460, 440), (Point{2010, 602}));
    model.setGeometry(std::nullopt);
    EXPECT_EQ(palette->panelOrigin(460, 440), (Point{2010, 602}));
    screens.setScreens({}, platform::ScreenCoordinates{0, 800});
    // With no screens at all the result is that of a 1440 by 900 area: 720 - 230 = 490 and 900 - 8
    // - 440 = 452.
    EXPECT_EQ(palette->panelOrigin(460, 440), (Point{490, 452}));
}

TEST_F(PaletteControllerTest, OpeningClosesTheExpandedNotchFirstAndTakesTheKeyboard) {
    host.open(NotchTab::home, true);
    // Drops the entry made by opening the notch, so the log holds just what show() causes.
    log.clear();
    palette->show();
    EXPECT_EQ(log, (std::vector<std::string>{"notch dismissed"}));
    EXPECT_TRUE(shown());
    EXPECT_EQ(panels.makeKeyCount, 1);
    EXPECT_EQ(palette->panel()->level(), AppPaletteController::level);
}

TEST_F(PaletteControllerTest, ToggleEscapeAndLosingTheKeyboardHideIt) {
    ASSERT_TRUE(actions.perform(NotchCommand::openPalette()));
    EXPECT_TRUE(shown());
    // The same command opens and closes, depending on whether the palette is visible.
    ASSERT_TRUE(actions.perform(NotchCommand::openPalette()));
    EXPECT_FALSE(shown());
    EXPECT_EQ(panels.resignKeyCount, 1);

    palette->show();
    palette->viewModel()->close();  // Escape in the view
    EXPECT_FALSE(shown());
    EXPECT_EQ(panels.resignKeyCount, 2);

    palette->show();
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    // Sent by hand, as the fake panel system moves no real keyboard focus.
    QCoreApplication::sendEvent(palette->panel(), &out);
    EXPECT_FALSE(shown());

    // A late loss while the palette holds the keyboard again keeps it.
    palette->show();
    panels.keyboardHolder = palette->panel();
    QCoreApplication::sendEvent(palette->panel(), &out);
    EXPECT_TRUE(shown());
}

TEST_F(PaletteControllerTest, ReopeningShowsAnEmptyFieldWithTheFirstRow) {
    palette->show();
    PaletteViewModel& view = *palette->viewModel();
    view.setQuery("clip");
    view.setSelection(1);
    // Read after typing and selecting, so the difference below is due to reopening alone. The view
    // is asked again because a field that was focused before does not get the focus by itself.
    const int focusRequests = view.focusRequest();
    palette->hide();
    palette->show();
    EXPECT_EQ(view.query(), "");
    EXPECT_EQ(view.highlighted(), 0);
    EXPECT_EQ(view.focusRequest(), focusRequests + 1);
}

TEST_F(PaletteControllerTest, ATabRowClosesThePaletteBeforeTheNotchOpens) {
    palette->show();
    log.clear();
    PaletteViewModel& view = *palette->viewModel();
    view.setQuery("clipboard");
    ASSERT_EQ(view.items().value(0).id, "open-clipboard");
    // Connected after show(), so the opening is not logged. It writes to the same log as the
    // notch, which is what makes the order of the two comparable.
    QObject::connect(palette->panel(), &QWindow::visibleChanged, [this](bool visible) {
        log.push_back(visible ? "palette shown" : "palette hidden");
    });
    view.submit();
    EXPECT_EQ(log, (std::vector<std::string>{"palette hidden", "notch opens clipboard"}));
}

TEST_F(PaletteControllerTest, ListsTheShortcutsOnOpeningOnlyWhenStale) {
    palette->show();
    // The first listing must be back before the palette is reopened, otherwise the second check
    // could not tell an old listing from a new one.
    ASSERT_TRUE(testing::waitFor([&] { return !runner->isLoading(); }));
    palette->hide();
    timers.advance(10);
    palette->show();
    EXPECT_FALSE(runner->isLoading());
    // A list 10 seconds old is still fresh, so reopening starts no second run of the tool.
    EXPECT_EQ(*listings, 1);
}

TEST_F(PaletteControllerTest, AFeaturesCommandWaitsForTheAppInFrontToComeBack) {
    (void)workspace.start();
    PaletteExtensionRegistry& registry = PaletteExtensionRegistry::of(actions);
    registry.registerExtension({"extras",
                                [] {
                                    return QList<PaletteItem>{{"extras.snippet.1", "Today's date", std::nullopt, "doc",
                                                               NotchCommand::runExtension("extras.snippet.1"), {}}};
                                },
                                [this](const QString& id, const std::optional<QString>&) {
                                    log.push_back("run " + id.toStdString());
                                    return true;
                                }});
    // The log is cleared just before submitting, so it shows whether the command ran during
    // submit() or later.
    const auto runSnippet = [this] {
        palette->show();
        palette->viewModel()->setQuery("today");
        ASSERT_EQ(palette->viewModel()->items().value(0).id, "extras.snippet.1");
        log.clear();
        palette->viewModel()->submit();
        EXPECT_FALSE(shown());
    };
    struct Case {
        const char* name;
        std::optional<std::int32_t> front;
        bool activate;
        double wait;
    };
    // An app with another id is already in front, so the command runs at once. Id 4242 is this
    // app's own, so it waits for an activation. With none in front and no signal, the bound
    // releases it.
    const std::vector<Case> cases = {
        {"another app in front", 77, false, 0},
        {"ours in front until it activates", 4242, true, 0},
        {"none in front until the bound", std::nullopt, false, AppPaletteController::returnBound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        workspace.front = c.front ? std::optional(platform::RunningApplication{}) : std::nullopt;
        if (c.front) {
            workspace.front->pid = *c.front;
        }
        runSnippet();
        if (c.activate || c.wait > 0) {
            EXPECT_TRUE(log.empty());
            // Stops 0.01 short of the bound, so the step further down is what reaches it. In the
            // activation case no time passes at all.
            timers.advance(c.wait > 0 ? c.wait - 0.01 : 0);
            EXPECT_TRUE(log.empty());
            if (c.activate) {
                // The workspace still reports 4242 here, so it is the signal that releases the
                // command.
                Q_EMIT workspace.didActivateApplication();
            } else {
                timers.advance(0.01);
            }
        }
        EXPECT_EQ(log, (std::vector<std::string>{"run extras.snippet.1"}));
        // Once only, whatever comes later.
        Q_EMIT workspace.didActivateApplication();
        timers.advance(1);
        // The bound has passed and another activation has come, yet the command must not run a
        // second time.
        EXPECT_EQ(log.size(), 1u);
    }
}

TEST_F(PaletteControllerTest, NothingOpensBeforeTheNotchIsReady) {
    // These actions were never attached to a notch and have no collaborators, which is the state
    // early in the app's start. show() must return before it builds a panel.
    NotchActions bare{[] {}};
    AppPaletteController::Environment env;
    env.actions = &bare;
    env.screens = &screens;
    env.panels = &panels;
    env.shield = &shield;
    AppPaletteController early(std::move(env));
    early.show();
    EXPECT_FALSE(early.isVisible());
    EXPECT_EQ(early.panel(), nullptr);
}

}  // namespace
}  // namespace orbly
