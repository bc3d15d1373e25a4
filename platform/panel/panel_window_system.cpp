#include "platform/panel/panel_window_system.h"

#include <QGuiApplication>
#include <QSurfaceFormat>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace orbly::platform {

namespace {

xcb_connection_t* x11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

Qt::WindowFlags panelFlags() {
    // Override-redirect (BypassWindowManagerHint): no frame, no focus from the window
    // manager or from clicks (Qt does not activate such windows on a press), no taskbar
    // entry, on every workspace. StaysOnTop adds _NET_WM_STATE_ABOVE for compositors.
    return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint |
           Qt::NoDropShadowWindowHint;
}

void transparentFormat(QWindow& window) {
    QSurfaceFormat format = window.format();
    format.setAlphaBufferSize(8);
    window.setFormat(format);
}

}  // namespace

void X11PanelWindowSystem::configure(QWindow& window) {
    window.setFlags(panelFlags());
    transparentFormat(window);
}

void X11PanelWindowSystem::setInputRegion(QWindow& window, const std::optional<QRect>& region) {
    xcb_connection_t* c = x11Connection();
    if (!c) {
        return;
    }
    const auto id = static_cast<xcb_window_t>(window.winId());
    xcb_rectangle_t rect{};
    int count = 0;
    if (region && !region->isEmpty()) {
        rect.x = static_cast<int16_t>(region->x());
        rect.y = static_cast<int16_t>(region->y());
        rect.width = static_cast<uint16_t>(region->width());
        rect.height = static_cast<uint16_t>(region->height());
        count = 1;
    }
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0,
                         static_cast<uint32_t>(count), &rect);
    xcb_flush(c);
}

void X11PanelWindowSystem::makeKey(QWindow& window) {
    // Qt gives an override-redirect window the input focus itself (SetInputFocus).
    window.requestActivate();
}

void X11PanelWindowSystem::resignKey(QWindow& window) {
    xcb_connection_t* c = x11Connection();
    if (!c || !window.isActive()) {
        return;
    }
    // Focus goes back to whatever window is under the pointer, as the desktop had it
    // before the panel took the keyboard.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    xcb_flush(c);
}

QString X11PanelWindowSystem::captureExclusionUnavailableReason() const {
    return QStringLiteral("X11 cannot keep a window out of screenshots or screen sharing.");
}

void FakePanelWindowSystem::configure(QWindow& window) {
    ++configureCount;
    window.setFlags(panelFlags());
    transparentFormat(window);
}

void FakePanelWindowSystem::setInputRegion(QWindow& window, const std::optional<QRect>& region) {
    ++inputRegionChanges;
    regions_.insert(&window, region);
}

void FakePanelWindowSystem::makeKey(QWindow&) {
    ++makeKeyCount;
}

void FakePanelWindowSystem::resignKey(QWindow&) {
    ++resignKeyCount;
}

QString FakePanelWindowSystem::captureExclusionUnavailableReason() const {
    return excludes ? QString() : QStringLiteral("unavailable in the fake");
}

std::optional<QRect> FakePanelWindowSystem::inputRegion(const QWindow* window) const {
    return regions_.value(window);
}

}  // namespace orbly::platform
