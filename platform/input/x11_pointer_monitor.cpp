/*
 * Two streams are merged into one set of pointer signals. The recorded stream brings moves and
 * buttons through handleRecorded, while the control connection brings raw scrolls, device changes
 * and RandR notices through handleEvent. Both update the last root position, which mouseLocation
 * turns into a global point when asked. start() therefore reads the pointer and the displays
 * before it begins recording, and record_, set last, marks the monitor as running.
 */
#include "platform/input/x11_pointer_monitor.h"

#include "platform/input/x11_connection.h"
#include "platform/input/x11_record_stream.h"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <vector>

namespace orbly::platform {
namespace {

std::uint32_t buttonBit(std::uint8_t button) {
    switch (button) {
    case 1:
        return kLeftMouseButton;
    case 2:
        return kMiddleMouseButton;
    case 3:
        return kRightMouseButton;
    default:
        return 0;
    }
}

// Seeds buttons_ when start() runs, so a drag already under way is reported as a drag. A mask of
// 0x500 (buttons 1 and 3) gives left and right.
std::uint32_t buttonsOfState(std::uint16_t state) {
    std::uint32_t buttons = 0;
    if (state & XCB_BUTTON_MASK_1) {
        buttons |= kLeftMouseButton;
    }
    if (state & XCB_BUTTON_MASK_2) {
        buttons |= kMiddleMouseButton;
    }
    if (state & XCB_BUTTON_MASK_3) {
        buttons |= kRightMouseButton;
    }
    return buttons;
}

// An XInput event selection: one mask word per device.
void selectXInput(xcb_connection_t* c, xcb_window_t window, const std::vector<std::pair<std::uint16_t, std::uint32_t>>& masks) {
    // XInput answers a selection without masks with BadValue, and refreshDevices has none to send
    // when no device scrolls smoothly or did before.
    if (masks.empty()) {
        return;
    }
    // The request's layout on the wire: device id and mask length (in four-byte words), 16 bits
    // each, then the mask word. That makes 8 bytes without padding, so the vector can be sent as
    // it lies.
    struct Entry {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    };
    std::vector<Entry> entries;
    for (const auto& [device, bits] : masks) {
        entries.push_back({{device, 1}, bits});
    }
    xcb_input_xi_select_events(c, window, static_cast<std::uint16_t>(entries.size()),
                               reinterpret_cast<const xcb_input_event_mask_t*>(entries.data()));
}

}  // namespace

X11PointerMonitor::X11PointerMonitor(QByteArray displayName, QObject* parent)
    : PointerMonitor(parent),
      displayName_(std::move(displayName)),
      smooth_([this](const ScrollEvent& event) { deliverScroll(event); }) {}

X11PointerMonitor::~X11PointerMonitor() {
    stop();
}

std::expected<void, InputError> X11PointerMonitor::start() {
    if (record_) {
        return {};
    }
    auto connection = X11Connection::open(displayName_);
    if (!connection) {
        return std::unexpected(connection.error());
    }
    connection_ = std::move(*connection);
    xcb_connection_t* c = connection_->get();

    // Recording reports changes, not the present state, so position and buttons are asked for
    // first. Without a reply the earlier values stay.
    XcbPointer<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, connection_->root()), nullptr));
    if (pointer) {
        rootX_ = pointer->root_x;
        rootY_ = pointer->root_y;
        buttons_ = buttonsOfState(pointer->mask);
    }
    watchDisplays();
    setupXInput();
    connection_->setEventHandler([this](const xcb_generic_event_t& event) { handleEvent(event); });

    // The range runs from press (4) over release (5) to motion (6), so key events (2 and 3) are
    // not recorded.
    auto record = X11RecordStream::start(*connection_, XCB_BUTTON_PRESS, XCB_MOTION_NOTIFY,
                                         {[this](const xcb_generic_event_t& event) { handleRecorded(event); },
                                          [this] { flushMotion(); }});
    if (!record) {
        // Takes down the connection and the display watch made above, so the next start() begins
        // afresh.
        stop();
        return std::unexpected(record.error());
    }
    record_ = std::move(*record);
    return {};
}

void X11PointerMonitor::stop() {
    // Goes first, because the stream's destructor still sends requests on connection_, to which it
    // holds a reference.
    record_.reset();
    smooth_.cancel();
    displayWatch_.reset();
    connection_.reset();
    xinputOpcode_.reset();
    randrFirstEvent_.reset();
    rawMotionDevices_.clear();
    // A move left pending would otherwise be emitted by the first flush after a restart.
    motionPending_ = false;
}

Point X11PointerMonitor::mouseLocation() const {
    return coordinates_.fromRootPixels(rootX_, rootY_);
}

void X11PointerMonitor::handleRecorded(const xcb_generic_event_t& event) {
    switch (event.response_type & 0x7f) {
    case XCB_MOTION_NOTIFY: {
        const auto& motion = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
        rootX_ = motion.root_x;
        rootY_ = motion.root_y;
        // Moves that piled up while the main thread was busy make one event: a handler
        // reads the position when it runs, so the ones in between would show the same.
        motionPending_ = true;
        break;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        const auto& button = reinterpret_cast<const xcb_button_press_event_t&>(event);
        const bool press = (event.response_type & 0x7f) == XCB_BUTTON_PRESS;
        // Earlier moves must go out before the button changes, with their old position and button
        // state. A move followed by a left press gives mouseMoved, then leftMouseDown; flushed
        // later, the move would pass for a drag.
        flushMotion();
        rootX_ = button.root_x;
        rootY_ = button.root_y;
        // Wheel clicks never enter buttons_. One click sends a press and a release, so the release
        // is skipped; with XInput at work both are, since the raw event already reports the click.
        // The core event does not name the device, hence no natural scrolling here.
        if (button.detail >= 4 && button.detail <= 7) {
            if (press && !xinputOpcode_) {
                if (const auto scroll = wheelScrollEvent(button.detail, false, mouseLocation())) {
                    deliverScroll(*scroll);
                }
            }
            break;
        }
        const std::uint32_t bit = buttonBit(button.detail);
        if (!bit) {
            break;
        }
        if (press) {
            buttons_ |= bit;
        } else {
            buttons_ &= ~bit;
        }
        // The other buttons change buttons_ without a signal. State and press time are stored
        // before the emit, so a handler that asks for them sees this event's values.
        if (bit == kLeftMouseButton) {
            if (press) {
                leftPressTime_ = button.time;
            }
            emit pointerEvent({press ? PointerEventType::leftMouseDown : PointerEventType::leftMouseUp, mouseLocation()});
        }
        break;
    }
    default:
        break;
    }
}

void X11PointerMonitor::flushMotion() {
    if (!motionPending_) {
        return;
    }
    // Cleared before the emit, so a handler that leads back here does not send the same move
    // twice.
    motionPending_ = false;
    // A move with just the right or middle button held counts as mouseMoved.
    const auto type = (buttons_ & kLeftMouseButton) ? PointerEventType::leftMouseDragged : PointerEventType::mouseMoved;
    emit pointerEvent({type, mouseLocation()});
}

void X11PointerMonitor::deliverScroll(const ScrollEvent& event) {
    ScrollEvent located = event;
    located.location = mouseLocation();
    emit scrollEvent(located);
}

void X11PointerMonitor::catchUpWithThePointer() {
    // The server holds recorded events until it next flushes its output, so the recorded
    // stream can trail an XInput event that came on this connection. Scrolls are rare
    // enough to ask where the pointer is.
    xcb_connection_t* c = connection_->get();
    XcbPointer<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, connection_->root()), nullptr));
    if (pointer) {
        rootX_ = pointer->root_x;
        rootY_ = pointer->root_y;
    }
}

void X11PointerMonitor::handleEvent(const xcb_generic_event_t& event) {
    const std::uint8_t type = event.response_type & 0x7f;
    if (type == XCB_GE_GENERIC) {
        handleXInput(event);
        return;
    }
    // RandR event codes count from a base the server assigns: with a base of 89, 89 is a screen
    // change and 90 a RandR notice. On the Qt path the base is empty and this is skipped.
    if (randrFirstEvent_ && (type == *randrFirstEvent_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                             type == *randrFirstEvent_ + XCB_RANDR_NOTIFY || type == XCB_CONFIGURE_NOTIFY)) {
        refreshCoordinates();
    }
}

// Each early return leaves xinputOpcode_ empty, which keeps handleRecorded on the core wheel
// buttons.
void X11PointerMonitor::setupXInput() {
    xcb_connection_t* c = connection_->get();
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_input_id);
    if (!extension || !extension->present) {
        return;
    }
    XcbPointer<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
    // Scroll valuators came with 2.1, and with them raw events that reach every client
    // whatever grabs are active.
    if (!version || version->major_version < 2 || (version->major_version == 2 && version->minor_version < 1)) {
        return;
    }
    // Generic events carry this opcode, so handleXInput compares with it. From here on
    // handleRecorded ignores the core wheel buttons.
    xinputOpcode_ = extension->major_opcode;
    // Raw presses are taken from the master devices so that a click arrives once and not again for
    // its physical device; sourceid still names that device.
    selectXInput(c, connection_->root(),
                 {{XCB_INPUT_DEVICE_ALL_MASTER, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS},
                  {XCB_INPUT_DEVICE_ALL, XCB_INPUT_XI_EVENT_MASK_HIERARCHY | XCB_INPUT_XI_EVENT_MASK_PROPERTY |
                                             XCB_INPUT_XI_EVENT_MASK_DEVICE_CHANGED}});
    refreshDevices();
}

void X11PointerMonitor::refreshDevices() {
    devices_.reset(queryScrollDevices(*connection_));
    // Raw motion only from touchpads: ordinary pointer moves then cost nothing here.
    std::set<std::uint16_t> wanted;
    for (const ScrollDevice& device : devices_.devices()) {
        if (device.scrollsSmoothly()) {
            wanted.insert(device.id);
        }
    }
    std::vector<std::pair<std::uint16_t, std::uint32_t>> masks;
    // A device that stopped scrolling smoothly gets an empty mask. One that has left the table is
    // skipped, since an unknown id makes the server reject the whole request. With 11 and 12
    // selected, 12 wanted and 11 still listed, 11 gets 0 and 12 raw motion.
    for (const std::uint16_t id : rawMotionDevices_) {
        if (!wanted.contains(id) && devices_.find(id)) {
            masks.emplace_back(id, 0);
        }
    }
    // Ids selected before are sent again: after unplugging, an id can belong to a new device that
    // has no selection yet.
    for (const std::uint16_t id : wanted) {
        masks.emplace_back(id, XCB_INPUT_XI_EVENT_MASK_RAW_MOTION);
    }
    selectXInput(connection_->get(), connection_->root(), masks);
    xcb_flush(connection_->get());
    rawMotionDevices_ = std::move(wanted);
    // Waiting for replies can move events into xcb's own queue, and the socket does not turn
    // readable again for those.
    connection_->dispatchSoon();
}

void X11PointerMonitor::handleXInput(const xcb_generic_event_t& event) {
    const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    if (!xinputOpcode_ || generic.extension != *xinputOpcode_) {
        return;
    }
    switch (generic.event_type) {
    case XCB_INPUT_RAW_BUTTON_PRESS: {
        const auto* raw = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(&event);
        const ScrollDevice* device = devices_.find(raw->sourceid);
        // A touchpad's wheel buttons are emulated from the valuators it also reports.
        if (device && device->scrollsSmoothly()) {
            return;
        }
        // detail has 32 bits, so the range is checked before the cast; 260 would otherwise pass as
        // 4.
        if (raw->detail < 4 || raw->detail > 7) {
            return;
        }
        catchUpWithThePointer();
        if (const auto scroll = wheelScrollEvent(static_cast<std::uint8_t>(raw->detail),
                                                 device && device->naturalScrolling, mouseLocation())) {
            deliverScroll(*scroll);
        }
        break;
    }
    case XCB_INPUT_RAW_MOTION: {
        const auto& raw = reinterpret_cast<const xcb_input_raw_motion_event_t&>(event);
        const ScrollDevice* device = devices_.find(raw.sourceid);
        // Events sent before a change of selection can still arrive after refreshDevices has
        // dropped the device.
        if (!device || !device->scrollsSmoothly()) {
            return;
        }
        const bool natural = device->naturalScrolling;
        // clicks() gets the event in place, because the valuator values lie behind the fixed
        // struct and a copy of that would lose them. Motion that yields no clicks costs no round
        // trip.
        if (const auto clicks = devices_.clicks(raw)) {
            catchUpWithThePointer();
            smooth_.step(raw.sourceid, smoothScrollEvent(*clicks, natural, ScrollPhase::changed, mouseLocation()));
        }
        break;
    }
    case XCB_INPUT_HIERARCHY:
        refreshDevices();
        break;
    case XCB_INPUT_DEVICE_CHANGED: {
        const auto* changed = reinterpret_cast<const xcb_input_device_changed_event_t*>(&event);
        // A slave switch happens whenever another device moves the pointer: nothing new.
        if (changed->reason == XCB_INPUT_CHANGE_REASON_DEVICE_CHANGE) {
            refreshDevices();
        }
        break;
    }
    case XCB_INPUT_PROPERTY: {
        const auto* property = reinterpret_cast<const xcb_input_property_event_t*>(&event);
        // The table holds each device's natural scrolling flag, so a change of the setting has to
        // rebuild it.
        if (property->property == connection_->atom("libinput Natural Scrolling Enabled")) {
            refreshDevices();
        }
        break;
    }
    default:
        break;
    }
}

void X11PointerMonitor::watchDisplays() {
    // Serves as the context of the Qt connections below, so resetting it in stop() cuts them.
    displayWatch_ = std::make_unique<QObject>();
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Qt's screens describe the X root only when Qt runs on xcb; with another platform, or an
    // application object without a GUI, the server's monitors are used.
    qtDisplays_ = app && QGuiApplication::platformName() == QLatin1String("xcb");
    if (qtDisplays_) {
        QObject* context = displayWatch_.get();
        const auto watchScreen = [this, context](QScreen* screen) {
            QObject::connect(screen, &QScreen::geometryChanged, context, [this] { refreshCoordinates(); });
        };
        for (QScreen* screen : QGuiApplication::screens()) {
            watchScreen(screen);
        }
        QObject::connect(app, &QGuiApplication::screenAdded, context, [this, watchScreen](QScreen* screen) {
            watchScreen(screen);
            refreshCoordinates();
        });
        QObject::connect(app, &QGuiApplication::screenRemoved, context, [this] { refreshCoordinates(); });
        QObject::connect(app, &QGuiApplication::primaryScreenChanged, context, [this] { refreshCoordinates(); });
    } else {
        xcb_connection_t* c = connection_->get();
        if (const auto first = connection_->extensionFirstEvent(&xcb_randr_id)) {
            XcbPointer<xcb_randr_query_version_reply_t> version(
                xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
            // The version itself is not compared: a server too old for GetMonitors gives no reply
            // there, and refreshCoordinates falls back to the whole screen.
            if (version) {
                randrFirstEvent_ = first;
                xcb_randr_select_input(c, connection_->root(),
                                       XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                           XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
                // Monitors set by hand (RandR 1.5) announce themselves only as a
                // reconfiguration of the root window.
                const std::uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                xcb_change_window_attributes(c, connection_->root(), XCB_CW_EVENT_MASK, &structure);
            }
        }
    }
    refreshCoordinates();
}

void X11PointerMonitor::refreshCoordinates() {
    if (qtDisplays_) {
        coordinates_ = GlobalCoordinates(GlobalCoordinates::qtDisplays());
        return;
    }
    if (!connection_) {
        return;
    }
    xcb_connection_t* c = connection_->get();
    std::vector<DisplayArea> displays;
    if (randrFirstEvent_) {
        XcbPointer<xcb_randr_get_monitors_reply_t> monitors(
            xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, connection_->root(), 1), nullptr));
        if (monitors) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem > 0;
                 xcb_randr_monitor_info_next(&it)) {
                displays.push_back({QRect(it.data->x, it.data->y, it.data->width, it.data->height), 1, it.data->primary != 0});
            }
        }
        connection_->dispatchSoon();
    }
    // Without RandR or monitors the whole screen becomes one primary display, so coordinates_ is
    // not built from an empty list here.
    if (displays.empty()) {
        const xcb_screen_t* screen = connection_->screen();
        displays.push_back({QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels), 1, true});
    }
    coordinates_ = GlobalCoordinates(std::move(displays));
}

}  // namespace orbly::platform
