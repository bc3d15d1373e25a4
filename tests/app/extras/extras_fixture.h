/*
 * Sets up the extras overlay on a fake desktop, so tests can drive it by hand and read back what
 * it did. The fixture passes fakes and callbacks to the overlay through its environment, and tests
 * move time with the manual clock. Sampler calls and notch dismissals go into one shared log with
 * the card name of that moment, which lets a test check their order against card changes. A test
 * calls make() first, because the helpers for the panel and its items go through the overlay it
 * creates.
 */
#pragma once

#include "app/compose/app_qml_types.h"
#include "app/extras/extras_card_model.h"
#include "app/extras/extras_overlay.h"
#include "app/shell/capture_shield.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_panel.h"
#include "app/shell/notch_view_model.h"
#include "corvana/ui/corvana_qml_api.h"
#include "kit/foundation/main_thread.h"
#include "kit/foundation/settings_store.h"
#include "platform/input/fake_pointer_monitor.h"
#include "platform/panel/panel_window_system.h"
#include "platform/screens/screen_service.h"
#include "tests/support/manual_scheduler.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orbly::testing {

// The statistics sampler as the overlay drives it; every call goes into `log` with the
// card that showed at the time.
struct RecordingStats final : ExtrasOverlay::StatsSampler {
    // The log is kept by reference and must outlive this object. The card is a function rather
    // than a value, so its name is read at each call and not once at construction.
    explicit RecordingStats(std::vector<std::string>& log, std::function<QString()> card)
        : log(log), card(std::move(card)) {}
    void start() override { log.push_back("start with " + card().toStdString()); }
    void stop() override { log.push_back("stop with " + card().toStdString()); }
    SystemStats::Glance glance() const override { return current; }
    void setPublished(std::function<void(const SystemStats::Glance&)> handler) override { published = std::move(handler); }
    // A new glance, as the sampler publishes it.
    void publish(const SystemStats::Glance& glance) {
        // Stored before the handler runs, so a handler that asks for glance() gets the new value.
        current = glance;
        if (published) {
            published(glance);
        }
    }
    std::vector<std::string>& log;
    std::function<QString()> card;
    SystemStats::Glance current;
    std::function<void(const SystemStats::Glance&)> published;
};

// A notch on a 1280 × 800 display (model coordinates, y up).
inline NotchGeometry notchGeometry(Rect notch = {590, 768, 100, 32}, Rect windowFrame = {320, 600, 640, 200}) {
    // The rectangles grow from the notch sideways and down, while the top edge stays. For the
    // default notch the ears are {520, 768, 240, 32}, the hover area {560, 750, 160, 50} and the
    // live activity {480, 730, 320, 70}.
    NotchGeometry geometry;
    geometry.notchRect = notch;
    geometry.earsRect = {notch.minX() - 70, notch.minY(), notch.width + 140, notch.height};
    geometry.hoverRect = {notch.minX() - 30, notch.minY() - 18, notch.width + 60, notch.height + 18};
    geometry.liveActivityRect = {notch.minX() - 110, notch.minY() - 38, notch.width + 220, notch.height + 38};
    geometry.expandedRect = windowFrame;
    geometry.windowFrame = windowFrame;
    return geometry;
}

inline platform::ScreenInfo screen(const char* id, Rect frame) {
    // The one id and the one frame each fill two fields.
    return platform::ScreenInfo{QString::fromLatin1(id), QString::fromLatin1(id), 1, frame, frame, false};
}

// The overlay over a fake desktop (screens, panels, pointer), a real QML engine and a
// manual clock.
struct OverlayFixture {
    OverlayFixture() {
        // The types are registered and the engine prepared before any overlay exists, since its
        // views are loaded from QML that needs both.
        registerAppQmlTypes();
        corvana::prepareEngine(engine);
        screens.setScreens({screen("A", {0, 0, 1280, 800})}, platform::ScreenCoordinates{0, 800});
        model.setGeometry(notchGeometry());
        (void)pointer.start();
    }
    ~OverlayFixture() {
        // The overlay goes first, while everything it points to is still alive.
        overlay.reset();
        // The look is shared by the whole process, so a test that raised the contrast would
        // otherwise pass it on to the next.
        NotchLook::shared().setIncreaseContrast(false);
    }

    // May be called again in one test. The new overlay is built before the old one is destroyed,
    // and references returned earlier then no longer hold.
    ExtrasOverlay& make(bool withViews = true) {
        ExtrasOverlay::Environment env;
        env.screens = &screens;
        env.panels = &panels;
        env.shield = &shield;
        env.pointer = &pointer;
        env.engine = withViews ? &engine : nullptr;
        env.beep = [this] { ++beeps; };
        env.dismissNotch = [this] {
            // The name is logged before the notch collapses, so it tells whether a card was
            // already set when the overlay asked.
            log.push_back("dismiss with " + (overlay ? overlay->cardName() : QString()).toStdString());
            model.setPresentation(NotchPresentation::collapsed);
        };
        env.copy = [this](const QString& text) { copies.append(text); };
        env.scheduler = clock.scheduler();
        auto recording = std::make_unique<RecordingStats>(log, [this] { return overlay ? overlay->cardName() : QString(); });
        // The plain pointer is taken before ownership moves to the overlay, and is valid only as
        // long as that overlay lives.
        stats = recording.get();
        env.stats = std::move(recording);
        overlay = std::make_unique<ExtrasOverlay>(std::move(env));
        overlay->setModel(&model);
        return *overlay;
    }

    static void settle() {
        // Handling one event may queue another, so a few passes are made instead of one.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }

    NotchPanel* panel() const { return overlay->panel(); }
    // The panel is null until a card has been shown.
    bool panelShown() const { return panel() && panel()->isVisible(); }
    // By the visual tree: a repeater's items are not the view's QObject children.
    QQuickItem* item(const char* name) const { return find(overlay->view(), QString::fromLatin1(name)); }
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
    platform::FakePointerMonitor pointer;
    // Takes the settings and the panels by reference, so it must be declared after them.
    CaptureShield shield{settings, panels};
    QQmlEngine engine;
    NotchViewModel model{NotchViewModel::Services{}};
    ManualScheduler clock;
    std::vector<std::string> log;
    QStringList copies;
    int beeps = 0;
    RecordingStats* stats = nullptr;
    // Declared last, so it is destroyed before the members its environment points to, whatever the
    // destructor does.
    std::unique_ptr<ExtrasOverlay> overlay;
};

inline ExtrasCard colorCard(int red = 90, int green = 55, int blue = 230,
                            ClipboardColor::Format copied = ClipboardColor::Format::hex) {
    return ExtrasCard::colorCard(ColorCard(red, green, blue), copied);
}

}  // namespace orbly::testing
