// How much of a screen rectangle a window's shapes cover:
//   e2e_shape WINDOW X Y WIDTH HEIGHT
// prints "input <pixels> bounding <pixels>": the area of the rectangle (root coordinates)
// that the window's input region takes clicks from and that its bounding region may draw
// on. A window without a shape of a kind counts with its whole rectangle, as the server
// does; an unmapped window covers nothing.
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

struct Box {
    long x, y, w, h;
};

long overlap(const Box& a, const Box& b) {
    const long w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const long h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

// The region's rectangles as the server reports them do not overlap one another.
long covered(xcb_connection_t* c, xcb_window_t window, xcb_shape_kind_t kind, long originX, long originY,
             const Box& area) {
    xcb_shape_get_rectangles_reply_t* reply =
        xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, window, kind), nullptr);
    if (!reply) {
        return -1;
    }
    long total = 0;
    const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(reply);
    for (int i = 0, n = xcb_shape_get_rectangles_rectangles_length(reply); i < n; ++i) {
        total += overlap({originX + rects[i].x, originY + rects[i].y, rects[i].width, rects[i].height}, area);
    }
    std::free(reply);
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: e2e_shape WINDOW X Y WIDTH HEIGHT\n");
        return 2;
    }
    const auto window = xcb_window_t(std::strtoul(argv[1], nullptr, 0));
    const Box area{std::atol(argv[2]), std::atol(argv[3]), std::atol(argv[4]), std::atol(argv[5])};
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no display\n");
        xcb_disconnect(c);
        return 1;
    }
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_translate_coordinates_reply_t* origin =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
    int status = 0;
    if (!shape || !shape->present || !attributes || !origin) {
        std::fprintf(stderr, "no such window, or no SHAPE extension\n");
        status = 1;
    } else if (attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
        std::printf("input 0 bounding 0\n");
    } else {
        const long input = covered(c, window, XCB_SHAPE_SK_INPUT, origin->dst_x, origin->dst_y, area);
        const long bounding = covered(c, window, XCB_SHAPE_SK_BOUNDING, origin->dst_x, origin->dst_y, area);
        if (input < 0 || bounding < 0) {
            std::fprintf(stderr, "the shapes could not be read\n");
            status = 1;
        } else {
            std::printf("input %ld bounding %ld\n", input, bounding);
        }
    }
    std::free(attributes);
    std::free(origin);
    xcb_disconnect(c);
    return status;
}
