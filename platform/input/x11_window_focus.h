#pragma once

#include <xcb/xcb.h>

namespace orbly::platform {

class X11Connection;

// Who has the keyboard on an X server and how to move it, as a tool acting for the user
// does. Each call is a round trip on the caller's connection; main thread.
namespace X11WindowFocus {

// The X input focus: a window, or None (0) or PointerRoot (1); None when the server
// cannot be reached.
xcb_window_t inputFocus(X11Connection& x);
// The window manager's active window (_NET_ACTIVE_WINDOW); None without one.
xcb_window_t activeWindow(X11Connection& x);
// An EWMH window manager runs: the root names a check window that names itself, and the
// manager lists _NET_ACTIVE_WINDOW among what it supports.
bool windowManagerActivates(X11Connection& x);
bool isViewable(X11Connection& x, xcb_window_t window);
bool exists(X11Connection& x, xcb_window_t window);
// The server's time now, from a property change on a window of the caller's (`clock`,
// made on first use and kept by the caller). Nothing else may be selected on the
// connection: the notice is waited for and every other event dropped.
xcb_timestamp_t serverTime(X11Connection& x, xcb_window_t& clock);
// The top-level window of a program that holds `window`: the nearest one that carries
// WM_STATE (the window manager's client), else, without a window manager, the child of
// the root. None for None, PointerRoot, the root or a window that is gone.
xcb_window_t clientWindowOf(X11Connection& x, xcb_window_t window);
// Whether the keyboard goes to `window` or a window inside it.
bool focusIsWithin(X11Connection& x, xcb_window_t window);

}  // namespace X11WindowFocus

}  // namespace orbly::platform
