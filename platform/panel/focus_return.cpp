#include "platform/panel/focus_return.h"

#include "platform/input/x11_connection.h"

#include <algorithm>

namespace orbly::platform {

namespace {

constexpr std::uint32_t kPointerRoot = XCB_INPUT_FOCUS_POINTER_ROOT;
// More atoms than any window manager supports.
constexpr std::uint32_t kMaxSupported = 4096;
// _NET_ACTIVE_WINDOW's source indication for pagers and other tools acting for the user.
constexpr std::uint32_t kSourcePager = 2;

}  // namespace

FocusHandBack FocusHandBack::decide(const FocusMemory& now, std::uint32_t panel, const FocusMemory& memory,
                                    bool activeViewable, bool focusedViewable, bool windowManagerActivates) {
    if (panel == 0 || now.focused != panel) {
        return {Kind::keep, 0};
    }
    const bool active = windowManagerActivates && memory.active != 0 && memory.active != panel && activeViewable;
    // A window manager that still counts the window active (it does not follow the focus
    // into override-redirect windows) ignores a request to activate it again.
    if (active && now.active != memory.active) {
        return {Kind::activate, memory.active};
    }
    if (memory.focused > kPointerRoot && memory.focused != panel && focusedViewable) {
        return {Kind::focus, memory.focused};
    }
    if (active) {
        return {Kind::focus, memory.active};
    }
    return {Kind::pointerRoot, 0};
}

X11FocusReturn::X11FocusReturn(QByteArray displayName) : displayName_(std::move(displayName)) {}

X11FocusReturn::~X11FocusReturn() = default;

bool X11FocusReturn::open() {
    if (connection_ && !connection_->hasError()) {
        return true;
    }
    auto connection = X11Connection::open(displayName_);
    if (!connection) {
        return false;
    }
    connection_ = std::move(*connection);
    clock_ = XCB_WINDOW_NONE;
    return true;
}

xcb_window_t X11FocusReturn::inputFocus() {
    xcb_connection_t* c = connection_->get();
    XcbPointer<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return reply ? reply->focus : xcb_window_t{XCB_WINDOW_NONE};
}

bool X11FocusReturn::viewable(xcb_window_t window) {
    if (window <= kPointerRoot) {
        return false;
    }
    xcb_connection_t* c = connection_->get();
    XcbPointer<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

// An EWMH window manager: the root names a check window that names itself, and the
// manager lists _NET_ACTIVE_WINDOW among what it supports.
bool X11FocusReturn::windowManagerActivates() {
    xcb_connection_t* c = connection_->get();
    const auto windowProperty = [&](xcb_window_t window, xcb_atom_t property) -> xcb_window_t {
        XcbPointer<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr));
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) {
            return XCB_WINDOW_NONE;
        }
        return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    };
    const xcb_atom_t check = connection_->atom("_NET_SUPPORTING_WM_CHECK");
    const xcb_window_t manager = windowProperty(connection_->root(), check);
    if (manager == XCB_WINDOW_NONE || windowProperty(manager, check) != manager) {
        return false;
    }
    XcbPointer<xcb_get_property_reply_t> supported(xcb_get_property_reply(
        c,
        xcb_get_property(c, 0, connection_->root(), connection_->atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 0,
                         kMaxSupported),
        nullptr));
    if (!supported || supported->format != 32) {
        return false;
    }
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get()));
    const int count = xcb_get_property_value_length(supported.get()) / 4;
    return std::find(atoms, atoms + count, connection_->atom("_NET_ACTIVE_WINDOW")) != atoms + count;
}

xcb_window_t X11FocusReturn::activeWindow() {
    xcb_connection_t* c = connection_->get();
    XcbPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c,
        xcb_get_property(c, 0, connection_->root(), connection_->atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0,
                         1),
        nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) {
        return XCB_WINDOW_NONE;
    }
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

xcb_window_t X11FocusReturn::focused() {
    return open() ? inputFocus() : xcb_window_t{XCB_WINDOW_NONE};
}

// The time of a property change on our own window: the server's time now, which a
// request can name later.
xcb_timestamp_t X11FocusReturn::serverTime() {
    xcb_connection_t* c = connection_->get();
    if (clock_ == XCB_WINDOW_NONE) {
        clock_ = xcb_generate_id(c);
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, clock_, connection_->root(), -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    }
    const xcb_atom_t property = connection_->atom("_ORBLY_FOCUS_TIME");
    xcb_change_property(c, XCB_PROP_MODE_APPEND, clock_, property, XCB_ATOM_INTEGER, 32, 0, nullptr);
    xcb_flush(c);
    // Nothing else is selected on this connection: the notice comes next, or the
    // connection broke.
    while (XcbPointer<xcb_generic_event_t> event{xcb_wait_for_event(c)}) {
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) {
            continue;
        }
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
        if (notify->window == clock_ && notify->atom == property) {
            return notify->time;
        }
    }
    return XCB_CURRENT_TIME;
}

// Checked: a window that went away since the test answers an error, not an event nobody
// reads.
void X11FocusReturn::setFocus(xcb_window_t window, xcb_timestamp_t time) {
    xcb_connection_t* c = connection_->get();
    XcbPointer<xcb_generic_error_t> error(
        xcb_request_check(c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, time)));
}

void X11FocusReturn::take(xcb_window_t panel) {
    if (!open()) {
        return;
    }
    const xcb_window_t focused = inputFocus();
    if (focused == panel) {
        return;
    }
    memory_.focused = focused;
    memory_.active = windowManagerActivates() ? activeWindow() : xcb_window_t{XCB_WINDOW_NONE};
    takenAt_ = serverTime();
    xcb_connection_t* c = connection_->get();
    XcbPointer<xcb_generic_error_t> error(
        xcb_request_check(c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, panel, takenAt_)));
}

FocusHandBack X11FocusReturn::giveBack(xcb_window_t panel, bool afterPressElsewhere) {
    if (!open()) {
        return {};
    }
    const FocusMemory memory = memory_;
    const bool activates = memory.active != XCB_WINDOW_NONE && windowManagerActivates();
    const FocusMemory now{inputFocus(), activates ? activeWindow() : xcb_window_t{XCB_WINDOW_NONE}};
    const FocusHandBack decision = FocusHandBack::decide(now, panel, memory, viewable(memory.active),
                                                         viewable(memory.focused), activates && !afterPressElsewhere);
    xcb_connection_t* c = connection_->get();
    switch (decision.kind) {
    case FocusHandBack::Kind::keep:
        return decision;
    case FocusHandBack::Kind::activate: {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = decision.window;
        message.type = connection_->atom("_NET_ACTIVE_WINDOW");
        message.data.data32[0] = kSourcePager;
        // The manager focuses the window at this time: a click it handles after this
        // request, made while the panel was open, is later and keeps the keyboard.
        message.data.data32[1] = takenAt_;
        message.data.data32[2] = panel;
        xcb_send_event(c, 0, connection_->root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
        break;
    }
    case FocusHandBack::Kind::focus:
    case FocusHandBack::Kind::pointerRoot: {
        const xcb_window_t target =
            decision.kind == FocusHandBack::Kind::focus ? decision.window : xcb_window_t{kPointerRoot};
        setFocus(target, takenAt_);
        // The app moved the focus within the panel after taking it, at a later time that
        // makes ours too old: nobody else moved it, so now is right.
        if (takenAt_ != XCB_CURRENT_TIME && inputFocus() == panel) {
            setFocus(target, XCB_CURRENT_TIME);
        }
        break;
    }
    }
    memory_ = {};
    takenAt_ = XCB_CURRENT_TIME;
    xcb_flush(c);
    return decision;
}

}  // namespace orbly::platform
