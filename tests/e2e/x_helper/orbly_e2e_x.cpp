// orbly-e2e-x bells         prints "bell" for each ring of the desktop bell
// orbly-e2e-x grab KEYSYM MODS  holds a passive grab of the key (MODS: any of
//                               c a s w for Control, Alt, Shift, Super), prints "grabbed"
// Both run until killed. Output is line-buffered for the scripts that read it.
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
// xkb.h names a field `explicit`, a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Returns the exit status 1, so callers can report and leave in one statement. The text goes to
// stderr, away from the lines scripts read.
int fail(const char* what) {
    std::fprintf(stderr, "orbly-e2e-x: %s\n", what);
    return 1;
}

int bells(xcb_connection_t* c) {
    // This reply belongs to the connection's cache and must not be freed, unlike the one below.
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(c, &xcb_xkb_id);
    if (!xkb || !xkb->present) {
        return fail("no XKB");
    }
    // A client must agree on a version before the server accepts its other XKB requests.
    auto* use = xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr);
    if (!use || !use->supported) {
        return fail("XKB 1.0 unsupported");
    }
    std::free(use);
    // Bell events are named both as affected and as selected whole, so no detail masks are needed.
    xcb_xkb_select_events(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_BELL_NOTIFY, 0,
                          XCB_XKB_EVENT_TYPE_BELL_NOTIFY, 0, 0, nullptr);
    // Requests wait in a buffer; the selection is sent before "listening" tells a script to go on.
    xcb_flush(c);
    std::printf("listening\n");
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        // The top bit only marks an event sent by another client, so it is masked off. All XKB
        // events share one code, and xkbType tells the bell from the rest.
        if ((event->response_type & 0x7f) == xkb->first_event) {
            const auto* any = reinterpret_cast<const xcb_xkb_bell_notify_event_t*>(event);
            if (any->xkbType == XCB_XKB_BELL_NOTIFY) {
                std::printf("bell\n");
            }
        }
        std::free(event);
    }
    return 0;
}

int grab(xcb_connection_t* c, xcb_window_t root, const char* keysymName, const char* mods) {
    // For plain ASCII characters the keysym equals the character code: "k" is 107.
    const xcb_keysym_t keysym = keysymName[1] == '\0' ? xcb_keysym_t(keysymName[0]) : 0;
    if (keysym == 0) {
        return fail("KEYSYM must be one character");
    }
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    // The list ends with XCB_NO_SYMBOL; if several keys give the keysym, only the first is
    // grabbed.
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    if (!codes || codes[0] == XCB_NO_SYMBOL) {
        return fail("no key for the keysym");
    }
    // "ca" gives 4 | 8 = 12, and an empty MODS gives 0, the bare key. Alt and Super are taken to
    // be Mod1 and Mod4.
    std::uint16_t modifiers = 0;
    for (const char* m = mods; *m; ++m) {
        switch (*m) {
        case 'c': modifiers |= XCB_MOD_MASK_CONTROL; break;
        case 'a': modifiers |= XCB_MOD_MASK_1; break;
        case 's': modifiers |= XCB_MOD_MASK_SHIFT; break;
        case 'w': modifiers |= XCB_MOD_MASK_4; break;
        default: return fail("MODS are c, a, s, w");
        }
    }
    // As any program would: with and without Lock and NumLock.
    const std::uint16_t lockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
    // A passive grab matches the modifier state exactly, so each lock combination needs its own:
    // 12 becomes 12, 14, 28 and 30.
    for (std::uint16_t locks : lockMasks) {
        // The checked form waits for the server's verdict, so "grabbed" is printed only after all
        // four were accepted. Another client holding the same combination makes it fail.
        xcb_generic_error_t* error = xcb_request_check(
            c, xcb_grab_key_checked(c, 1, root, modifiers | locks, codes[0], XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (error) {
            std::free(error);
            return fail("the grab was refused");
        }
    }
    std::free(codes);
    xcb_key_symbols_free(symbols);
    std::printf("grabbed\n");
    // The grab lasts as long as the connection, so the program stays and discards the key events.
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        std::free(event);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Into a pipe, stdout would otherwise be buffered in blocks and a waiting script would see
    // nothing.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc < 2) {
        return fail("usage: orbly-e2e-x bells | grab KEYSYM MODS");
    }
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    // xcb_connect gives a connection object even on failure, so the error has to be asked for.
    if (xcb_connection_has_error(c)) {
        return fail("cannot connect to the X display");
    }
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    // The display name chooses the screen: for ":1.1" the number is 1 and the iterator moves once.
    for (int i = 0; i < screenNumber; ++i) {
        xcb_screen_next(&it);
    }
    const std::string command = argv[1];
    int status = 1;
    if (command == "bells") {
        status = bells(c);
    } else if (command == "grab" && argc == 4) {
        status = grab(c, it.data->root, argv[2], argv[3]);
    } else {
        status = fail("usage: orbly-e2e-x bells | grab KEYSYM MODS");
    }
    // Reached when a command fails or the server closes the connection, which ends the event
    // loops.
    xcb_disconnect(c);
    return status;
}
