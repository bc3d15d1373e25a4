#pragma once

#include "app/shell/notch_services.h"
#include "kit/foundation/main_thread.h"
#include "kit/notch/notch_command.h"
#include "kit/notch/rect.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;
class QQuickItem;

namespace orbly {

class AppShortcutRunner;
class CaptureShield;
class NotchActions;
class NotchPanel;
class PaletteViewModel;
namespace platform {
class PanelWindowSystem;
class ScreenService;
class Workspace;
}  // namespace platform

// The command palette's window: a 460 × 440 panel near the top centre of the notch's
// screen, below the notch panels. Showing closes an open notch panel, lists the shortcuts
// again when the list is stale, resets the view and takes the keyboard; losing the keyboard,
// Escape and a second toggle hide it and give the keyboard back. It never activates
// another program. Main thread only.
class AppPaletteController final : public QObject, public PaletteController {
    Q_OBJECT
public:
    struct Environment {
        NotchActions* actions = nullptr;
        AppShortcutRunner* runner = nullptr;
        platform::ScreenService* screens = nullptr;
        platform::PanelWindowSystem* panels = nullptr;
        CaptureShield* shield = nullptr;
        // Null: the panel shows no view (tests of the logic).
        QQmlEngine* engine = nullptr;
        std::function<void()> beep;
        // The centre of the window that has the keyboard (model coordinates); none: the
        // primary screen is the main one. Empty: the app's focused window.
        std::function<std::optional<Point>()> focusPoint;
        // A feature's command acts on the application in front: it waits until the window
        // manager has put that application back in front after the palette let go of the
        // keyboard, for at most `returnBound` on the scheduler. Null: it runs at once.
        platform::Workspace* workspace = nullptr;
        MainThreadScheduler scheduler;
        std::int32_t ownPid = 0;
    };

    static constexpr double width = 460;
    static constexpr double height = 440;
    static constexpr double margin = 8;
    // Below the notch panels (level 0), which stay above it.
    static constexpr int level = -1;
    static constexpr double returnBound = 0.5;

    explicit AppPaletteController(Environment environment, QObject* parent = nullptr);
    ~AppPaletteController() override;

    bool isVisible() const override;
    void hide() override;
    void show() override;
    // Hides a visible palette, else shows it.
    void toggle();

    // The bottom-left corner (model coordinates) of a panel of that size.
    Point panelOrigin(double panelWidth, double panelHeight) const;

    NotchPanel* panel() const { return panel_.get(); }
    PaletteViewModel* viewModel() const { return viewModel_; }
    QQuickItem* view() const { return view_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NotchPanel& makePanel();
    std::optional<Point> focusPoint() const;
    void perform(const NotchCommand& command);

    Environment env_;
    PaletteViewModel* viewModel_ = nullptr;
    std::unique_ptr<NotchPanel> panel_;
    QQuickItem* view_ = nullptr;
};

}  // namespace orbly
