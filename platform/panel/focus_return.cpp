#include "platform/panel/focus_return.h"

#include "platform/input/x11_connection.h"
#include "platform/input/x11_window_focus.h"

#include <algorithm>

namespace orbly::platform {

namespace {

constexpr std::uint32_t kPointerRoot = XCB_INPUT_FOCUS_POINTER_ROOT;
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

xcb_window_t X11FocusReturn::inputFocus() { return X11WindowFocus::inputFocus(*connection_); }

bool X11FocusReturn::viewable(xcb_window_t window) { return X11WindowFocus::isViewable(*connection_, window); }

bool X11FocusReturn::windowManagerActivates() { return X11WindowFocus::windowManagerActivates(*connection_); }

xcb_window_t X11FocusReturn::activeWindow() { return X11WindowFocus::activeWindow(*connection_); }

xcb_window_t X11FocusReturn::focused() {
    return open() ? inputFocus() : xcb_window_t{XCB_WINDOW_NONE};
}

// The server's time now, which a request can name later.
xcb_timestamp_t X11FocusReturn::serverTime() { return X11WindowFocus::serverTime(*connection_, clock_); }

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
