/*
 * Lets the user pick a colour from the screen with a crosshair pointer and a magnifying loupe.
 * sample() stores the completion and grabs pointer and keyboard. The connection's events then
 * reach handle(), which moves the loupe, reads the pixel at a left press and ends the sample at
 * the release, a right press or Escape. Each of these endings, and a refused grab, goes through
 * finish(), which releases the grabs and queues the answer. done_ is the shared state that marks a
 * sample in progress.
 */
#include "platform/input/color_sampler.h"

#include "kit/foundation/log_categories.h"
#include "platform/input/x11_connection.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRasterWindow>
#include <QScreen>

#include <xcb/xcb_keysyms.h>

#include <X11/keysym.h>

#include <bit>

namespace orbly::platform {

namespace {

constexpr std::uint16_t kCrosshairGlyph = 34;  // XC_crosshair of the cursor font
constexpr int kLoupeOffset = 24;

// Cuts one colour component out of a pixel and scales it to 0..1. For pixel 0x336699 and mask
// 0xff00 the shift is 8 and the maximum 0xff, so the result is 0x66 / 0xff = 0.4. The mask's bits
// must be contiguous. A zero mask returns early, since it would give a shift of 32, which is
// undefined for a 32-bit value.
double maskedComponent(std::uint32_t pixel, std::uint32_t mask) {
    if (mask == 0) {
        return 0;
    }
    const int shift = std::countr_zero(mask);
    const std::uint32_t maximum = mask >> shift;
    return static_cast<double>((pixel & mask) >> shift) / maximum;
}

}  // namespace

SampledColor colorFromPixel(std::uint32_t pixel, std::uint32_t redMask, std::uint32_t greenMask,
                            std::uint32_t blueMask) {
    return {maskedComponent(pixel, redMask), maskedComponent(pixel, greenMask), maskedComponent(pixel, blueMask)};
}

// The magnified pixels round the pointer, drawn beside it and never under it, so that the
// pixels it shows and the one a click reads are the desktop's. It takes no input.
class X11Loupe final : public QRasterWindow {
public:
    X11Loupe() {
        setFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                 Qt::WindowTransparentForInput | Qt::BypassWindowManagerHint);
        // The 2 is a border of one pixel on each side, which paintEvent() leaves black by drawing
        // the image into the inner rectangle.
        const int side = X11ColorSampler::loupePixels * X11ColorSampler::loupeZoom + 2;
        resize(side, side);
    }
    void setPixels(QImage image) {
        image_ = std::move(image);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect whole(QPoint(0, 0), size());
        painter.fillRect(whole, Qt::black);
        const QRect inner = whole.adjusted(1, 1, -1, -1);
        if (!image_.isNull()) {
            painter.drawImage(inner, image_);
        }
        // The pixel a click takes, framed.
        const int zoom = X11ColorSampler::loupeZoom;
        // If loupePixels were 11 and loupeZoom 8, middle would be 5 and the frame would start at 1
        // + 5 * 8 = 41. drawRect() outlines reach one pixel past the given size, hence zoom - 1.
        const int middle = X11ColorSampler::loupePixels / 2;
        painter.setPen(QColor(255, 255, 255));
        painter.drawRect(1 + middle * zoom, 1 + middle * zoom, zoom - 1, zoom - 1);
    }

private:
    QImage image_;
};

X11ColorSampler::X11ColorSampler(QByteArray displayName) : displayName_(std::move(displayName)) {}

X11ColorSampler::~X11ColorSampler() {
    // done_ is set while a sample is running, and so are the grabs. They are released here, but
    // the waiting completion is not called.
    if (done_ && connection_) {
        xcb_ungrab_pointer(connection_->get(), XCB_CURRENT_TIME);
        xcb_ungrab_keyboard(connection_->get(), XCB_CURRENT_TIME);
        xcb_flush(connection_->get());
    }
}

void X11ColorSampler::sample(Completion done) {
    if (done_) {
        // A request during a running sample gets an empty answer and leaves that sample alone. The
        // call is queued, as in finish(), so a completion does not run inside sample().
        QMetaObject::invokeMethod(QCoreApplication::instance(), [done = std::move(done)] { done({}); },
                                  Qt::QueuedConnection);
        return;
    }
    // Set before grab(), because finish() needs it to report a refusal and handle() drops events
    // while it is empty.
    done_ = std::move(done);
    picked_.reset();
    pressed_ = false;
    if (!grab()) {
        finish({std::nullopt, true});
    }
}

bool X11ColorSampler::grab() {
    // Connection, cursor and Escape keycode are kept for later samples. A connection in error is
    // replaced, and the cursor is then made anew because its id belongs to the old connection.
    if (!connection_ || connection_->hasError()) {
        connection_.reset();
        auto opened = X11Connection::open(displayName_);
        if (!opened) {
            logFailure(lcPlatform(), QStringLiteral("colour sampler"), opened.error().description());
            return false;
        }
        connection_ = std::move(*opened);
        connection_->setEventHandler([this](const xcb_generic_event_t& event) { handle(&event); });
        xcb_connection_t* c = connection_->get();
        const xcb_font_t font = xcb_generate_id(c);
        xcb_open_font(c, font, 6, "cursor");
        cursor_ = xcb_generate_id(c);
        // In the cursor font each shape is followed by its mask, hence the + 1. Black on a white
        // mask keeps the crosshair visible on dark and light pixels.
        xcb_create_glyph_cursor(c, cursor_, font, font, kCrosshairGlyph, kCrosshairGlyph + 1, 0, 0, 0, 0xffff,
                                0xffff, 0xffff);
        xcb_close_font(c, font);
        std::unique_ptr<xcb_key_symbols_t, void (*)(xcb_key_symbols_t*)> symbols(xcb_key_symbols_alloc(c),
                                                                                 xcb_key_symbols_free);
        if (symbols) {
            XcbPointer<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols.get(), XK_Escape));
            // No key has keycode 0, so handle() takes it to mean that there is no Escape key to
            // look for.
            escapeKeycode_ = codes ? codes.get()[0] : 0;
        }
    }
    xcb_connection_t* c = connection_->get();
    const auto mask = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;
    XcbPointer<xcb_grab_pointer_reply_t> pointer(xcb_grab_pointer_reply(
        c,
        xcb_grab_pointer(c, 0, connection_->root(), mask, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                         cursor_, XCB_CURRENT_TIME),
        nullptr));
    if (!pointer || pointer->status != XCB_GRAB_STATUS_SUCCESS) {
        qCWarning(lcPlatform).noquote() << "colour sampler: the pointer grab was refused, status"
                                        << (pointer ? int(pointer->status) : -1);
        return false;
    }
    // The keyboard is grabbed so that Escape arrives here whichever window has the focus.
    XcbPointer<xcb_grab_keyboard_reply_t> keyboard(xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, connection_->root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    if (!keyboard || keyboard->status != XCB_GRAB_STATUS_SUCCESS) {
        qCWarning(lcPlatform).noquote() << "colour sampler: the keyboard grab was refused, status"
                                        << (keyboard ? int(keyboard->status) : -1);
        // Both grabs or neither: the pointer must not stay captured when the sample cannot start.
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        xcb_flush(c);
        return false;
    }
    qCDebug(lcPlatform) << "colour sampler: pointer and keyboard grabbed";
    // The loupe is a window: only with a GUI application.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && !loupe_) {
        loupe_ = std::make_unique<X11Loupe>();
    }
    // Shows the loupe at once, without waiting for the first motion event.
    XcbPointer<xcb_query_pointer_reply_t> where(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, connection_->root()), nullptr));
    if (where) {
        moveLoupe(where->root_x, where->root_y);
    }
    // Events the round trips pulled into xcb's queue.
    connection_->dispatchSoon();
    return true;
}

void X11ColorSampler::handle(const void* raw) {
    const auto& event = *static_cast<const xcb_generic_event_t*>(raw);
    // The connection and its handler outlive a sample, so events still in the queue after finish()
    // arrive here and are dropped.
    if (!done_) {
        return;
    }
    switch (event.response_type & 0x7f) {
    case XCB_MOTION_NOTIFY: {
        const auto& motion = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
        moveLoupe(motion.root_x, motion.root_y);
        break;
    }
    case XCB_BUTTON_PRESS: {
        const auto& press = reinterpret_cast<const xcb_button_press_event_t&>(event);
        if (press.detail == 1) {
            // Read at the press, answered at the release, so that the release goes to no
            // window underneath.
            picked_ = pixelAt(press.root_x, press.root_y);
            pressed_ = true;
        } else if (press.detail == 3) {
            finish({});
        }
        break;
    }
    case XCB_BUTTON_RELEASE: {
        const auto& release = reinterpret_cast<const xcb_button_release_event_t&>(event);
        // pressed_ rules out the release of a button that was already down when the grab began,
        // for which no pixel was read.
        if (release.detail == 1 && pressed_) {
            finish({picked_, false});
        }
        break;
    }
    case XCB_KEY_PRESS: {
        const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(event);
        if (escapeKeycode_ != 0 && key.detail == escapeKeycode_) {
            finish({});
        }
        break;
    }
    default:
        break;
    }
}

// Reads one pixel of the root window and decodes it with the root visual's masks. Gives nothing
// when the server refuses the read or the visual is not found. The wait may pull events into xcb's
// queue; the dispatch() loop that called handle() goes on to take them.
std::optional<SampledColor> X11ColorSampler::pixelAt(int x, int y) {
    xcb_connection_t* c = connection_->get();
    XcbPointer<xcb_get_image_reply_t> image(xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, connection_->root(), static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), 1, 1, ~0u),
        nullptr));
    if (!image) {
        return std::nullopt;
    }
    const std::uint8_t* data = xcb_get_image_data(image.get());
    const int length = xcb_get_image_data_length(image.get());
    const xcb_setup_t* setup = xcb_get_setup(c);
    std::uint32_t pixel = 0;
    const int bytes = std::min(length, 4);
    for (int i = 0; i < bytes; ++i) {
        // The server states its byte order at setup. Bytes 99 66 33 00, least significant first,
        // give 0x00336699; most significant first, the shifts run 24, 16, 8, 0 and 00 33 66 99
        // gives the same.
        const int shift = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST ? 8 * i : 8 * (bytes - 1 - i);
        pixel |= static_cast<std::uint32_t>(data[i]) << shift;
    }
    const xcb_screen_t* screen = connection_->screen();
    // The screen carries only the id of its root visual, so the masks have to be looked up among
    // the visuals of each depth.
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem; xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
            if (visuals.data->visual_id == screen->root_visual) {
                return colorFromPixel(pixel, visuals.data->red_mask, visuals.data->green_mask,
                                      visuals.data->blue_mask);
            }
        }
    }
    return std::nullopt;
}

void X11ColorSampler::moveLoupe(int x, int y) {
    if (!loupe_) {
        return;
    }
    xcb_connection_t* c = connection_->get();
    const int half = loupePixels / 2;
    const xcb_screen_t* screen = connection_->screen();
    XcbPointer<xcb_get_image_reply_t> reply(xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, connection_->root(), static_cast<std::int16_t>(x - half),
                      static_cast<std::int16_t>(y - half), loupePixels, loupePixels, ~0u),
        nullptr));
    // Near an edge the server refuses the square: the loupe keeps its last picture.
    if (reply && reply->depth == 24 && xcb_get_image_data_length(reply.get()) >= loupePixels * loupePixels * 4) {
        // This QImage only borrows the reply's memory, which is freed when the function returns;
        // copy() gives the loupe pixels of its own.
        QImage image(xcb_get_image_data(reply.get()), loupePixels, loupePixels, loupePixels * 4,
                     QImage::Format_RGB32);
        loupe_->setPixels(image.copy());
    }
    // Below and right of the pointer, turned to the other side at the screen's edges.
    const double ratio = loupe_->devicePixelRatio();
    // X11 counts device pixels and Qt scaled ones, so the position is worked out in device pixels
    // and divided by the ratio at the end. At ratio 2 a loupe 100 wide takes 200. With x = 1800 on
    // a screen 1920 wide, 1800 + 24 + 200 passes the edge, so left becomes 1800 - 24 - 200 = 1576
    // and Qt is given 788.
    const int side = static_cast<int>(loupe_->width() * ratio);
    int left = x + kLoupeOffset;
    int top = y + kLoupeOffset;
    if (left + side > screen->width_in_pixels) {
        left = x - kLoupeOffset - side;
    }
    if (top + side > screen->height_in_pixels) {
        top = y - kLoupeOffset - side;
    }
    loupe_->setPosition(static_cast<int>(left / ratio), static_cast<int>(top / ratio));
    if (!loupe_->isVisible()) {
        loupe_->show();
    }
}

// Ungrabbing without a grab has no effect, so a refused start can end here too.
void X11ColorSampler::finish(SampleResult result) {
    if (connection_) {
        xcb_ungrab_pointer(connection_->get(), XCB_CURRENT_TIME);
        xcb_ungrab_keyboard(connection_->get(), XCB_CURRENT_TIME);
        xcb_flush(connection_->get());
    }
    if (loupe_) {
        loupe_->hide();
    }
    pressed_ = false;
    Completion done = std::move(done_);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly to mark the
    // sampler as idle.
    done_ = nullptr;
    if (done) {
        // The queued call holds the completion and result by value and not the sampler, so the
        // completion may start another sample or destroy the sampler.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done = std::move(done), result] { done(result); }, Qt::QueuedConnection);
    }
}

}  // namespace orbly::platform
