/*
 * Keeps a window's shape equal to the outline of one item while no compositing manager runs.
 * Signals from the window, the item and the window system all lead to update, which works out the
 * wanted shape and passes it on only if it differs from the last one applied.
 */
#include "app/shell/surface_shaper.h"

#include "app/shell/morph_shape_item.h"
#include "platform/panel/panel_window_system.h"

#include <QPainterPath>
#include <QQuickItem>
#include <QQuickWindow>

namespace orbly {

SurfaceShaper::SurfaceShaper(QQuickWindow& window, platform::PanelWindowSystem& system)
    : window_(window), system_(system) {
    connect(&window_, &QQuickWindow::afterAnimating, this, &SurfaceShaper::update);
    connect(&window_, &QWindow::visibleChanged, this, &SurfaceShaper::update);
    connect(&system_, &platform::PanelWindowSystem::compositingChanged, this, &SurfaceShaper::update);
}

void SurfaceShaper::setOutlineItem(QQuickItem* item) {
    if (item_ != item) {
        // Without this, the previous item would go on triggering updates.
        if (item_) {
            disconnect(item_, nullptr, this, nullptr);
        }
        item_ = item;
        // A resize that comes with no animation frame still moves the outline.
        if (item_) {
            connect(item_, &QQuickItem::widthChanged, this, &SurfaceShaper::update);
            connect(item_, &QQuickItem::heightChanged, this, &SurfaceShaper::update);
            connect(item_, &QQuickItem::visibleChanged, this, &SurfaceShaper::update);
        }
    }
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
    QPainterPath outline;
    if (const auto* morph = qobject_cast<const MorphShapeItem*>(item_.data())) {
        outline = morph->outline();
    } else {
        // An item without a radius property reads as 0, which gives square corners.
        const double radius = item_->property("radius").toDouble();
        outline.addRoundedRect(item_->boundingRect(), radius, radius);
    }
    const QPolygonF polygon = toWindow.map(outline).toFillPolygon();
    return QRegion(polygon.toPolygon(), Qt::WindingFill);
}

void SurfaceShaper::update() {
    // No value means unshaped; an empty region, as for a hidden item, cuts the window to nothing.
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
