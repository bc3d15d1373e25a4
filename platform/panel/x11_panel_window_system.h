#pragma once

#include "platform/panel/focus_return.h"
#include "platform/panel/panel_window_system.h"
#include "platform/panel/stacking_guard.h"
#include "platform/panel/x11_selection_owner.h"

#include <QPointer>
#include <QWindow>

namespace orbly::platform {

// X11: override-redirect windows, as launchers use them. The window manager never maps,
// moves, stacks or focuses them:
// - Focus: the panel never takes the keyboard on its own. When it must become key the
//   app sets the input focus on it (SetInputFocus), after remembering who had it; when
//   it lets go, and still has the keyboard,
//   the keyboard goes back to that window: where a window manager runs and no longer
//   counts that window active, by asking it (_NET_ACTIVE_WINDOW as a pager, source 2);
//   otherwise (no window manager, or one that never noticed the panel had the focus)
//   by SetInputFocus; with nothing to go back to, to PointerRoot. A window the user
//   focused meanwhile keeps the keyboard.
// - Stacking: a window mapped or raised later lands above the panel, so the panel is
//   raised when shown and whenever another program's window is stacked over it
//   (X11StackingGuard), full-screen windows excepted.
// - Click-through: the SHAPE extension's input region.
// - Without a compositing manager (no owner of _NET_WM_CM_S<screen>) the window's
//   transparent pixels show black, so its SHAPE bounding region is set to what it draws.
// X11 has no way to keep a window out of captures.
class X11PanelWindowSystem : public PanelWindowSystem {
    Q_OBJECT
public:
    explicit X11PanelWindowSystem(QObject* parent = nullptr);

    void configure(QWindow& window) override;
    void setInputRegion(QWindow& window, const QRegion& region) override;
    void setShape(QWindow& window, const std::optional<QRegion>& region) override;
    bool isCompositing() override;
    void makeKey(QWindow& window) override;
    void resignKey(QWindow& window, KeyRelease why) override;
    bool holdsKeyboard(QWindow& window) override;
    void keepAbove(QWindow& window, bool on) override;
    bool canExcludeFromCapture() const override { return false; }
    QString captureExclusionUnavailableReason() const override;

private:
    X11SelectionOwner compositor_;
    X11FocusReturn focus_;
    X11StackingGuard guard_;
    QPointer<QWindow> guarded_;
};

}  // namespace orbly::platform
