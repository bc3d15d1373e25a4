#pragma once

#include <QQuickWindow>
#include <QRect>

#include <optional>

class QQmlEngine;
class QQuickItem;

namespace orbly {

class CaptureShield;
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

    bool ignoresMouseEvents() const { return ignoresMouseEvents_; }
    // Off: pointer events are taken inside `region` (window coordinates) and pass through
    // elsewhere. On: every click passes through.
    void setIgnoresMouseEvents(bool ignores, const std::optional<QRect>& region = std::nullopt);
    const std::optional<QRect>& inputRegion() const { return inputRegion_; }

    // Shown and raised above other windows.
    void orderFront();
    void orderOut();
    bool isOrderedFront() const { return isVisible(); }

    // Takes the keyboard (a text field in it can be typed into).
    void makeKey();
    void resignKey();
    bool isKey() const { return isActive(); }

private:
    platform::PanelWindowSystem& system_;
    bool ignoresMouseEvents_ = true;
    std::optional<QRect> inputRegion_;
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
