/*
 * Raises one watched X11 window again when another program's window covers it. Structure events
 * from the root window lead through handleEvent() to one queued check(), which asks the server for
 * the stacking order in isCovered() and restacks if the RaiseBudget allows. The raise itself can
 * cause another event and check, which ends the round once nothing covers the window. watch()
 * begins each round with a fresh budget and opens the connection when first needed.
 */
#include "platform/panel/stacking_guard.h"

#include "kit/foundation/log_categories.h"
#include "platform/input/x11_connection.h"

#include <QMetaObject>

#include <chrono>

namespace orbly::platform {

namespace {

// The property request counts its length in 32-bit units, one per atom, so this reads at most 64
// states.
constexpr std::uint32_t kMaxStackStates = 64;

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

bool RaiseBudget::spend(double now) {
    if (exhausted_) {
        return false;
    }
    while (!recent_.empty() && now - recent_.front() >= seconds_) {
        recent_.pop_front();
    }
    if (int(recent_.size()) >= raises_) {
        // Stays set even after the old raises expire, so a contest with another program stops for
        // good until reset().
        exhausted_ = true;
        return false;
    }
    recent_.push_back(now);
    return true;
}

void RaiseBudget::reset() {
    // The history goes too: clearing only the flag could exhaust the budget again at the next
    // raise.
    recent_.clear();
    exhausted_ = false;
}

X11StackingGuard::X11StackingGuard(QByteArray displayName, std::function<double()> clock, QObject* parent)
    : QObject(parent), displayName_(std::move(displayName)), clock_(clock ? std::move(clock) : steadySeconds) {}

X11StackingGuard::~X11StackingGuard() = default;

// Opens the connection once and keeps it. After a failure connection_ stays null, and the next
// watch() of a window tries again.
bool X11StackingGuard::open() {
    if (connection_) {
        return true;
    }
    auto connection = X11Connection::open(displayName_);
    if (!connection) {
        return false;
    }
    connection_ = std::move(*connection);
    // Substructure events on the root report changes to its direct children, whichever client owns
    // them.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_->get(), connection_->root(), XCB_CW_EVENT_MASK, &mask);
    connection_->setEventHandler([this](const xcb_generic_event_t& event) { handleEvent(event); });
    return true;
}

void X11StackingGuard::watch(xcb_window_t window) {
    // Set before anything else, since XCB_WINDOW_NONE here makes later events and a check already
    // queued do nothing.
    window_ = window;
    budget_.reset();
    warned_ = false;
    if (window != XCB_WINDOW_NONE && open()) {
        scheduleCheck();
    }
}

void X11StackingGuard::handleEvent(const xcb_generic_event_t& event) {
    if (window_ == XCB_WINDOW_NONE) {
        return;
    }
    // The top bit marks events sent by another client with SendEvent. Masking it leaves the plain
    // event type.
    switch (event.response_type & 0x7f) {
    case XCB_MAP_NOTIFY:
    case XCB_CONFIGURE_NOTIFY:
    case XCB_CIRCULATE_NOTIFY:
    case XCB_REPARENT_NOTIFY:
        scheduleCheck();
        break;
    default:
        break;
    }
}

// One check after a batch of events: a window dragged across the screen sends many.
void X11StackingGuard::scheduleCheck() {
    if (checkPending_) {
        return;
    }
    checkPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the check, so that a change arriving during it can queue another.
            checkPending_ = false;
            check();
        },
        Qt::QueuedConnection);
}

bool X11StackingGuard::sameClient(xcb_window_t a, xcb_window_t b) const {
    // Every window a client makes carries its connection's resource base.
    const std::uint32_t mask = xcb_get_setup(connection_->get())->resource_id_mask;
    // With a mask of 0x1fffff, 0x2600007 and 0x260001a both reduce to 0x2600000 and are one
    // client's, while 0x2800003 reduces to 0x2800000 and is another's.
    return (a & ~mask) == (b & ~mask);
}

// Looks at the window and then up to `depth` levels of its descendants. A window that gives no
// reply, perhaps because it has just gone, counts as not full-screen.
bool X11StackingGuard::isFullScreen(xcb_window_t window, int depth) {
    xcb_connection_t* c = connection_->get();
    XcbPointer<xcb_get_property_reply_t> states(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, connection_->atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, kMaxStackStates),
        nullptr));
    if (states && states->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(states.get()));
        // The length comes in bytes, and a format 32 value takes four for each atom.
        const int count = xcb_get_property_value_length(states.get()) / 4;
        const xcb_atom_t fullScreen = connection_->atom("_NET_WM_STATE_FULLSCREEN");
        for (int i = 0; i < count; ++i) {
            if (atoms[i] == fullScreen) {
                return true;
            }
        }
    }
    // A window manager's frame: the state is on the client inside it.
    if (depth == 0) {
        return false;
    }
    XcbPointer<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!tree) {
        return false;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (isFullScreen(children[i], depth - 1)) {
            return true;
        }
    }
    return false;
}

bool X11StackingGuard::isCovered() {
    if (!connection_ || window_ == XCB_WINDOW_NONE) {
        return false;
    }
    xcb_connection_t* c = connection_->get();
    XcbPointer<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, connection_->root()), nullptr));
    XcbPointer<xcb_get_geometry_reply_t> own(xcb_get_geometry_reply(c, xcb_get_geometry(c, window_), nullptr));
    // Without both replies nothing can be compared, so the window counts as uncovered and is not
    // raised.
    if (!tree || !own) {
        return false;
    }
    // Bottom to top.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    int index = 0;
    // Only windows after this one in the list are above it. If it is not a direct child of the
    // root, index reaches count and the answer is false.
    while (index < count && children[index] != window_) {
        ++index;
    }
    for (int i = index + 1; i < count; ++i) {
        const xcb_window_t above = children[i];
        if (sameClient(above, window_)) {
            continue;
        }
        XcbPointer<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, above), nullptr));
        // Skips windows that cannot hide anything, being unmapped or input-only, and
        // override-redirect ones.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT || attributes->override_redirect) {
            continue;
        }
        XcbPointer<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, above), nullptr));
        if (!geometry) {
            continue;
        }
        // Width and height leave out the border, which lies on both sides. Comparisons are strict,
        // so touching edges do not overlap: a window at x 300 does not cover one spanning 100 to
        // 300.
        const int border = geometry->border_width * 2;
        const bool overlaps = geometry->x < own->x + own->width && own->x < geometry->x + geometry->width + border &&
                              geometry->y < own->y + own->height && own->y < geometry->y + geometry->height + border;
        // The overlap is tested first because isFullScreen() costs several round trips. Depth 2
        // reaches a client up to two levels inside a frame.
        if (overlaps && !isFullScreen(above, 2)) {
            return true;
        }
    }
    return false;
}

void X11StackingGuard::check() {
    if (!isCovered()) {
        return;
    }
    // Spent only when a raise is due, so checks that find the window uncovered cost nothing.
    if (!budget_.spend(clock_())) {
        if (!warned_) {
            warned_ = true;
            qCWarning(lcPlatform) << "another window keeps covering the notch; it stays below until it opens again";
        }
        return;
    }
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection_->get(), window_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // Requests wait in a buffer, and no reply is read here that would send them.
    xcb_flush(connection_->get());
    ++raises_;
    Q_EMIT raised();
}

}  // namespace orbly::platform
