// A test window as a desktop app would show it, with its process id:
//   fullscreen | maximized   the size of the root window, with that EWMH state
//   cover                    a normal window across the top of the screen (a bright
//                            green 300 px band), that takes the keyboard
//   focused                  a normal window over the lower half of the screen, the one
//                            the user types in: once mapped it takes the keyboard itself
//                            where no window manager runs (nobody else gives it), else
//                            asks the window manager to activate it
//   background RRGGBB        sets the desktop background to a colour, as a background
//                            setter does (a root pixmap that compositing managers draw
//                            too), and exits
//   owned SELECTION          exits with 0 once the selection has an owner (within 60 s)
// It prints its id, then "focus in"/"focus out" as it gains and loses the input focus,
// "key <keycode> state <modifier mask>" for each key typed into it and "button <n>" for each click on it, and
// stays until it is terminated.
// Where no window manager runs, it makes itself the active window (fullscreen,
// maximized, focused) as one would.
#include <xcb/xcb.h>

#include <poll.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    free(r);
    return a;
}

// An EWMH window manager names a check window on the root.
bool windowManagerRuns(xcb_connection_t* c, xcb_window_t root) {
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool runs = r && xcb_get_property_value_length(r) == 4;
    free(r);
    return runs;
}

volatile std::sig_atomic_t done = 0;
void stop(int) {
    done = 1;
}

// A small tile of the colour as the root's background and as _XROOTPMAP_ID and
// ESETROOT_PMAP_ID, which compositing managers paint; kept after this client leaves.
int setBackground(xcb_connection_t* c, xcb_screen_t* screen, const char* hex) {
    const std::uint32_t colour = std::uint32_t(std::strtoul(hex, nullptr, 16));
    const xcb_pixmap_t tile = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, tile, screen->root, 16, 16);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, tile, XCB_GC_FOREGROUND, &colour);
    const xcb_rectangle_t all{0, 0, 16, 16};
    xcb_poly_fill_rectangle(c, tile, gc, 1, &all);
    xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXMAP, &tile);
    for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, atom(c, name), XCB_ATOM_PIXMAP, 32, 1, &tile);
    }
    xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
    xcb_set_close_down_mode(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
    // A round trip: everything above is done before the connection closes.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "fullscreen";
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no display\n");
        xcb_disconnect(c);
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (mode == "background") {
        return setBackground(c, screen, argc > 2 ? argv[2] : "5b7fa6");
    }
    if (mode == "owned") {
        const xcb_atom_t selection = atom(c, argc > 2 ? argv[2] : "_NET_WM_CM_S0");
        bool owned = false;
        for (int i = 0; i < 600 && !owned; ++i) {
            xcb_get_selection_owner_reply_t* r =
                xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
            owned = r && r->owner != XCB_WINDOW_NONE;
            free(r);
            if (!owned) {
                usleep(100000);
            }
        }
        xcb_disconnect(c);
        return owned ? 0 : 1;
    }
    const bool cover = mode == "cover";
    const bool focused = mode == "focused";
    const std::uint16_t width = screen->width_in_pixels;
    const std::uint16_t height = cover ? 300 : focused ? screen->height_in_pixels / 2 : screen->height_in_pixels;
    const std::int16_t top = focused ? std::int16_t(screen->height_in_pixels / 2) : 0;
    const xcb_window_t w = xcb_generate_id(c);
    const std::uint32_t values[] = {cover ? 0x00c000u : focused ? 0x3050a0u : screen->black_pixel,
                                    XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS |
                                        XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, top, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                      values);
    const std::uint32_t pid = std::uint32_t(getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    const char wmClass[] = "e2ewindow\0E2EWindow";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof(wmClass), wmClass);
    const char title[] = "e2e window";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof(title) - 1, title);
    // WM_HINTS: takes input. WM_NORMAL_HINTS: the position is the program's (USPosition,
    // PPosition), so window managers put it at the top-left.
    const std::uint32_t hints[9] = {1, 1, 0, 0, 0, 0, 0, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
    const std::uint32_t sizeHints[18] = {1 | 4, 0, std::uint32_t(top), width, height};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        sizeHints);
    std::vector<xcb_atom_t> states;
    if (mode == "fullscreen") {
        states.push_back(atom(c, "_NET_WM_STATE_FULLSCREEN"));
    } else if (mode == "maximized") {
        states.push_back(atom(c, "_NET_WM_STATE_MAXIMIZED_VERT"));
        states.push_back(atom(c, "_NET_WM_STATE_MAXIMIZED_HORZ"));
    }
    if (!states.empty()) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                            std::uint32_t(states.size()), states.data());
    }
    const bool managed = windowManagerRuns(c, screen->root);
    xcb_map_window(c, w);
    if (focused && managed) {
        // As a pager would: source 2, the current time.
        const xcb_client_message_event_t activate{XCB_CLIENT_MESSAGE, 32, 0, w, atom(c, "_NET_ACTIVE_WINDOW"),
                                                  {.data32 = {2, XCB_CURRENT_TIME, 0, 0, 0}}};
        xcb_send_event(c, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&activate));
    }
    if (!managed && !cover) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW,
                            32, 1, &w);
    }
    xcb_flush(c);
    std::printf("0x%x\n", w);
    std::fflush(stdout);
    std::signal(SIGTERM, stop);
    std::signal(SIGINT, stop);
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    while (!done) {
        // Events read with a reply above are queued already: handled before waiting.
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            switch (event->response_type & 0x7f) {
            case XCB_KEY_PRESS:
                std::printf("key %d state %d\n", reinterpret_cast<xcb_key_press_event_t*>(event)->detail,
                            reinterpret_cast<xcb_key_press_event_t*>(event)->state);
                break;
            case XCB_BUTTON_PRESS:
                std::printf("button %d\n", reinterpret_cast<xcb_button_press_event_t*>(event)->detail);
                break;
            // Pointer-detail events tell where keys go while the focus follows the
            // pointer root, not that this window got or lost the focus.
            case XCB_FOCUS_IN:
                if (reinterpret_cast<xcb_focus_in_event_t*>(event)->detail != XCB_NOTIFY_DETAIL_POINTER) {
                    std::printf("focus in\n");
                }
                break;
            case XCB_FOCUS_OUT:
                if (reinterpret_cast<xcb_focus_out_event_t*>(event)->detail != XCB_NOTIFY_DETAIL_POINTER) {
                    std::printf("focus out\n");
                }
                break;
            case XCB_MAP_NOTIFY:
                // Focus can only go to a viewable window.
                if (focused && !managed) {
                    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME);
                    xcb_flush(c);
                }
                break;
            default:
                break;
            }
            std::fflush(stdout);
            free(event);
        }
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return 1;
        }
        poll(&fd, 1, -1);
    }
    // Gone first, then no longer active, in the order a window manager tells it.
    xcb_destroy_window(c, w);
    if (!managed && !cover) {
        const xcb_window_t none = XCB_WINDOW_NONE;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW,
                            32, 1, &none);
    }
    // Answered before the disconnect: a busy server that finds the socket hung up drops
    // what it has not read yet.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    return 0;
}
