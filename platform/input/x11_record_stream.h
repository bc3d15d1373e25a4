#pragma once

#include "platform/input/input_error.h"
#include "platform/input/x11_connection.h"

#include <xcb/record.h>
#include <xcb/xcbext.h>

#include <expected>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace orbly::platform {

// A listen-only stream of the server's device events (keys, buttons, motion) through the
// RECORD extension: nothing is grabbed, every client keeps receiving its events. The
// context is made on a control connection; its data arrives on a second connection of its
// own, read on the main thread when its socket turns readable.
class X11RecordStream {
public:
    // Each recorded event (32 bytes, core layout), then one call when a batch read at once
    // is done, so callers can merge what piled up.
    struct Handlers {
        std::function<void(const xcb_generic_event_t&)> event;
        std::function<void()> batchEnd;
    };

    static std::expected<std::unique_ptr<X11RecordStream>, InputError> start(X11Connection& control,
                                                                            std::uint8_t firstDeviceEvent,
                                                                            std::uint8_t lastDeviceEvent,
                                                                            Handlers handlers);
    // Disables and frees the context, closes the data connection.
    ~X11RecordStream();
    X11RecordStream(const X11RecordStream&) = delete;
    X11RecordStream& operator=(const X11RecordStream&) = delete;

private:
    X11RecordStream(X11Connection& control, xcb_connection_t* data, xcb_record_context_t context, Handlers handlers);
    void read();

    X11Connection& control_;
    xcb_connection_t* data_ = nullptr;
    xcb_record_context_t context_ = 0;
    unsigned int sequence_ = 0;
    Handlers handlers_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace orbly::platform
