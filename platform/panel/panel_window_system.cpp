#include "platform/panel/panel_window_system.h"

#include <QSurfaceFormat>
#include <QWindow>

namespace orbly::platform {

void configurePanelWindow(QWindow& window) {
    // Override-redirect (BypassWindowManagerHint): no frame, no focus from the window
    // manager or from clicks (Qt does not activate such windows on a press), no taskbar
    // entry, on every workspace. StaysOnTop adds _NET_WM_STATE_ABOVE for the tools that
    // read it; window managers do not stack override-redirect windows.
    window.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint |
                    Qt::NoDropShadowWindowHint);
    QSurfaceFormat format = window.format();
    format.setAlphaBufferSize(8);
    window.setFormat(format);
}

void FakePanelWindowSystem::configure(QWindow& window) {
    ++configureCount;
    configurePanelWindow(window);
}

void FakePanelWindowSystem::setInputRegion(QWindow& window, const QRegion& region) {
    ++inputRegionChanges;
    regions_.insert(&window, region);
}

void FakePanelWindowSystem::setShape(QWindow& window, const std::optional<QRegion>& region) {
    ++shapeChanges;
    shapes_.insert(&window, region);
}

void FakePanelWindowSystem::makeKey(QWindow&) {
    ++makeKeyCount;
}

void FakePanelWindowSystem::resignKey(QWindow&, KeyRelease why) {
    ++resignKeyCount;
    lastRelease = why;
}

void FakePanelWindowSystem::keepAbove(QWindow& window, bool on) {
    above_.insert(&window, on);
}

QString FakePanelWindowSystem::captureExclusionUnavailableReason() const {
    return excludes ? QString() : QStringLiteral("unavailable in the fake");
}

void FakePanelWindowSystem::setCompositing(bool compositing) {
    if (compositing_ != compositing) {
        compositing_ = compositing;
        Q_EMIT compositingChanged(compositing);
    }
}

}  // namespace orbly::platform
