/*
 * Builds a dictation card controller over in-memory settings, a fake 1280 by 800 screen and fake
 * panels, so the card can be tested without a real desktop. A test calls make() first, then
 * changes the controller or the live state, runs settle() and looks up the card's items by object
 * name. The controller holds pointers to the fixture's members, so they must outlive it.
 */
#pragma once

#include "app/compose/app_qml_types.h"
#include "app/dictation/dictation_card_controller.h"
#include "app/dictation/dictation_live_state.h"
#include "app/dictation/dictation_qml_types.h"
#include "app/shell/capture_shield.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_panel.h"
#include "app/shell/notch_view_model.h"
#include "corvana/ui/corvana_qml_api.h"
#include "kit/foundation/main_thread.h"
#include "kit/foundation/settings_store.h"
#include "platform/panel/panel_window_system.h"
#include "platform/screens/screen_service.h"
#include "tests/support/manual_scheduler.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace orbly::testing {

// Tasks the code under test schedules, run as a test moves the time on.
using CardTimeline = ManualScheduler;

// A notch on a 1280 × 800 display (model coordinates, y up).
inline NotchGeometry cardNotchGeometry() {
    const Rect notch{590, 768, 100, 32};
    NotchGeometry geometry;
    geometry.notchRect = notch;
    // The rects widen around the notch's centre at x 640: the ears run from 590 - 70 = 520 to 760,
    // the live activity from 480 to 800. Those that grow downwards take the same amount off y as
    // they add to the height, which keeps their top edge at 800.
    geometry.earsRect = {notch.minX() - 70, notch.minY(), notch.width + 140, notch.height};
    geometry.hoverRect = {notch.minX() - 30, notch.minY() - 18, notch.width + 60, notch.height + 18};
    geometry.liveActivityRect = {notch.minX() - 110, notch.minY() - 38, notch.width + 220, notch.height + 38};
    geometry.expandedRect = {320, 600, 640, 200};
    geometry.windowFrame = {320, 600, 640, 200};
    return geometry;
}

// The card's controller over a fake desktop (one screen, fake panels), a manual timeline
// and, when asked, a real QML engine for its views.
struct CardFixture {
    CardFixture() {
        registerAppQmlTypes();
        registerDictationQmlTypes();
        corvana::prepareEngine(engine);
        screens.setScreens({platform::ScreenInfo{QStringLiteral("A"), QStringLiteral("A"), 1, {0, 0, 1280, 800},
                                                 {0, 0, 1280, 800}, false}},
                           platform::ScreenCoordinates{0, 800});
    }
    ~CardFixture() {
        controller.reset();
        // NotchLook is shared by the whole process, so a contrast or snapshot date left set would
        // leak into the next test. The controller goes first, so it is gone before the look
        // changes back.
        NotchLook::shared().setIncreaseContrast(false);
        NotchLook::shared().setSnapshotDate({});
    }

    DictationCardController& make(bool withViews = false) {
        DictationCardController::Environment env;
        env.screens = &screens;
        env.panels = &panels;
        env.shield = &shield;
        env.engine = withViews ? &engine : nullptr;
        env.live = &live;
        env.scheduler = timeline.scheduler();
        // On a second call the new controller is built before the old one is destroyed.
        controller = std::make_unique<DictationCardController>(std::move(env));
        controller->setModel(&model);
        return *controller;
    }

    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }

    // Needs make() to have run, since controller is null before it.
    NotchPanel* panel() const { return controller->panel(); }
    bool panelShown() const { return panel() && panel()->isVisible(); }
    QQuickItem* item(const char* name) const { return find(controller->view(), QString::fromLatin1(name)); }
    // Searches depth first through the visual children, so the first match in item order wins; a
    // null root or no match gives null.
    static QQuickItem* find(QQuickItem* under, const QString& name) {
        if (!under) {
            return nullptr;
        }
        if (under->objectName() == name) {
            return under;
        }
        for (QQuickItem* child : under->childItems()) {
            if (QQuickItem* found = find(child, name)) {
                return found;
            }
        }
        return nullptr;
    }

    MemorySettingsStore settings;
    platform::FakeScreenService screens;
    platform::FakePanelWindowSystem panels;
    // The shield is built from settings and panels, so it must stay declared after both.
    CaptureShield shield{settings, panels};
    QQmlEngine engine;
    NotchViewModel model{NotchViewModel::Services{}};
    DictationLiveState live;
    CardTimeline timeline;
    std::unique_ptr<DictationCardController> controller;
};

}  // namespace orbly::testing
