/*
 * Tracks, on an X connection of its own, whether one selection has an owner. start() does the
 * setup once: it negotiates XFIXES, puts the screen number into the name, subscribes a hidden
 * window to ownership events and then reads the current owner. Later events reach handleEvent()
 * through the connection's handler, and update() signals only a real change.
 */
#include "platform/panel/x11_selection_owner.h"

#include "platform/input/x11_connection.h"

#include <xcb/xfixes.h>

namespace orbly::platform {

X11SelectionOwner::X11SelectionOwner(std::string selection, QByteArray displayName, QObject* parent)
    : QObject(parent), selection_(std::move(selection)), displayName_(std::move(displayName)) {}

X11SelectionOwner::~X11SelectionOwner() {
    if (connection_) {
        xcb_destroy_window(connection_->get(), window_);
        xcb_flush(connection_->get());
    }
}

bool X11SelectionOwner::start() {
    if (connection_) {
        return true;
    }
    auto connection = X11Connection::open(displayName_);
    if (!connection) {
        return false;
    }
    xcb_connection_t* c = (*connection)->get();
    const auto first = (*connection)->extensionFirstEvent(&xcb_xfixes_id);
    // XFIXES wants its version negotiated before its other requests. Without the extension this
    // stays null too, so one test covers both cases.
    XcbPointer<xcb_xfixes_query_version_reply_t> version(
        first ? xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr) : nullptr);
    if (!version) {
        return false;
    }
    // Up to here a failure leaves the members untouched, so start() can be tried again.
    connection_ = std::move(*connection);
    xfixesFirstEvent_ = *first;

    int screenNumber = 0;
    // X numbers screens by their place in this list: on the second of two screens,
    // "_NET_WM_CM_S%1" becomes "_NET_WM_CM_S1".
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem > 0; xcb_screen_next(&it), ++screenNumber) {
        if (it.data->root == connection_->root()) {
            break;
        }
    }
    std::string name = selection_;
    if (const auto at = name.find("%1"); at != std::string::npos) {
        name.replace(at, 2, std::to_string(screenNumber));
    }
    const xcb_atom_t selection = connection_->atom(name);

    // An unmapped window of our own receives the notifications.
    window_ = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, connection_->root(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    // Subscribed before the owner is asked for: a change between the two requests still arrives as
    // an event, while the other order would lose it.
    xcb_xfixes_select_selection_input(c, window_, selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    XcbPointer<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    // Set without a signal, so callers read owned() after start(). A failed reply counts as
    // unowned.
    owned_ = owner && owner->owner != XCB_WINDOW_NONE;
    connection_->setEventHandler([this](const xcb_generic_event_t& event) { handleEvent(event); });
    return true;
}

void X11SelectionOwner::handleEvent(const xcb_generic_event_t& event) {
    // The top bit only marks events sent with SendEvent; the rest is the server-assigned base plus
    // the XFIXES event number.
    if ((event.response_type & 0x7f) != xfixesFirstEvent_ + XCB_XFIXES_SELECTION_NOTIFY) {
        return;
    }
    const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
    // A new owner, or the owner's window or client gone (then the owner is None).
    update(notify.subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notify.owner != XCB_WINDOW_NONE);
}

void X11SelectionOwner::update(bool owned) {
    if (owned != owned_) {
        owned_ = owned;
        Q_EMIT ownedChanged(owned);
    }
}

}  // namespace orbly::platform
