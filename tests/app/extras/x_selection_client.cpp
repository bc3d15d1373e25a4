/*
 * Acts as a second X application that owns the clipboard, serves its contents and copies a text
 * when Control+C reaches its window. The constructor connects, creates the window and starts a
 * thread whose loop answers selection requests and key presses, while the caller's methods use the
 * same connection from their own thread. The offered formats and the selected text are shared by
 * both threads under one mutex. Taking the clipboard or the focus ends in a round trip, so the
 * server has handled the request when the call returns.
 */
#include "tests/app/extras/x_selection_client.h"

#include <xcb/xcb_keysyms.h>

#include <X11/keysym.h>

#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace orbly::testing {

XSelectionClient::XSelectionClient(const QByteArray& display) {
    connection_ = xcb_connect(display.constData(), nullptr);
    // xcb_connect returns an object even when it fails, and the destructor has to disconnect that
    // one too. ok_ stays false and no thread is started.
    if (xcb_connection_has_error(connection_)) {
        return;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    // XCB reads these in the order of the mask bits, lowest first: the back pixel, then the event
    // mask. Without the key press bit the loop would not see Control+C; selection requests arrive
    // without any mask.
    const std::uint32_t values[] = {0x336699, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 40, 40, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                      values);
    clipboard_ = atom("CLIPBOARD");
    targets_ = atom("TARGETS");
    xcb_flush(connection_);
    ok_ = true;
    // Started last, because the loop uses the window and the atoms set above.
    thread_ = std::thread([this] { run(); });
}

XSelectionClient::~XSelectionClient() {
    // The loop sees the flag within about 50 ms, the length of its wait. The thread must be joined
    // before the connection it uses is closed; after a failed connect there is none to join.
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    xcb_disconnect(connection_);
}

// Waits for the server's reply. The 0 asks the server to create the atom if the name is new;
// without a reply the result is XCB_ATOM_NONE.
xcb_atom_t XSelectionClient::atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
}

void XSelectionClient::own(Formats formats) {
    {
        std::lock_guard lock(mutex_);
        formats_ = std::move(formats);
    }
    // The formats are in place before the server can send the first request for them.
    takeClipboard();
}

// Runs on the caller's thread from own() and on the loop's thread after Control+C.
void XSelectionClient::takeClipboard() {
    xcb_set_selection_owner(connection_, window_, clipboard_, XCB_CURRENT_TIME);
    // A round trip: the server has made the change when this returns.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

bool XSelectionClient::ownsClipboard() const {
    auto* reply = xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, clipboard_), nullptr);
    const bool owns = reply && reply->owner == window_;
    std::free(reply);
    return owns;
}

void XSelectionClient::focus(const QByteArray& selected) {
    {
        std::lock_guard lock(mutex_);
        selected_ = selected;
    }
    xcb_map_window(connection_, window_);
    // The server refuses the focus to a window that isn't viewable, so the map request has to be
    // handled first.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void XSelectionClient::answer(const xcb_selection_request_event_t& request) {
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    // A notify without a property tells the requestor that it was refused. This stays so unless
    // one of the branches below writes data.
    notify.property = XCB_ATOM_NONE;
    // Older clients may leave the property out; the convention is then to use the target's atom as
    // the property.
    const xcb_atom_t property = request.property != XCB_ATOM_NONE ? request.property : request.target;
    // Held until the reply is sent, including the round trips of atom(), so own() and focus() wait
    // meanwhile.
    std::lock_guard lock(mutex_);
    if (request.target == targets_) {
        // With UTF8_STRING and STRING on offer the list holds three atoms, as TARGETS names itself
        // as well.
        std::vector<xcb_atom_t> atoms{targets_};
        for (const auto& [target, bytes] : formats_) {
            atoms.push_back(atom(target.constData()));
        }
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(atoms.size()), atoms.data());
        notify.property = property;
    } else {
        for (const auto& [target, bytes] : formats_) {
            if (atom(target.constData()) == request.target) {
                xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target,
                                    8, static_cast<std::uint32_t>(bytes.size()), bytes.constData());
                notify.property = property;
                break;
            }
        }
    }
    // Sent after the property is written, because the requestor reads it as soon as the notify
    // arrives.
    xcb_send_event(connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(connection_);
}

void XSelectionClient::run() {
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
    const int fd = xcb_get_file_descriptor(connection_);
    while (!stop_) {
        xcb_generic_event_t* event = xcb_poll_for_event(connection_);
        if (!event) {
            // The timeout lets the loop notice stop_. It also covers events that XCB read into its
            // own queue while another thread waited for a reply, since these no longer make the
            // descriptor readable.
            pollfd entry{fd, POLLIN, 0};
            ::poll(&entry, 1, 50);
            continue;
        }
        // The top bit marks events sent by another client; masking it off treats them like the
        // server's own.
        switch (event->response_type & 0x7f) {
        case XCB_SELECTION_REQUEST:
            answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));
            break;
        case XCB_KEY_PRESS: {
            const auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
            // Column 0 is the keysym without Shift, so the test below holds with Shift or Caps
            // Lock on too.
            const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(symbols, key->detail, 0);
            if (keysym == XK_c && (key->state & XCB_MOD_MASK_CONTROL)) {
                QByteArray selected;
                {
                    // Copied out so that the lock is free again: the mutex isn't recursive and is
                    // taken once more below.
                    std::lock_guard lock(mutex_);
                    selected = selected_;
                }
                if (!selected.isEmpty()) {
                    {
                        std::lock_guard lock(mutex_);
                        formats_ = {{"UTF8_STRING", selected}, {"STRING", selected}};
                    }
                    takeClipboard();
                }
                // Counts the key press even when nothing is selected. It comes after the clipboard
                // is taken, so whoever sees the new count can rely on the new owner.
                ++copyKeys_;
            }
            break;
        }
        default:
            break;
        }
        std::free(event);
    }
    xcb_key_symbols_free(symbols);
}

}  // namespace orbly::testing
