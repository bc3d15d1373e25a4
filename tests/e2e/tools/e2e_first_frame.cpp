// What the user sees of a window after what opens it, read off the X server: times, on
// CLOCK_MONOTONIC from the trigger, when a new top-level window of the given title is
// mapped and when its first frame with content is on the screen. The window's pixels are
// read back (GetImage) every few milliseconds until they have stayed the same for a
// while; the first content is the first picture that already matches that settled one,
// so a window mapped empty, half drawn or still fading in does not count. What windows
// above it cover when it is mapped is left out of the comparison. Prints
// "mapped <ms> content <ms> first <drawn|empty>", the last word telling whether the very
// first picture after the map already matched.
//
//   e2e_first_frame key TITLE [KEYSYM]      presses Control+KEYSYM (default: comma)
//   e2e_first_frame launch TITLE PROGRAM…   runs the program (not waited for)
//   e2e_first_frame close TITLE             asks the windows of that title to close
//                                           (WM_DELETE_WINDOW, as a window manager's close)
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace {

const char* kTitle = "";
// Samples of a picture, every kStep-th pixel in both directions: enough to tell text from
// a plain surface, small enough to keep every picture taken.
constexpr int kStep = 4;
constexpr double kSettledMs = 1500;
constexpr double kLimitMs = 60000;

double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

int fail(const char* what) {
    std::fprintf(stderr, "e2e_first_frame: %s\n", what);
    return 1;
}

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr), std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::string title(xcb_connection_t* c, xcb_window_t window, xcb_atom_t netName, xcb_atom_t utf8) {
    for (const auto& [property, type] : {std::pair{netName, utf8}, std::pair{xcb_atom_t(XCB_ATOM_WM_NAME), xcb_atom_t(XCB_ATOM_STRING)}}) {
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 256), nullptr), std::free);
        if (reply && xcb_get_property_value_length(reply.get()) > 0) {
            return {static_cast<const char*>(xcb_get_property_value(reply.get())),
                    std::size_t(xcb_get_property_value_length(reply.get()))};
        }
    }
    return {};
}

// The client windows named kTitle among the root's children and their children (a window
// manager's frames).
std::vector<xcb_window_t> named(xcb_connection_t* c, xcb_window_t root, xcb_atom_t netName, xcb_atom_t utf8) {
    std::vector<xcb_window_t> found;
    std::vector<xcb_window_t> level{root};
    for (int depth = 0; depth < 2; ++depth) {
        std::vector<xcb_window_t> next;
        for (const xcb_window_t parent : level) {
            Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr), std::free);
            if (!tree) {
                continue;
            }
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
                if (title(c, children[i], netName, utf8) == kTitle) {
                    found.push_back(children[i]);
                }
                next.push_back(children[i]);
            }
        }
        level = std::move(next);
    }
    return found;
}

// Waits until the server has handled every request sent so far. A busy server that finds
// a client's socket hung up closes the client down without reading what it still had to
// read: requests sent just before a disconnect, unanswered, may never happen.
void sync(xcb_connection_t* c) {
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

struct Picture {
    double at = 0;
    std::vector<std::uint8_t> samples;
};

std::optional<Picture> take(xcb_connection_t* c, xcb_window_t window) {
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), std::free);
    if (!geometry || geometry->width == 0 || geometry->height == 0) {
        return std::nullopt;
    }
    const double at = nowMs();
    Reply<xcb_get_image_reply_t> image(
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width, geometry->height,
                                          ~0u),
                            nullptr),
        std::free);
    if (!image || image->depth < 24) {
        return std::nullopt;
    }
    const std::uint8_t* data = xcb_get_image_data(image.get());
    const int length = xcb_get_image_data_length(image.get());
    const int stride = length / geometry->height;
    Picture picture;
    picture.at = at;
    for (int y = 0; y < geometry->height; y += kStep) {
        for (int x = 0; x < geometry->width; x += kStep) {
            const std::uint8_t* pixel = data + y * stride + x * 4;
            // Blue, green, red: their mean is enough to tell drawn from not.
            picture.samples.push_back(std::uint8_t((pixel[0] + pixel[1] + pixel[2]) / 3));
        }
    }
    return picture;
}

// The samples of the window that other windows above it cover (a panel that is closing
// as the window appears): the screen there is not the window's. Read once it is mapped.
std::vector<bool> coveredSamples(xcb_connection_t* c, xcb_window_t root, xcb_window_t window) {
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), std::free);
    Reply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr), std::free);
    if (!geometry || !origin) {
        return {};
    }
    const int width = (geometry->width + kStep - 1) / kStep;
    const int height = (geometry->height + kStep - 1) / kStep;
    std::vector<bool> covered(std::size_t(width) * std::size_t(height), false);
    // The window's own top-level (its frame, under a window manager).
    xcb_window_t top = window;
    for (;;) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr), std::free);
        if (!tree || tree->parent == root || tree->parent == XCB_WINDOW_NONE) {
            break;
        }
        top = tree->parent;
    }
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), std::free);
    if (!tree) {
        return covered;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    bool above = false;
    // Bottom to top.
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (children[i] == top) {
            above = true;
            continue;
        }
        if (!above) {
            continue;
        }
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr), std::free);
        Reply<xcb_get_geometry_reply_t> other(xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr),
                                              std::free);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || !other) {
            continue;
        }
        const int left = other->x - origin->dst_x;
        const int topEdge = other->y - origin->dst_y;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int px = x * kStep;
                const int py = y * kStep;
                if (px >= left && px < left + other->width && py >= topEdge && py < topEdge + other->height) {
                    covered[std::size_t(y) * std::size_t(width) + std::size_t(x)] = true;
                }
            }
        }
    }
    return covered;
}

std::vector<bool> gCovered;

// The share of the window's own samples that differ visibly.
double difference(const Picture& a, const Picture& b) {
    if (a.samples.size() != b.samples.size() || a.samples.empty()) {
        return 1.0;
    }
    std::size_t differing = 0;
    std::size_t counted = 0;
    for (std::size_t i = 0; i < a.samples.size(); ++i) {
        if (i < gCovered.size() && gCovered[i]) {
            continue;
        }
        ++counted;
        differing += std::abs(int(a.samples[i]) - int(b.samples[i])) > 24 ? 1 : 0;
    }
    return counted == 0 ? 0.0 : double(differing) / double(counted);
}

void key(xcb_connection_t* c, xcb_window_t root, std::uint8_t type, xcb_keycode_t code) {
    xcb_test_fake_input(c, type, code, XCB_CURRENT_TIME, root, 0, 0, 0);
}

// The trigger: a key chord (keysym set) or a program (argv set).
struct Trigger {
    const char* keysym = nullptr;
    char** argv = nullptr;
};

int watch(xcb_connection_t* c, xcb_window_t root, const Trigger& trigger) {
    const xcb_atom_t netName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    std::set<xcb_window_t> before;
    for (const xcb_window_t window : named(c, root, netName, utf8)) {
        before.insert(window);
    }
    const std::uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &rootEvents);

    xcb_keycode_t code = 0;
    xcb_keycode_t control = 0;
    if (trigger.keysym) {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
        const xcb_keysym_t keysym = std::strcmp(trigger.keysym, "comma") == 0 ? 0x2c : xcb_keysym_t(trigger.keysym[0]);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        xcb_keycode_t* controls = xcb_key_symbols_get_keycode(symbols, 0xffe3);  // Control_L
        if (!codes || codes[0] == XCB_NO_SYMBOL || !controls || controls[0] == XCB_NO_SYMBOL) {
            return fail("no key for the chord");
        }
        code = codes[0];
        control = controls[0];
        std::free(codes);
        std::free(controls);
        xcb_key_symbols_free(symbols);
    }
    xcb_flush(c);

    const double start = nowMs();
    if (trigger.keysym) {
        key(c, root, XCB_KEY_PRESS, control);
        key(c, root, XCB_KEY_PRESS, code);
        key(c, root, XCB_KEY_RELEASE, code);
        key(c, root, XCB_KEY_RELEASE, control);
        xcb_flush(c);
    } else {
        pid_t child = 0;
        if (posix_spawnp(&child, trigger.argv[0], nullptr, nullptr, trigger.argv, environ) != 0) {
            return fail("the program did not start");
        }
    }

    // Windows made after the press: watched for their map.
    std::set<xcb_window_t> watched;
    xcb_window_t target = XCB_WINDOW_NONE;
    double mapped = -1;
    const auto watch = [&](xcb_window_t window) {
        if (watched.insert(window).second) {
            const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &events);
        }
    };
    const auto isMapped = [&](xcb_window_t window) {
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr), std::free);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    };
    const auto consider = [&](xcb_window_t window) {
        if (target == XCB_WINDOW_NONE && !before.contains(window) && title(c, window, netName, utf8) == kTitle &&
            isMapped(window)) {
            target = window;
            mapped = nowMs() - start;
        }
    };
    while (target == XCB_WINDOW_NONE) {
        if (nowMs() - start > kLimitMs) {
            return fail("no such window was mapped");
        }
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            if (xcb_connection_has_error(c)) {
                return fail("the X connection broke");
            }
            // A window that existed unmapped (a window kept while closed) is looked for too.
            for (const xcb_window_t window : named(c, root, netName, utf8)) {
                if (!before.contains(window) || isMapped(window)) {
                    before.erase(window);
                    watch(window);
                    consider(window);
                }
            }
            timespec pause{0, 1'000'000};
            nanosleep(&pause, nullptr);
            continue;
        }
        switch (event->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY:
            watch(reinterpret_cast<xcb_create_notify_event_t*>(event)->window);
            break;
        case XCB_MAP_NOTIFY:
            consider(reinterpret_cast<xcb_map_notify_event_t*>(event)->window);
            break;
        default:
            break;
        }
        std::free(event);
    }

    gCovered = coveredSamples(c, root, target);
    std::vector<Picture> pictures;
    double changed = nowMs();
    while (nowMs() - changed < kSettledMs && nowMs() - start < kLimitMs) {
        auto picture = take(c, target);
        if (!picture) {
            timespec pause{0, 2'000'000};
            nanosleep(&pause, nullptr);
            continue;
        }
        if (!pictures.empty() && difference(*picture, pictures.back()) > 0.0) {
            changed = picture->at;
        }
        pictures.push_back(std::move(*picture));
        timespec pause{0, 2'000'000};
        nanosleep(&pause, nullptr);
    }
    if (pictures.empty()) {
        return fail("the window could not be read back");
    }
    const Picture& settled = pictures.back();
    double content = -1;
    for (const Picture& picture : pictures) {
        if (difference(picture, settled) < 0.01) {
            content = picture.at - start;
            break;
        }
    }
    if (const char* keep = std::getenv("E2E_FIRST_FRAME_DEBUG")) {
        for (const auto& [name, picture] : {std::pair<const char*, const Picture*>{"first", &pictures.front()}, std::pair<const char*, const Picture*>{"settled", &settled}}) {
            const std::string path = std::string(keep) + "-" + name + ".pgm";
            if (FILE* f = std::fopen(path.c_str(), "wb")) {
                Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, target), nullptr), std::free);
                const int w = g ? (g->width + kStep - 1) / kStep : 1;
                std::fprintf(f, "P5 %d %zu 255\n", w, picture->samples.size() / std::size_t(w));
                std::fwrite(picture->samples.data(), 1, picture->samples.size(), f);
                std::fclose(f);
            }
        }
    }
    const bool drawn = difference(pictures.front(), settled) < 0.01;
    std::printf("mapped %.1f content %.1f first %s\n", mapped, std::max(content, mapped), drawn ? "drawn" : "empty");
    return 0;
}

int close(xcb_connection_t* c, xcb_window_t root) {
    const xcb_atom_t netName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom(c, "WM_DELETE_WINDOW");
    const auto windows = named(c, root, netName, utf8);
    if (windows.empty()) {
        return fail("no such window");
    }
    for (const xcb_window_t window : windows) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols;
        message.data.data32[0] = deleteWindow;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    }
    sync(c);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return fail("usage: e2e_first_frame key TITLE [KEYSYM] | launch TITLE PROGRAM… | close TITLE");
    }
    kTitle = argv[2];
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        return fail("no X display");
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i) {
        xcb_screen_next(&screens);
    }
    const xcb_window_t root = screens.data->root;
    int status = 1;
    if (std::strcmp(argv[1], "key") == 0) {
        status = watch(c, root, Trigger{argc > 3 ? argv[3] : "comma", nullptr});
    } else if (std::strcmp(argv[1], "launch") == 0 && argc > 3) {
        status = watch(c, root, Trigger{nullptr, argv + 3});
    } else if (std::strcmp(argv[1], "close") == 0) {
        status = close(c, root);
    } else {
        status = fail("unknown command");
    }
    xcb_disconnect(c);
    return status;
}
