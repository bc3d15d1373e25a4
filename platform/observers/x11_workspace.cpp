/*
 * Turns X server events about the active window and the current desktop into the two workspace
 * signals, and answers queries by asking the server afresh. start() opens the connection and sets
 * the watches; handleEvent() then emits signals and moves the watch when the active window
 * changes. The signals carry no data, so a listener calls frontmostApplication() or windowList(),
 * which block on round trips and return nothing while connection_ is null. Waiting for a reply can
 * move events from the socket into xcb's queue, where the socket no longer announces them, hence
 * dispatchSoon() after reads.
 */
#include "platform/observers/x11_workspace.h"

#include "platform/input/global_coordinates.h"
#include "platform/input/x11_connection.h"
#include "platform/input/x11_window_focus.h"

#include <QGuiApplication>

#include <algorithm>
#include <unistd.h>

namespace orbly::platform {

namespace {

// Longer lists than any desktop shows.
constexpr std::uint32_t kMaxWindows = 65536;
constexpr std::uint32_t kMaxStates = 64;
// In bytes, unlike the two limits above, which count 32-bit items.
constexpr std::uint32_t kMaxText = 4096;

}  // namespace

X11Workspace::X11Workspace(QByteArray displayName, QObject* parent)
    : Workspace(parent), displayName_(std::move(displayName)) {}

X11Workspace::~X11Workspace() {
    stop();
}

// connection_ is set only once the open has succeeded, so a failed start leaves the workspace
// stopped and start() can be called again.
std::expected<void, InputError> X11Workspace::start() {
    if (connection_) {
        return {};
    }
    auto connection = X11Connection::open(displayName_);
    if (!connection) {
        return std::unexpected(connection.error());
    }
    connection_ = std::move(*connection);
    xcb_connection_t* c = connection_->get();
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Selected before the active window is read, so that a change after that read still arrives as
    // an event. X keeps event masks per client, so other programs' selections on the root are
    // untouched.
    xcb_change_window_attributes(c, connection_->root(), XCB_CW_EVENT_MASK, &mask);
    watchActiveWindow();
    connection_->setEventHandler([this](const xcb_generic_event_t& event) { handleEvent(event); });
    return {};
}

void X11Workspace::stop() {
    connection_.reset();
    // A leftover id would make watchActiveWindow() return early after a restart if the same window
    // is still active, and the new connection would never select its events.
    watched_ = 0;
}

void X11Workspace::handleEvent(const xcb_generic_event_t& event) {
    // The top bit marks events sent by another client with SendEvent: 156 (0x9c) becomes 28,
    // PropertyNotify. Errors have type 0 and fall through to the return below.
    const std::uint8_t type = event.response_type & 0x7f;
    // The front window going away leaves whatever is below in front, as leaving a
    // full-screen space does.
    if (type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY) {
        const xcb_window_t window = type == XCB_UNMAP_NOTIFY
                                        ? reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window
                                        : reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window;
        // Events of a previously watched window may still be queued after the watch has moved on;
        // the comparison drops them.
        if (window == watched_) {
            Q_EMIT activeSpaceDidChange();
        }
        return;
    }
    if (type != XCB_PROPERTY_NOTIFY) {
        return;
    }
    const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    if (notify.window == connection_->root()) {
        if (notify.atom == connection_->atom("_NET_ACTIVE_WINDOW")) {
            // The watch moves before the signal, so listeners run with the new window already
            // followed.
            watchActiveWindow();
            Q_EMIT didActivateApplication();
        } else if (notify.atom == connection_->atom("_NET_CURRENT_DESKTOP")) {
            Q_EMIT activeSpaceDidChange();
        }
    } else if (notify.window == watched_ && notify.atom == connection_->atom("_NET_WM_STATE")) {
        // The event names the property but not which state in it changed, so this is emitted for
        // changes other than full screen too; listeners have to read the state again.
        Q_EMIT activeSpaceDidChange();
    }
}

xcb_window_t X11Workspace::activeWindow() {
    // A property holding 0 means that no window is active and is returned as such; only a missing
    // or unreadable property leads to the keyboard focus below.
    if (const auto value = cardinals(connection_->root(), "_NET_ACTIVE_WINDOW")) {
        return !value->empty() ? xcb_window_t((*value)[0]) : xcb_window_t{XCB_WINDOW_NONE};
    }
    // No window manager says which window is active: the one with the keyboard is.
    const xcb_window_t focused =
        X11WindowFocus::clientWindowOf(*connection_, X11WindowFocus::inputFocus(*connection_));
    connection_->dispatchSoon();
    return focused;
}

// Follows the active window's state, so that full screen on and off is seen.
void X11Workspace::watchActiveWindow() {
    xcb_connection_t* c = connection_->get();
    const xcb_window_t active = activeWindow();
    if (active == watched_) {
        return;
    }
    if (watched_ != XCB_WINDOW_NONE) {
        // The old window may already be gone. The request is unchecked, so nothing here waits for
        // its error.
        const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(c, watched_, XCB_CW_EVENT_MASK, &none);
    }
    watched_ = active;
    if (active != XCB_WINDOW_NONE) {
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, active, XCB_CW_EVENT_MASK, &mask);
    }
    // Attribute changes have no reply to wait for and could otherwise sit in xcb's output buffer.
    xcb_flush(c);
}

// Reads up to maxItems 32-bit values and cuts off the rest. Nothing means the property is missing,
// has another format or the window is gone; an empty vector means it exists without values. Needs
// an open connection.
std::optional<std::vector<std::uint32_t>> X11Workspace::cardinals(xcb_window_t window, const char* property,
                                                                  std::uint32_t maxItems) {
    xcb_connection_t* c = connection_->get();
    // Any type: tools set these as CARDINAL, WINDOW or ATOM alike.
    XcbPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, connection_->atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, maxItems),
        nullptr));
    connection_->dispatchSoon();
    if (!reply || reply->format != 32 || reply->type == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes are 3 items.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<std::uint32_t>(data, data + std::max(count, 0));
}

// Missing, unreadable and empty properties all give an empty array. The request counts in
// four-byte units, so kMaxText / 4 asks for 1024 units, or 4096 bytes. The explicit length keeps
// embedded NULs, which WM_CLASS relies on.
QByteArray X11Workspace::stringProperty(xcb_window_t window, const char* property) {
    xcb_connection_t* c = connection_->get();
    XcbPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, connection_->atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxText / 4),
        nullptr));
    connection_->dispatchSoon();
    if (!reply || reply->format != 8) {
        return {};
    }
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

std::optional<RunningApplication> X11Workspace::frontmostApplication() {
    if (!connection_) {
        return std::nullopt;
    }
    const xcb_window_t active = activeWindow();
    if (active == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    RunningApplication app;
    app.window = active;
    AppIdentityHints hints;
    if (const auto pid = cardinals(active, "_NET_WM_PID"); pid && !pid->empty()) {
        app.pid = std::int32_t((*pid)[0]);
        hints.pid = int((*pid)[0]);
    }
    const QByteArray classes = stringProperty(active, "WM_CLASS");
    // The value is two NUL-terminated strings, instance then class: "xterm\0XTerm\0" splits into
    // "xterm", "XTerm" and an empty part. value() gives an empty array where a part is missing.
    const QList<QByteArray> parts = classes.split('\0');
    if (!parts.isEmpty()) {
        hints.windowInstance = QString::fromLocal8Bit(parts.value(0));
        hints.windowClass = QString::fromLocal8Bit(parts.value(1));
    }
    hints.desktopFileHint = QString::fromUtf8(stringProperty(active, "_GTK_APPLICATION_ID"));
    if (hints.desktopFileHint.isEmpty()) {
        hints.desktopFileHint = QString::fromUtf8(stringProperty(active, "_KDE_NET_WM_DESKTOP_FILE"));
    }
    app.identity = resolver_.resolve(hints);
    // Our own windows are this app, whatever the desktop files say.
    if (app.pid && *app.pid == std::int32_t(::getpid()) && !QGuiApplication::desktopFileName().isEmpty()) {
        app.identity.bundleID = QGuiApplication::desktopFileName();
    }
    return app;
}

// Both sources list the bottom window first, which windowList() relies on when it reverses them.
// An existing but empty property counts as an answer and does not lead to the tree.
std::vector<xcb_window_t> X11Workspace::stackedWindows() {
    if (const auto list = cardinals(connection_->root(), "_NET_CLIENT_LIST_STACKING", kMaxWindows)) {
        return {list->begin(), list->end()};
    }
    xcb_connection_t* c = connection_->get();
    XcbPointer<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, connection_->root()), nullptr));
    connection_->dispatchSoon();
    if (!tree) {
        return {};
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return {children, children + xcb_query_tree_children_length(tree.get())};
}

std::optional<std::vector<WindowInfo>> X11Workspace::windowList() {
    if (!connection_) {
        return std::nullopt;
    }
    std::vector<WindowInfo> windows;
    xcb_connection_t* c = connection_->get();
    const std::vector<xcb_window_t> stacked = stackedWindows();
    // Back to front in X; the list is front to back.
    for (auto it = stacked.rbegin(); it != stacked.rend(); ++it) {
        XcbPointer<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, *it), nullptr));
        // A window can vanish between the listing and this request, leaving no reply. Viewable
        // means that its ancestors are mapped as well; input-only windows never show anything.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY) {
            continue;
        }
        if (auto info = describe(*it, attributes->override_redirect != 0)) {
            windows.push_back(*info);
        }
    }
    connection_->dispatchSoon();
    return windows;
}

// Returns nothing for a window to leave out, including one that disappears midway through the
// requests.
std::optional<WindowInfo> X11Workspace::describe(xcb_window_t window, bool overrideRedirect) {
    xcb_connection_t* c = connection_->get();
    const auto pid = cardinals(window, "_NET_WM_PID");
    if (!pid || pid->empty()) {
        return std::nullopt;
    }
    WindowInfo info;
    info.snapshot.ownerPID = std::int32_t((*pid)[0]);
    info.snapshot.layer = overrideRedirect ? 1 : 0;
    if (const auto types = cardinals(window, "_NET_WM_WINDOW_TYPE", kMaxStates)) {
        for (const std::uint32_t type : *types) {
            if (type == connection_->atom("_NET_WM_WINDOW_TYPE_DESKTOP")) {
                return std::nullopt;
            }
            if (type == connection_->atom("_NET_WM_WINDOW_TYPE_DOCK")) {
                info.snapshot.layer = 1;
            }
        }
    }
    if (const auto states = cardinals(window, "_NET_WM_STATE", kMaxStates)) {
        for (const std::uint32_t state : *states) {
            // Minimized windows carry this state and may still be mapped, so the map state alone
            // would let them through.
            if (state == connection_->atom("_NET_WM_STATE_HIDDEN")) {
                return std::nullopt;
            }
            if (state == connection_->atom("_NET_WM_STATE_FULLSCREEN")) {
                info.fullScreen = true;
            } else if (state == connection_->atom("_NET_WM_STATE_ABOVE")) {
                info.snapshot.layer = 1;
            }
        }
    }
    info.snapshot.alpha = 1.0;
    if (const auto opacity = cardinals(window, "_NET_WM_WINDOW_OPACITY"); opacity && !opacity->empty()) {
        // The property spans the full 32-bit range: 0xffffffff is 1.0 and 0x7fffffff about 0.5.
        // Without it the window counts as opaque.
        info.snapshot.alpha = double((*opacity)[0]) / double(0xffffffffu);
    }

    XcbPointer<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!geometry) {
        return std::nullopt;
    }
    // The geometry's own x and y are relative to the parent, often a window manager's frame, so
    // the window's corner is translated to the root instead.
    XcbPointer<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, connection_->root(), 0, 0), nullptr));
    if (!origin) {
        return std::nullopt;
    }
    // Root pixels to the window list's points: the model's conversion, then y measured
    // down from the primary display's top.
    const GlobalCoordinates coordinates(GlobalCoordinates::qtDisplays());
    const auto& displays = coordinates.displays();
    const auto primary = std::find_if(displays.begin(), displays.end(), [](const DisplayArea& d) { return d.primary; });
    // Without a display marked primary the first one stands in, and with no displays the height is
    // 0.
    const double primaryHeight =
        primary != displays.end() ? primary->geometry.height() : (displays.empty() ? 0 : displays.front().geometry.height());
    const Point topLeft = coordinates.fromRootPixels(origin->dst_x, origin->dst_y);
    const Point bottomRight =
        coordinates.fromRootPixels(origin->dst_x + geometry->width, origin->dst_y + geometry->height);
    // The converted points have y pointing up. With a primary height of 1080, a top at 980 and a
    // bottom at 380 give y = 100 and height 600; a top at 1200, above the primary display, gives y
    // = -120.
    info.snapshot.bounds = {topLeft.x, primaryHeight - topLeft.y, bottomRight.x - topLeft.x, topLeft.y - bottomRight.y};
    return info;
}

}  // namespace orbly::platform
