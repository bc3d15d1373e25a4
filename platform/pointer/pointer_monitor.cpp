/*
 * Watches pointer motion through the X RECORD extension and turns it into a signal on the
 * monitor's own thread. start opens two connections, creates a recording context and runs a reader
 * thread that blocks on the data connection. The reader posts at most one queued call at a time,
 * and that call emits moved. stop disables the context from the control connection, which ends the
 * reader, and closes the connections after the join.
 */
#include "platform/pointer/pointer_monitor.h"

#include "kit/foundation/log_categories.h"

#include <QMetaObject>

#include <xcb/record.h>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <cstdlib>

namespace orbly::platform {

struct X11PointerMonitor::Connections {
    xcb_connection_t* control = nullptr;
    xcb_connection_t* data = nullptr;
    xcb_record_context_t context = 0;

    // Closes whatever was opened, so the early returns in start need no cleanup of their own.
    ~Connections() {
        if (data) {
            xcb_disconnect(data);
        }
        if (control) {
            xcb_disconnect(control);
        }
    }
};

X11PointerMonitor::X11PointerMonitor(QObject* parent)
    : PointerMonitor(parent), pending_(std::make_shared<std::atomic<bool>>(false)) {}

X11PointerMonitor::~X11PointerMonitor() {
    stop();
}

bool X11PointerMonitor::start() {
    if (running_) {
        return true;
    }
    auto c = std::make_unique<Connections>();
    // RECORD needs two connections: the data connection blocks in the enabled context,
    // the control connection can still disable it.
    c->control = xcb_connect(nullptr, nullptr);
    c->data = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c->control) || xcb_connection_has_error(c->data)) {
        qCWarning(lcPlatform) << "pointer monitor: no X display";
        return false;
    }
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c->control, &xcb_record_id);
    if (!ext || !ext->present) {
        qCWarning(lcPlatform) << "pointer monitor: the X server has no RECORD extension";
        return false;
    }
    c->context = xcb_generate_id(c->control);
    xcb_record_range_t range{};
    // First and last are the same event, so the server records motion only, without keys or
    // buttons.
    range.device_events.first = XCB_MOTION_NOTIFY;
    range.device_events.last = XCB_MOTION_NOTIFY;
    xcb_record_client_spec_t spec = XCB_RECORD_CS_ALL_CLIENTS;
    // Waits for the server's answer. The context must exist before the other connection enables
    // it, and requests on two connections have no order between them.
    xcb_generic_error_t* error =
        xcb_request_check(c->control, xcb_record_create_context_checked(c->control, c->context, 0, 1, 1, &spec, &range));
    if (error) {
        qCWarning(lcPlatform) << "pointer monitor: RECORD refused the context, error" << error->error_code;
        std::free(error);
        return false;
    }

    xcb_connection_t* data = c->data;
    const xcb_record_context_t context = c->context;
    const xcb_record_enable_context_cookie_t cookie = xcb_record_enable_context(data, context);
    xcb_flush(data);
    connections_ = std::move(c);
    running_ = true;

    // The thread ends before this object does (stop joins it); a notification still
    // queued when the object goes is dropped with it.
    X11PointerMonitor* self = this;
    auto pending = pending_;
    reader_ = std::thread([data, cookie, self, pending] {
        for (;;) {
            xcb_record_enable_context_reply_t* reply = xcb_record_enable_context_reply(data, cookie, nullptr);
            if (!reply) {
                return;
            }
            const bool endOfData = reply->category == 5;  // EndOfData
            const bool fromServer = reply->category == 0;
            const int length = xcb_record_enable_context_data_length(reply);
            std::free(reply);
            if (endOfData) {
                return;
            }
            // exchange returns the old value: of three moves read before the main thread runs, the
            // first sees false and queues a call, the other two see true and queue nothing.
            if (fromServer && length > 0 && !pending->exchange(true)) {
                QMetaObject::invokeMethod(
                    self,
                    [self, pending] {
                        // Cleared before the signal, so a move that arrives while receivers are
                        // running queues a new call and is not lost.
                        pending->store(false);
                        // stop may have run after this call was queued.
                        if (self->running_) {
                            Q_EMIT self->moved();
                        }
                    },
                    Qt::QueuedConnection);
            }
        }
    });
    return true;
}

void X11PointerMonitor::stop() {
    if (!running_) {
        return;
    }
    running_ = false;
    xcb_record_disable_context(connections_->control, connections_->context);
    // xcb buffers requests. Unsent, the disable would never reach the server, and the join below
    // would wait on a blocked reader.
    xcb_flush(connections_->control);
    if (reader_.joinable()) {
        reader_.join();
    }
    xcb_record_free_context(connections_->control, connections_->context);
    xcb_flush(connections_->control);
    // Only after the join, since the reader uses the data connection through a raw pointer.
    connections_.reset();
}

}  // namespace orbly::platform
