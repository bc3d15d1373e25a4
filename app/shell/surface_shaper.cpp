#include "app/shell/surface_shaper.h"

#include "app/shell/morph_shape_item.h"
#include "platform/panel/panel_window_system.h"

#include <QPainterPath>
#include <QQuickWindow>

namespace orbly {

SurfaceShaper::SurfaceShaper(QQuickWindow& window, platform::PanelWindowSystem& system)
    : window_(window), system_(system) {
    connect(&window_, &QQuickWindow::afterAnimating, this, &SurfaceShaper::update);
    connect(&window_, &QWindow::visibleChanged, this, &SurfaceShaper::update);
    connect(&system_, &platform::PanelWindowSystem::compositingChanged, this, &SurfaceShaper::update);
}

void SurfaceShaper::setOutlineItem(MorphShapeItem* item) {
    item_ = item;
    update();
}

QRegion SurfaceShaper::drawnRegion() const {
    if (!item_ || !item_->isVisible()) {
        return {};
    }
    bool ok = false;
    const QTransform toWindow = item_->itemTransform(nullptr, &ok);
    if (!ok) {
        return {};
    }
    const QPolygonF polygon = toWindow.map(item_->outline()).toFillPolygon();
    return QRegion(polygon.toPolygon(), Qt::WindingFill);
}

void SurfaceShaper::update() {
    std::optional<QRegion> wanted;
    if (item_ && !system_.isCompositing()) {
        wanted = drawnRegion();
    }
    if (wanted == applied_) {
        return;
    }
    applied_ = wanted;
    system_.setShape(window_, wanted);
}

}  // namespace orbly
