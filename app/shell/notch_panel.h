#pragma once

#include <QQuickWindow>
#include <QRect>
#include <QRegion>

#include <memory>
#include <optional>

class QQmlEngine;
class QQuickItem;

namespace orbly {

class CaptureShield;
class ReleasedViewSweep;
class SurfaceShaper;
namespace platform {
class PanelWindowSystem;
}

// The borderless, transparent window of the notch and of the panels hanging under it:
// above other windows on every workspace, never focused by the desktop on its own, yet
// able to become key when asked. A new panel lets every click through until its owner
// turns pointer events on. Main thread only.
class NotchPanel : public QQuickWindow {
    Q_OBJECT
public:
    // `contentRect` is in desktop coordinates (top-left origin, logical pixels).
    NotchPanel(const QRect& contentRect, platform::PanelWindowSystem& system, CaptureShield& shield);
    ~NotchPanel() override;

    bool ignoresMouseEvents() const { return ignoresMouseEvents_; }
    // Off: pointer events are taken inside `region` (window coordinates) and pass through
    // elsewhere. On: clicks pass through everywhere but `held`, which always takes them.
    void setIgnoresMouseEvents(bool ignores, const std::optional<QRect>& region = std::nullopt,
                               const QRect& held = {});
    const std::optional<QRect>& inputRegion() const { return inputRegion_; }
    // What the window system was given: the region (when taken) and `held`.
    const QRegion& inputShape() const { return inputShape_; }

    // The item whose outline is everything the panel draws, a notch outline (MorphShape)
    // or a rounded rectangle: without a compositing manager the window is cut to it (null:
    // left whole).
    void setOutlineItem(QQuickItem* item);

    // Stacking among the app's panels (X11 stacks override-redirect windows in raise
    // order): a panel ordered front is raised, then every shown panel of a higher level.
    int level() const { return level_; }
    void setLevel(int level) { level_ = level; }

    // Shown, raised above other windows and kept there.
    void orderFront();
    void orderOut();
    bool isOrderedFront() const { return isVisible(); }

    // Takes the keyboard (a text field in it can be typed into).
    void makeKey();
    void resignKey();
    // While on, letting go of the keyboard comes of a press into another window.
    void setPressingElsewhere(bool on) { pressingElsewhere_ = on; }
    bool isKey() const { return isActive(); }
    // Whether the panel holds the keyboard as the display server says now.
    bool holdsKeyboard();

    // A view of the panel was released: its memory goes back a moment later, once the
    // deferred deletions ran (with the hidden window's scene graph caches).
    Q_INVOKABLE void viewReleased();
    ReleasedViewSweep& releasedViewSweep() { return *releasedViewSweep_; }

private:
    platform::PanelWindowSystem& system_;
    int level_ = 0;
    bool ignoresMouseEvents_ = true;
    bool pressingElsewhere_ = false;
    std::optional<QRect> inputRegion_;
    QRegion inputShape_;
    std::unique_ptr<SurfaceShaper> shaper_;
    ReleasedViewSweep* releasedViewSweep_;
};

// Puts a QML view into a panel: the root item fills the panel and resizes with it,
// draws in the dark appearance on a transparent background.
class NotchHostingView {
public:
    // Creates `url`'s component with the initial properties as the panel's content.
    // Returns null and logs the errors when the component does not load.
    static QQuickItem* install(NotchPanel& panel, QQmlEngine& engine, const QUrl& url,
                               const QVariantMap& properties);
};

}  // namespace orbly
