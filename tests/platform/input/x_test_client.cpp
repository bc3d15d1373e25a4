/*
 * Acts as a second X client for the tests: it presses keys, changes the keyboard mapping and
 * monitors, takes grabs and selections, and plays the source side of a drag. All methods share one
 * xcb connection. Many end by asking for the input focus and dropping the reply: the server
 * handles a connection's requests in order, so once the reply is here the earlier request has
 * taken effect. One background thread at a time may answer a selection request on that same
 * connection, and it is joined before another starts or the connection closes.
 */
#include "tests/platform/input/x_test_client.h"

#include <xcb/randr.h>
#include <xcb/xcbext.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <poll.h>
#include <sys/uio.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace orbly::testing {

XTestClient::XTestClient(const QByteArray& display) {
    // xcb_connect returns a connection object even when it fails, so failure shows only through
    // xcb_connection_has_error. In that case root_ is not set here; callers ask ok() first.
    connection_ = xcb_connect(display.constData(), nullptr);
    if (!xcb_connection_has_error(connection_)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
}

XTestClient::~XTestClient() {
    // The thread uses connection_, so it must end before the disconnect. If no request ever came,
    // this can wait until the thread's ten seconds are over.
    join();
    xcb_disconnect(connection_);
}

bool XTestClient::ok() const {
    return !xcb_connection_has_error(connection_);
}

xcb_atom_t XTestClient::atom(const std::string& name) {
    auto* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
}

xcb_keycode_t XTestClient::keycodeOf(xcb_keysym_t keysym) {
    // The symbols are allocated anew on each call, so a mapping changed by setKeysyms() is seen.
    // Several keys may carry the keysym; the first is taken, and 0 means none does.
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    const xcb_keycode_t code = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(symbols);
    return code;
}

void XTestClient::pressKey(xcb_keysym_t keysym) {
    // Presses the bare key. No modifier is added, so a keysym from a shifted level needs Shift
    // pressed by the caller first.
    xcb_test_fake_input(connection_, XCB_KEY_PRESS, keycodeOf(keysym), XCB_CURRENT_TIME, root_, 0, 0, 0);
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void XTestClient::releaseKey(xcb_keysym_t keysym) {
    // The keycode is looked up again, so the mapping must not change between press and release, or
    // another key would be released.
    xcb_test_fake_input(connection_, XCB_KEY_RELEASE, keycodeOf(keysym), XCB_CURRENT_TIME, root_, 0, 0, 0);
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

std::vector<xcb_keysym_t> XTestClient::keysymsOf(xcb_keycode_t keycode) {
    std::vector<xcb_keysym_t> keysyms;
    auto* reply = xcb_get_keyboard_mapping_reply(connection_, xcb_get_keyboard_mapping(connection_, keycode, 1), nullptr);
    if (reply) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        // The keysyms lie inside the reply, so they are copied out before it is freed. The list
        // has one entry per level the server keeps, including empty ones.
        keysyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply));
    }
    std::free(reply);
    return keysyms;
}

void XTestClient::setKeysyms(xcb_keycode_t keycode, const std::vector<xcb_keysym_t>& keysyms) {
    // Replaces the whole list of one keycode, for every client of the server. The number of
    // keysyms travels as one byte.
    xcb_change_keyboard_mapping(connection_, 1, keycode, static_cast<std::uint8_t>(keysyms.size()), keysyms.data());
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void XTestClient::setMonitor(const std::string& name, int x, int y, int width, int height, bool primary) {
    // RandR versions are agreed per client, and monitors came with 1.5, so this has to precede the
    // monitor request.
    std::free(xcb_randr_query_version_reply(connection_, xcb_randr_query_version(connection_, 1, 5), nullptr));
    xcb_randr_monitor_info_t monitor{};
    monitor.name = atom(name);
    monitor.primary = primary ? 1 : 0;
    monitor.x = static_cast<std::int16_t>(x);
    monitor.y = static_cast<std::int16_t>(y);
    monitor.width = static_cast<std::uint16_t>(width);
    monitor.height = static_cast<std::uint16_t>(height);
    // A nominal physical size of four pixels per millimetre: 960 pixels become 240 mm.
    monitor.width_in_millimeters = static_cast<std::uint32_t>(width / 4);
    monitor.height_in_millimeters = static_cast<std::uint32_t>(height / 4);
    // Sent by hand: libxcb 1.15's xcb_randr_set_monitor miscounts the request's length.
    xcb_randr_set_monitor_request_t header{};
    header.window = root_;
    // xcb_send_request uses the two entries before the vector it is given for itself, so the array
    // has four and the request's own parts start at index 2.
    iovec parts[4];
    parts[2].iov_base = &header;
    parts[2].iov_len = sizeof header;
    parts[3].iov_base = &monitor;
    parts[3].iov_len = sizeof monitor;
    // Two parts, and no reply expected. xcb fills in the opcodes and the length from the parts: 8
    // + 24 bytes make 8 units of four.
    const xcb_protocol_request_t request{2, &xcb_randr_id, XCB_RANDR_SET_MONITOR, 1};
    xcb_send_request(connection_, 0, parts + 2, &request);
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void XTestClient::deleteMonitor(const std::string& name) {
    xcb_randr_delete_monitor(connection_, root_, atom(name));
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

bool XTestClient::grabKey(xcb_keycode_t keycode, std::uint16_t modifiers) {
    // The checked request waits for the server's verdict, so no extra round trip is needed. A
    // combination that another client has grabbed gives an error, and so false.
    xcb_generic_error_t* error = xcb_request_check(
        connection_, xcb_grab_key_checked(connection_, 0, root_, modifiers, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    const bool accepted = error == nullptr;
    std::free(error);
    return accepted;
}

void XTestClient::ungrabKey(xcb_keycode_t keycode, std::uint16_t modifiers) {
    xcb_ungrab_key(connection_, keycode, root_, modifiers);
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

xcb_window_t XTestClient::createWindow() {
    const xcb_window_t window = xcb_generate_id(connection_);
    // An input-only window has no depth and no border, hence the zeros. It is never mapped here;
    // it serves as a name to own selections and hold properties.
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    // A round trip: other clients may name the window as soon as this returns.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    return window;
}

void XTestClient::setTypeList(xcb_window_t window, const QStringList& types) {
    std::vector<xcb_atom_t> atoms;
    for (const QString& type : types) {
        atoms.push_back(atom(type.toStdString()));
    }
    // Holds the full list of types, which a drop target reads when the enter message says that its
    // three slots are not enough.
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("XdndTypeList"), XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(atoms.size()), atoms.data());
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void XTestClient::takeSelection(xcb_window_t window, const std::string& selection) {
    xcb_set_selection_owner(connection_, window, atom(selection), XCB_CURRENT_TIME);
    // Sends the request without waiting, unlike the methods that end in a round trip. A caller
    // that depends on the new owner has to wait for its effect.
    xcb_flush(connection_);
}

void XTestClient::sendDndEnter(xcb_window_t target, xcb_window_t source, const QStringList& types, bool listed) {
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.window = target;
    message.format = 32;
    message.type = atom("XdndEnter");
    message.data.data32[0] = source;
    // The top byte is the protocol version, 5, and the lowest bit says that the types are to be
    // read from the window's list: with listed set the value is 0x05000001.
    message.data.data32[1] = (5u << 24) | (listed ? 1u : 0u);
    // The message has room for three types, in slots 2 to 4. Unused slots stay 0, which is no
    // atom, and further types reach the target only through setTypeList().
    for (qsizetype i = 0; i < types.size() && i < 3; ++i) {
        message.data.data32[2 + i] = atom(types[i].toStdString());
    }
    // With an empty event mask the server delivers the message to the client that created the
    // target window.
    xcb_send_event(connection_, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
}

void XTestClient::sendDndMessage(xcb_window_t target, const std::string& type, xcb_window_t source) {
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.window = target;
    message.format = 32;
    message.type = atom(type);
    // Only the source is filled in. The other four values stay 0, whatever the message type would
    // carry there.
    message.data.data32[0] = source;
    xcb_send_event(connection_, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
}

std::optional<xcb_client_message_event_t> XTestClient::nextClientMessage() {
    pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        // Drains xcb's own queue before polling the socket: an earlier round trip may already have
        // read events into it, and poll() would not report those.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            std::optional<xcb_client_message_event_t> found;
            // The top bit marks an event that came through SendEvent: 161 & 0x7f is 33, a client
            // message. Other events are dropped.
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                // Copies the event, since the original is freed below.
                found = *reinterpret_cast<xcb_client_message_event_t*>(event);
            }
            std::free(event);
            if (found) {
                return found;
            }
        }
        // Waits in slices of 100 ms, so the deadline is checked even when nothing arrives.
        poll(&fd, 1, 100);
    }
    return std::nullopt;
}

// Answers one selection request in the background. No value means refuse it, while an empty list
// is still an answer, with no types in it. Do not call nextClientMessage() while the thread runs:
// both take from the same event queue and drop what they do not want.
void XTestClient::answerTargets(std::optional<QStringList> targets) {
    join();
    std::vector<xcb_atom_t> atoms;
    if (targets) {
        for (const QString& type : *targets) {
            atoms.push_back(atom(type.toStdString()));
        }
    }
    // The atoms are resolved on the calling thread, and the new thread works on its own copies.
    const xcb_atom_t targetsAtom = atom("TARGETS");
    const bool refuse = !targets.has_value();
    answerer_ = std::thread([this, atoms, targetsAtom, refuse] {
        pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
        // Until a deadline, not a number of rounds: poll() returns at once while the main
        // thread is inside xcb reading the same socket.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const bool request = (event->response_type & 0x7f) == XCB_SELECTION_REQUEST;
                if (request) {
                    const auto* ask = reinterpret_cast<xcb_selection_request_event_t*>(event);
                    xcb_selection_notify_event_t answer;
                    std::memset(&answer, 0, sizeof answer);
                    answer.response_type = XCB_SELECTION_NOTIFY;
                    answer.time = ask->time;
                    answer.requestor = ask->requestor;
                    answer.selection = ask->selection;
                    answer.target = ask->target;
                    // A property of None tells the requestor that the conversion was refused. It
                    // stays so for any target other than TARGETS as well.
                    answer.property = XCB_ATOM_NONE;
                    if (!refuse && ask->target == targetsAtom) {
                        // The data is written before the notification goes out, because the
                        // requestor reads the property as soon as it is told.
                        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, ask->requestor, ask->property, XCB_ATOM_ATOM,
                                            32, static_cast<std::uint32_t>(atoms.size()), atoms.data());
                        answer.property = ask->property;
                    }
                    xcb_send_event(connection_, 0, ask->requestor, 0, reinterpret_cast<const char*>(&answer));
                    xcb_flush(connection_);
                }
                std::free(event);
                // The flag was taken before the event was freed. The thread ends after its first
                // request, refused or answered; later ones get no reply.
                if (request) {
                    return;
                }
            }
            poll(&fd, 1, 100);
        }
    });
}

void XTestClient::join() {
    // False when no thread was started or it was joined before, so repeated calls do nothing.
    if (answerer_.joinable()) {
        answerer_.join();
    }
}

}  // namespace orbly::testing
