/*
 * Looks the icon up anew on each paint and draws it over the whole item; with no icon to be had
 * the item stays blank.
 */
#include "corvana/ui/onboarding/onboarding_app_icon.h"

#include <QGuiApplication>
#include <QPainter>
#include <QQuickWindow>

namespace corvana {

CorvanaOnboardingAppIcon::CorvanaOnboardingAppIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setMipmap(true);
}

QIcon CorvanaOnboardingAppIcon::applicationIcon() {
    QIcon icon = QGuiApplication::windowIcon();
    if (icon.isNull() && !QGuiApplication::desktopFileName().isEmpty()) {
        icon = QIcon::fromTheme(QGuiApplication::desktopFileName());
    }
    return icon;
}

void CorvanaOnboardingAppIcon::paint(QPainter* painter) {
    const QIcon icon = applicationIcon();
    if (icon.isNull()) {
        return;
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Rounds outwards to whole units: an item 20.5 wide asks for an icon 21 wide.
    const QRect area = boundingRect().toAlignedRect();
    const qreal scale = window() ? window()->effectiveDevicePixelRatio() : 1;
    // QIcon may return a smaller pixmap than asked; drawing into `area` stretches it to fit.
    const QPixmap pixmap = icon.pixmap(area.size(), scale);
    painter->drawPixmap(area, pixmap);
}

}  // namespace corvana
