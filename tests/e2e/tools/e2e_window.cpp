// A test window as a desktop app would show it: the size of the root window, the EWMH
// state given on the command line ("fullscreen" or "maximized"), its process id, and made
// the active window by hand (no window manager runs in the tests). Prints its id and stays
// until it is terminated.
#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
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

volatile std::sig_atomic_t done = 0;
void stop(int) {
    done = 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string state = argc > 1 ? argv[1] : "fullscreen";
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    const std::uint32_t values[] = {screen->black_pixel};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, screen->width_in_pixels,
                      screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL, values);
    const std::uint32_t pid = std::uint32_t(getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    const char wmClass[] = "e2ewindow\0E2EWindow";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof(wmClass), wmClass);
    std::vector<xcb_atom_t> states;
    if (state == "fullscreen") {
        states.push_back(atom(c, "_NET_WM_STATE_FULLSCREEN"));
    } else {
        states.push_back(atom(c, "_NET_WM_STATE_MAXIMIZED_VERT"));
        states.push_back(atom(c, "_NET_WM_STATE_MAXIMIZED_HORZ"));
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                        std::uint32_t(states.size()), states.data());
    xcb_map_window(c, w);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32,
                        1, &w);
    xcb_flush(c);
    std::printf("0x%x\n", w);
    std::fflush(stdout);
    std::signal(SIGTERM, stop);
    std::signal(SIGINT, stop);
    while (!done) {
        pause();
    }
    // Gone first, then no longer active, in the order a window manager tells it.
    xcb_destroy_window(c, w);
    const xcb_window_t none = XCB_WINDOW_NONE;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32,
                        1, &none);
    xcb_flush(c);
    xcb_disconnect(c);
    return 0;
}
