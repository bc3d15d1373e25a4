#pragma once

#include <QByteArray>

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>

namespace orbly::platform {

class X11Connection;

// Who had the keyboard before a panel took it.
struct FocusMemory {
    // The X input focus: a window, or None (0) or PointerRoot (1).
    std::uint32_t focused = 0;
    // The window manager's active window (_NET_ACTIVE_WINDOW); 0 without one.
    std::uint32_t active = 0;

    bool operator==(const FocusMemory&) const = default;
};

// Where the keyboard goes when a panel lets go of it.
struct FocusHandBack {
    enum class Kind {
        // Leave the focus where it is: the panel does not have it (the user focused
        // another window meanwhile, or the panel never took it).
        keep,
        // Ask the window manager to activate `window` (_NET_ACTIVE_WINDOW, as a pager).
        activate,
        // Set the input focus on `window` (no window manager to ask).
        focus,
        // Nothing to return to: the keyboard follows the pointer.
        pointerRoot,
    };
    Kind kind = Kind::keep;
    std::uint32_t window = 0;

    bool operator==(const FocusHandBack&) const = default;

    // `now` is the focus at the moment the panel lets go (`active`: the window manager's
    // active window then); `activeViewable` and `focusedViewable` tell whether the
    // remembered windows are still on screen; `windowManagerActivates` whether a window
    // manager that honours _NET_ACTIVE_WINDOW runs.
    static FocusHandBack decide(const FocusMemory& now, std::uint32_t panel, const FocusMemory& memory,
                                bool activeViewable, bool focusedViewable, bool windowManagerActivates);
};

// Remembers the focus before a panel takes the keyboard and gives it back when the
// panel lets go, on a connection of our own (opened on first use).
class X11FocusReturn {
public:
    // An empty display name means $DISPLAY.
    explicit X11FocusReturn(QByteArray displayName = {});
    ~X11FocusReturn();

    // Remembers who has the keyboard (while the panel already has it the earlier memory
    // stays) and gives it to the panel. The focus moves at the server's current time:
    // a toolkit's request carries the time of its last event, older than a focus given
    // back meanwhile, and the server would ignore it.
    void take(xcb_window_t panel);
    // Called when the panel lets go; returns what was done. The focus is given back (or
    // the window manager asked to give it) at the time it was taken: a window manager's
    // focus change for a click made while the panel was open is later, so it wins in
    // whichever order the two reach the server.
    // After a press into another window the window manager is not asked: it handles that
    // press itself, and an activation it took up after the press would take the keyboard
    // from the window clicked. The focus is set directly instead, which the manager's own
    // focus change for the press outranks; where it makes none (a click on the desktop),
    // the keyboard is back where it was.
    FocusHandBack giveBack(xcb_window_t panel, bool afterPressElsewhere = false);

    const FocusMemory& memory() const { return memory_; }
    // The X input focus now; None when the server cannot be reached.
    xcb_window_t focused();

private:
    bool open();
    xcb_window_t inputFocus();
    bool viewable(xcb_window_t window);
    bool windowManagerActivates();
    xcb_window_t activeWindow();
    xcb_timestamp_t serverTime();
    void setFocus(xcb_window_t window, xcb_timestamp_t time);

    QByteArray displayName_;
    std::unique_ptr<X11Connection> connection_;
    FocusMemory memory_;
    // When the panel took the keyboard; the server's current time when unknown.
    xcb_timestamp_t takenAt_ = XCB_CURRENT_TIME;
    // An input-only window of ours whose property changes tell the server's time.
    xcb_window_t clock_ = XCB_WINDOW_NONE;
};

}  // namespace orbly::platform
