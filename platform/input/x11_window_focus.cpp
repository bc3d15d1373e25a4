/*
 * Questions about focus and windows are answered by asking the server, with blocking round trips.
 * A window may vanish between two requests, so the window queries turn a missing reply into None
 * or false. Ids 0 and 1 are no windows but stand for no focus and for focus that follows the
 * pointer, which is why several functions turn them away first. Nothing is kept here between
 * calls; the clock window of serverTime stays with the caller.
 */
#include "platform/input/x11_window_focus.h"

#include "platform/input/x11_connection.h"

#include <algorithm>

namespace orbly::platform::X11WindowFocus {

namespace {

// More atoms than any window manager supports.
constexpr std::uint32_t kMaxSupported = 4096;
// Deeper than any toolkit nests its windows.
constexpr int kMaxDepth = 64;

xcb_window_t windowProperty(X11Connection& x, xcb_window_t window, xcb_atom_t property) {
    xcb_connection_t* c = x.get();
    XcbPointer<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr));
    // A property of another type comes back with no value, so the length is checked before
    // reading.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) {
        return XCB_WINDOW_NONE;
    }
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

bool hasProperty(X11Connection& x, xcb_window_t window, xcb_atom_t property) {
    xcb_connection_t* c = x.get();
    // A length of 0 fetches no data; a type of None says that the property does not exist.
    XcbPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
    return reply && reply->type != XCB_ATOM_NONE;
}

// The parent of a window; None at the root or for a window that is gone.
xcb_window_t parentOf(X11Connection& x, xcb_window_t window) {
    xcb_connection_t* c = x.get();
    XcbPointer<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!tree || tree->root == window) {
        return XCB_WINDOW_NONE;
    }
    return tree->parent;
}

}  // namespace

xcb_window_t inputFocus(X11Connection& x) {
    xcb_connection_t* c = x.get();
    XcbPointer<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return reply ? reply->focus : xcb_window_t{XCB_WINDOW_NONE};
}

xcb_window_t activeWindow(X11Connection& x) {
    return windowProperty(x, x.root(), x.atom("_NET_ACTIVE_WINDOW"));
}

bool windowManagerActivates(X11Connection& x) {
    xcb_connection_t* c = x.get();
    const xcb_atom_t check = x.atom("_NET_SUPPORTING_WM_CHECK");
    const xcb_window_t manager = windowProperty(x, x.root(), check);
    // The check window must name itself. A property left by a window manager that has ended points
    // to a window that is gone or lacks it, and fails here.
    if (manager == XCB_WINDOW_NONE || windowProperty(x, manager, check) != manager) {
        return false;
    }
    XcbPointer<xcb_get_property_reply_t> supported(xcb_get_property_reply(
        c, xcb_get_property(c, 0, x.root(), x.atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, kMaxSupported), nullptr));
    if (!supported || supported->format != 32) {
        return false;
    }
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get()));
    // The length is in bytes, so 40 bytes are 10 atoms. The request counted in four-byte units, so
    // at most 4096 atoms arrive.
    const int count = xcb_get_property_value_length(supported.get()) / 4;
    return std::find(atoms, atoms + count, x.atom("_NET_ACTIVE_WINDOW")) != atoms + count;
}

bool isViewable(X11Connection& x, xcb_window_t window) {
    if (window <= XCB_INPUT_FOCUS_POINTER_ROOT) {
        return false;
    }
    xcb_connection_t* c = x.get();
    XcbPointer<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    // Viewable means that the window and its ancestors are mapped; a mapped window in an unmapped
    // parent gives false.
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool exists(X11Connection& x, xcb_window_t window) {
    if (window <= XCB_INPUT_FOCUS_POINTER_ROOT) {
        return false;
    }
    xcb_connection_t* c = x.get();
    XcbPointer<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return reply != nullptr;
}

// Creates the clock window on the first call and hands its id back through clock for the caller to
// keep. It blocks and drops other events it meets, so the connection must not be one whose events
// are needed elsewhere.
xcb_timestamp_t serverTime(X11Connection& x, xcb_window_t& clock) {
    xcb_connection_t* c = x.get();
    if (clock == XCB_WINDOW_NONE) {
        clock = xcb_generate_id(c);
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, clock, x.root(), -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    }
    const xcb_atom_t property = x.atom("_ORBLY_FOCUS_TIME");
    // Appending nothing leaves the property's value as it is but still makes the server send a
    // notice with its current time.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, clock, property, XCB_ATOM_INTEGER, 32, 0, nullptr);
    xcb_flush(c);
    // The notice comes next, or the connection broke.
    while (XcbPointer<xcb_generic_event_t> event{xcb_wait_for_event(c)}) {
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) {
            continue;
        }
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
        if (notify->window == clock && notify->atom == property) {
            return notify->time;
        }
    }
    return XCB_CURRENT_TIME;
}

// Climbs to the first window with WM_STATE, which a window manager sets on client windows. For
// window 30 inside 20 inside frame 10 the result is 20 if that one has WM_STATE, or 10, the child
// of the root, if none has it. A window that vanishes on the way gives None.
xcb_window_t clientWindowOf(X11Connection& x, xcb_window_t window) {
    if (window <= XCB_INPUT_FOCUS_POINTER_ROOT || window == x.root()) {
        return XCB_WINDOW_NONE;
    }
    const xcb_atom_t state = x.atom("WM_STATE");
    xcb_window_t topLevel = XCB_WINDOW_NONE;
    xcb_window_t current = window;
    for (int depth = 0; depth < kMaxDepth && current != XCB_WINDOW_NONE; ++depth) {
        if (hasProperty(x, current, state)) {
            return current;
        }
        const xcb_window_t parent = parentOf(x, current);
        if (parent == x.root()) {
            topLevel = current;
            break;
        }
        current = parent;
    }
    return topLevel;
}

bool focusIsWithin(X11Connection& x, xcb_window_t window) {
    if (window <= XCB_INPUT_FOCUS_POINTER_ROOT) {
        return false;
    }
    xcb_window_t current = inputFocus(x);
    if (current <= XCB_INPUT_FOCUS_POINTER_ROOT) {
        return false;
    }
    // Climbs from the focus, so the window itself counts as well as its descendants. parentOf
    // gives None at the root, which ends the loop.
    for (int depth = 0; depth < kMaxDepth && current != XCB_WINDOW_NONE; ++depth) {
        if (current == window) {
            return true;
        }
        current = parentOf(x, current);
    }
    return false;
}

}  // namespace orbly::platform::X11WindowFocus
