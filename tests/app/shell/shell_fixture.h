/*
 * Builds a notch controller on fake platform services so that shell tests can drive it without a
 * real display, pointer or clock. The constructor prepares the settings and screens, make() wires
 * the members into an environment and creates the controller, and start() also starts it. Tests
 * then steer the fakes and read back what was recorded, such as beeps, opened URLs and delayed
 * tasks. The environment and callbacks refer to the fixture's own members, so the fixture has to
 * stay in place while they are in use.
 */
#pragma once

#include "app/shell/app_delegate.h"
#include "app/shell/capture_shield.h"
#include "app/shell/hot_key_center.h"
#include "app/shell/notch_actions.h"
#include "app/shell/notch_controller.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/settings_store.h"
#include "platform/panel/panel_window_system.h"
#include "platform/input/fake_drag_pasteboard.h"
#include "platform/input/fake_global_hot_keys.h"
#include "platform/input/fake_key_event_tap.h"
#include "platform/input/fake_pointer_monitor.h"
#include "platform/observers/menu_tracking.h"
#include "platform/observers/system_events.h"
#include "platform/observers/workspace.h"
#include "platform/screens/screen_service.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace orbly::test {

// A display in model coordinates, named for the test.
inline platform::ScreenInfo screen(const QString& id, double x, double width = 1920, double height = 1080,
                                   double topInset = 0) {
    platform::ScreenInfo s;
    s.id = id;
    s.name = id;
    s.number = platform::displayNumber(id);
    s.frame = {x, 0, width, height};
    // The inset shortens the height and leaves the origin at 0: a 1080 high display with an inset
    // of 32 has a visible frame from 0 to 1048.
    s.visibleFrame = {x, 0, width, height - topInset};
    return s;
}

// Records what the shell asks of its services, in order.
struct CallLog {
    std::vector<QString> calls;
    void add(const QString& call) { calls.push_back(call); }
    bool has(const QString& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
    int count(const QString& call) const { return int(std::count(calls.begin(), calls.end(), call)); }
};

// A controller over fakes: one 1920×1080 display (or those given), settings in memory
// with the app's defaults registered and migrated, a manual clock.
class ShellFixture {
public:
    explicit ShellFixture(std::vector<platform::ScreenInfo> screens = {screen(QStringLiteral("one"), 0)}) {
        OrblyApp::prepare(settings, {}, std::nullopt);
        screensService.setScreens(std::move(screens), {0, 1080});
        // Far outside the default display, so that no test begins with the pointer over the notch.
        screensService.setPointer({-5000, -5000});
        // Delayed work of the notch actions runs when the test says so.
        actions.setScheduler([this](double seconds, std::function<void()> task) {
            scheduled.push_back({seconds, std::move(task)});
        });
    }

    // Runs the delayed tasks scheduled so far, in order; returns their delays.
    std::vector<double> runScheduled() {
        std::vector<std::pair<double, std::function<void()>>> due;
        // Swapping first empties the member list, so a task that schedules another adds it to the
        // fresh list. That one waits for the next call, and the loop never walks a vector that is
        // growing.
        due.swap(scheduled);
        std::vector<double> delays;
        for (auto& [seconds, task] : due) {
            delays.push_back(seconds);
            task();
        }
        return delays;
    }

    NotchController& make(NotchServices services = {}) {
        NotchEnvironment env{settings, screensService, pointer, panels, shield, clock, actions, nullptr,
                             [this] { ++beeps; }};
        env.drags = &drags;
        env.workspace = &workspace;
        env.systemEvents = &systemEvents;
        env.menus = &menus;
        env.openURL = [this](const QUrl& url) { openedURLs.push_back(url); };
        env.processID = 4242;
        env.hotKeys = &hotKeys;
        // Calling this again builds the new controller before the old one is destroyed, and
        // references to the old one then dangle.
        controller = std::make_unique<NotchController>(std::move(env), std::move(services));
        return *controller;
    }
    NotchController& start(NotchServices services = {}) {
        make(std::move(services)).start();
        return *controller;
    }

    // Declaration order matters from here on: the shield needs settings and panels, the hot key
    // center needs its backend, and the actions take the clock and key tap. The controller comes
    // last so that it is destroyed before everything its environment refers to.
    MemorySettingsStore settings;
    platform::FakeScreenService screensService;
    platform::FakePointerMonitor pointer;
    platform::FakePanelWindowSystem panels;
    CaptureShield shield{settings, panels};
    ManualClock clock{100};
    int beeps = 0;
    platform::FakeDragPasteboard drags;
    platform::FakeWorkspace workspace;
    platform::FakeSystemEvents systemEvents;
    platform::FakeMenuTracking menus;
    std::vector<QUrl> openedURLs;
    platform::FakeKeyEventTap keyTap;
    platform::FakeGlobalHotKeys hotKeyBackend;
    HotKeyCenter hotKeys{hotKeyBackend};
    NotchActions actions{[this] { ++beeps; }, &clock, &keyTap};
    std::vector<std::pair<double, std::function<void()>>> scheduled;
    std::unique_ptr<NotchController> controller;
};

}  // namespace orbly::test
