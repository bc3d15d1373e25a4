#pragma once

#include <QObject>
#include <QPointer>
#include <QRegion>

#include <optional>

class QQuickItem;
class QQuickWindow;

namespace orbly {

namespace platform {
class PanelWindowSystem;
}

// Without a compositing manager the clear pixels of a transparent window come out
// black, so the window is cut to what it draws: the outline of its surface, followed
// frame by frame as the outline animates (after each animation step, before the frame
// is drawn). While a compositing manager runs the window keeps its whole rectangle and
// its alpha channel decides. Main thread only.
class SurfaceShaper : public QObject {
    Q_OBJECT
public:
    SurfaceShaper(QQuickWindow& window, platform::PanelWindowSystem& system);

    // The item whose outline is everything the window draws: a notch outline (MorphShape)
    // or a rounded rectangle (its `radius`); null: none (the window is then left unshaped).
    void setOutlineItem(QQuickItem* item);
    // What the window draws now, in window coordinates (logical pixels): empty while the
    // outline item is hidden.
    QRegion drawnRegion() const;
    // Brings the window's shape up to date.
    void update();

private:
    QQuickWindow& window_;
    platform::PanelWindowSystem& system_;
    QPointer<QQuickItem> item_;
    // What the window was last given; none: unshaped.
    std::optional<QRegion> applied_;
};

}  // namespace orbly
