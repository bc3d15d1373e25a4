#include "platform/panel/x11_panel_window_system.h"

#include <QGuiApplication>
#include <QLoggingCategory>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cmath>
#include <vector>

namespace orbly::platform {

Q_LOGGING_CATEGORY(lcPanel, "app.corvana.orbly.platform.panel")

namespace {

xcb_connection_t* x11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// A region in logical pixels as the device pixels X counts in.
std::vector<xcb_rectangle_t> deviceRectangles(const QRegion& region, double scale) {
    std::vector<xcb_rectangle_t> rectangles;
    for (const QRect& r : region) {
        const int left = int(std::floor(r.x() * scale));
        const int top = int(std::floor(r.y() * scale));
        const int right = int(std::ceil((r.x() + r.width()) * scale));
        const int bottom = int(std::ceil((r.y() + r.height()) * scale));
        rectangles.push_back({static_cast<int16_t>(left), static_cast<int16_t>(top),
                              static_cast<uint16_t>(right - left), static_cast<uint16_t>(bottom - top)});
    }
    return rectangles;
}

void setRegion(QWindow& window, xcb_shape_kind_t kind, const QRegion& region) {
    xcb_connection_t* c = x11Connection();
    if (!c) {
        return;
    }
    const auto rectangles = deviceRectangles(region, window.devicePixelRatio());
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED,
                         static_cast<xcb_window_t>(window.winId()), 0, 0, static_cast<uint32_t>(rectangles.size()),
                         rectangles.data());
    xcb_flush(c);
}

}  // namespace

X11PanelWindowSystem::X11PanelWindowSystem(QObject* parent)
    : PanelWindowSystem(parent), compositor_("_NET_WM_CM_S%1") {
    connect(&compositor_, &X11SelectionOwner::ownedChanged, this, &PanelWindowSystem::compositingChanged);
}

void X11PanelWindowSystem::configure(QWindow& window) {
    configurePanelWindow(window);
    if (x11Connection()) {
        compositor_.start();
    }
}

void X11PanelWindowSystem::setInputRegion(QWindow& window, const QRegion& region) {
    setRegion(window, XCB_SHAPE_SK_INPUT, region);
}

void X11PanelWindowSystem::setShape(QWindow& window, const std::optional<QRegion>& region) {
    if (region) {
        setRegion(window, XCB_SHAPE_SK_BOUNDING, *region);
        return;
    }
    if (xcb_connection_t* c = x11Connection()) {
        // No mask: the window's own rectangle again.
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, static_cast<xcb_window_t>(window.winId()), 0, 0,
                       XCB_NONE);
        xcb_flush(c);
    }
}

bool X11PanelWindowSystem::isCompositing() {
    // Off X11 there is nothing to shape; where the owner cannot be followed, the window
    // stays as it is.
    if (!x11Connection() || !compositor_.start()) {
        return true;
    }
    return compositor_.owned();
}

// The window manager never focuses an override-redirect window: the focus is set on it
// directly, after noting who had it.
void X11PanelWindowSystem::makeKey(QWindow& window) {
    if (x11Connection() && window.isVisible()) {
        focus_.take(static_cast<xcb_window_t>(window.winId()));
    } else {
        window.requestActivate();
    }
}

// Back to the window that had the keyboard (asking the window manager where one runs),
// unless the user has focused another window since; see X11FocusReturn.
void X11PanelWindowSystem::resignKey(QWindow& window, KeyRelease why) {
    if (x11Connection()) {
        const FocusHandBack done =
            focus_.giveBack(static_cast<xcb_window_t>(window.winId()), why == KeyRelease::pressElsewhere);
        static const char* const kinds[] = {"kept where it is", "asked for", "given", "left to the pointer"};
        qCDebug(lcPanel).noquote() << "keyboard" << kinds[static_cast<int>(done.kind)]
                                   << QStringLiteral("0x%1").arg(done.window, 0, 16);
    }
}

bool X11PanelWindowSystem::holdsKeyboard(QWindow& window) {
    if (!x11Connection()) {
        return window.isActive();
    }
    return focus_.focused() == static_cast<xcb_window_t>(window.winId());
}

void X11PanelWindowSystem::keepAbove(QWindow& window, bool on) {
    if (!x11Connection()) {
        return;
    }
    if (on) {
        guarded_ = &window;
        guard_.watch(static_cast<xcb_window_t>(window.winId()));
    } else if (guarded_ == &window) {
        guarded_.clear();
        guard_.watch(XCB_WINDOW_NONE);
    }
}

QString X11PanelWindowSystem::captureExclusionUnavailableReason() const {
    return QStringLiteral("X11 cannot keep a window out of screenshots or screen sharing.");
}

}  // namespace orbly::platform
