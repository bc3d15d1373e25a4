/*
 * Gives an X window a picture as its background by uploading it to a pixmap on the server, which
 * can then show it without any drawing by the client. set() checks that Qt runs on xcb and that
 * the window's pixels are laid out like QImage's, then converts the picture, sends it in strips
 * and attaches the pixmap; clear() takes the background away. Both borrow Qt's own connection and
 * flush it, since the requests could otherwise wait in its buffer.
 */
#include "platform/panel/x11_window_background.h"

#include <QGuiApplication>
#include <QImage>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace orbly::platform {

namespace {

xcb_connection_t* x11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Whether the server stores pixels of that depth as 32-bit little-endian words, which is
// the memory layout of QImage's 32-bit formats.
bool takesImageBytes(xcb_connection_t* c, std::uint8_t depth) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        return false;
    }
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats)) {
        // Depth is not storage size: pixels of depth 24 usually take 32 bits, but a server may
        // pack them into 24, which would not match QImage's rows.
        if (formats.data->depth == depth) {
            return formats.data->bits_per_pixel == 32;
        }
    }
    return false;
}

}  // namespace

bool X11WindowBackground::set(QWindow& window, const QImage& picture) {
    xcb_connection_t* c = x11Connection();
    if (!c || picture.isNull()) {
        return false;
    }
    const auto id = static_cast<xcb_window_t>(window.winId());
    // This waits for the server's answer. xcb allocates replies with malloc, hence std::free.
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr), std::free);
    if (!geometry || (geometry->depth != 24 && geometry->depth != 32) || !takesImageBytes(c, geometry->depth)) {
        return false;
    }
    // A window of depth 32 has alpha, which compositors expect premultiplied; at depth 24 there is
    // none to keep.
    const QImage pixels = picture.convertToFormat(geometry->depth == 32 ? QImage::Format_ARGB32_Premultiplied
                                                                       : QImage::Format_RGB32);
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, geometry->depth, pixmap, id, std::uint16_t(pixels.width()), std::uint16_t(pixels.height()));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    // In strips that fit a request.
    const std::size_t stride = std::size_t(pixels.bytesPerLine());
    // The limit comes in units of 4 bytes, and 64 bytes are kept back for the request's header. A
    // limit of 65535 units leaves 262076 bytes, so rows of 7680 bytes (1920 pixels) go out 34 at a
    // time.
    const std::size_t room = std::size_t(xcb_get_maximum_request_length(c)) * 4 - 64;
    const int rowsPerStrip = std::max(1, int(room / stride));
    for (int top = 0; top < pixels.height(); top += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, pixels.height() - top);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, std::uint16_t(pixels.width()), std::uint16_t(rows), 0,
                      std::int16_t(top), 0, geometry->depth, std::uint32_t(stride * std::size_t(rows)),
                      pixels.constScanLine(top));
    }
    // This repaints nothing by itself: the server uses the background when the window is next
    // mapped or exposed.
    xcb_change_window_attributes(c, id, XCB_CW_BACK_PIXMAP, &pixmap);
    // The window holds the pixmap as long as it needs it.
    xcb_free_gc(c, gc);
    xcb_free_pixmap(c, pixmap);
    xcb_flush(c);
    return true;
}

void X11WindowBackground::clear(QWindow& window) {
    xcb_connection_t* c = x11Connection();
    if (!c) {
        return;
    }
    // With None the server leaves newly exposed areas as they are instead of filling them.
    const std::uint32_t none = XCB_BACK_PIXMAP_NONE;
    xcb_change_window_attributes(c, static_cast<xcb_window_t>(window.winId()), XCB_CW_BACK_PIXMAP, &none);
    xcb_flush(c);
}

}  // namespace orbly::platform
