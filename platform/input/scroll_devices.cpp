/*
 * Turns XInput device descriptions and raw valuator data into scroll events. queryScrollDevices
 * reads the devices from the server, and ScrollDeviceTable holds such a list together with the
 * last position of each absolute scroll axis. Its clicks() converts raw values into wheel clicks,
 * which smoothScrollEvent scales to points, while wheelScrollEvent maps a button number straight
 * to a one-line step. Only clicks() depends on earlier events, through lastAbsolute_.
 */
#include "platform/input/scroll_devices.h"

#include "platform/input/x11_connection.h"

#include <algorithm>
#include <cmath>

namespace orbly::platform {
namespace {

constexpr double kPointsPerClick = 10;

bool nameSuggestsTouchpad(const QString& name) {
    return name.contains(QLatin1String("touchpad"), Qt::CaseInsensitive) ||
           name.contains(QLatin1String("trackpad"), Qt::CaseInsensitive);
}

}  // namespace

// The fraction is unsigned and counts in units of 2^-32, so it adds upwards even to a negative
// integral part: -2 with frac 2147483648 is -1.5.
double fixedToDouble(const xcb_input_fp3232_t& value) {
    return static_cast<double>(value.integral) + static_cast<double>(value.frac) / 4294967296.0;
}

void ScrollDeviceTable::reset(std::vector<ScrollDevice> devices) {
    devices_ = std::move(devices);
    // Old positions mean nothing for the new list. Once they are gone, the next value of each
    // absolute axis only sets a starting point instead of causing a jump.
    lastAbsolute_.clear();
}

// The pointer leads into devices_, so it must not be kept across reset().
const ScrollDevice* ScrollDeviceTable::find(std::uint16_t id) const {
    const auto found = std::find_if(devices_.begin(), devices_.end(), [id](const ScrollDevice& d) { return d.id == id; });
    return found != devices_.end() ? &*found : nullptr;
}

// Walks the mask bit by bit, where the bit number is the valuator number. The values are packed:
// mask 0b1001 carries two of them, values[0] for valuator 0 and values[1] for valuator 3.
// Movements on several scroll axes in one event are summed into a single result.
std::optional<ScrollClicks> ScrollDeviceTable::clicks(std::uint16_t deviceId, std::span<const std::uint32_t> mask,
                                                      std::span<const xcb_input_fp3232_t> values) {
    const ScrollDevice* device = find(deviceId);
    if (!device || device->valuators.empty()) {
        return std::nullopt;
    }
    ScrollClicks result;
    bool moved = false;
    std::size_t valueIndex = 0;
    const std::size_t bits = mask.size() * 32;
    for (std::size_t bit = 0; bit < bits && valueIndex < values.size(); ++bit) {
        if (!(mask[bit / 32] & (1u << (bit % 32)))) {
            continue;
        }
        // The index must advance for each set bit, also for axes that do not scroll, or later axes
        // would read the wrong value.
        const double value = fixedToDouble(values[valueIndex++]);
        const auto valuator = std::find_if(device->valuators.begin(), device->valuators.end(),
                                           [bit](const ScrollValuator& v) { return v.number == bit; });
        if (valuator == device->valuators.end() || !std::isfinite(value)) {
            continue;
        }
        double delta = value;
        if (valuator->absolute) {
            const auto [last, first] = lastAbsolute_.try_emplace(std::make_pair(device->id, valuator->number), value);
            // Here first is try_emplace's inserted flag: there was no earlier value to subtract,
            // so this one is stored and yields no scroll.
            if (first) {
                continue;
            }
            delta = value - last->second;
            last->second = value;
        }
        // An increment of 0 would divide by zero, so 1 stands in for it. With increment 15, an
        // absolute axis going from 120 to 150 gives a delta of 30, which is 2 clicks.
        const double increment = valuator->increment != 0 && std::isfinite(valuator->increment) ? valuator->increment : 1;
        const double clicks = delta / increment;
        if (clicks == 0) {
            continue;
        }
        (valuator->vertical ? result.vertical : result.horizontal) += clicks;
        moved = true;
    }
    if (!moved) {
        return std::nullopt;
    }
    return result;
}

// The mask and values lie in memory behind the fixed struct, so event must refer to the whole
// event as received; a copy of the struct alone would lose them. The lookup uses sourceid, the
// physical device, because valuator numbers and increments belong to it.
std::optional<ScrollClicks> ScrollDeviceTable::clicks(const xcb_input_raw_button_press_event_t& event) {
    const std::span<const std::uint32_t> mask(xcb_input_raw_button_press_valuator_mask(&event),
                                              static_cast<std::size_t>(xcb_input_raw_button_press_valuator_mask_length(&event)));
    const std::span<const xcb_input_fp3232_t> values(
        xcb_input_raw_button_press_axisvalues(&event),
        static_cast<std::size_t>(xcb_input_raw_button_press_axisvalues_length(&event)));
    return clicks(event.sourceid, mask, values);
}

// The button already carries the direction after the driver's natural scrolling, so
// naturalScrolling is only recorded in the event and the signs are not flipped again.
std::optional<ScrollEvent> wheelScrollEvent(std::uint8_t button, bool naturalScrolling, Point location) {
    ScrollEvent event;
    event.phase = ScrollPhase::none;
    event.isDirectionInvertedFromDevice = naturalScrolling;
    event.location = location;
    switch (button) {
    case 4:
        event.scrollingDeltaY = 1;
        break;
    case 5:
        event.scrollingDeltaY = -1;
        break;
    case 6:
        event.scrollingDeltaX = 1;
        break;
    case 7:
        event.scrollingDeltaX = -1;
        break;
    default:
        return std::nullopt;
    }
    return event;
}

ScrollEvent smoothScrollEvent(const ScrollClicks& clicks, bool naturalScrolling, ScrollPhase phase, Point location) {
    ScrollEvent event;
    event.phase = phase;
    // X counts down and right as positive, the desktop's scroll deltas up and left.
    event.scrollingDeltaX = -clicks.horizontal * kPointsPerClick;
    // For example, 1.5 clicks down become -15 points.
    event.scrollingDeltaY = -clicks.vertical * kPointsPerClick;
    event.hasPreciseScrollingDeltas = true;
    event.isDirectionInvertedFromDevice = naturalScrolling;
    event.location = location;
    return event;
}

// Blocks on a server round trip for each of the two device lists, and on another for the property
// of each device kept when the natural scrolling atom is known. Without the XInput 2 reply the
// result is empty; without the XInput 1 list only the detection of touchpads by type is lost.
std::vector<ScrollDevice> queryScrollDevices(X11Connection& connection) {
    xcb_connection_t* c = connection.get();
    std::vector<ScrollDevice> devices;

    // Device types of XInput 1 name touchpads.
    std::vector<std::uint16_t> typedTouchpads;
    const xcb_atom_t touchpadType = connection.atom("TOUCHPAD");
    XcbPointer<xcb_input_list_input_devices_reply_t> list(
        xcb_input_list_input_devices_reply(c, xcb_input_list_input_devices(c), nullptr));
    if (list) {
        const xcb_input_device_info_t* infos = xcb_input_list_input_devices_devices(list.get());
        const int count = xcb_input_list_input_devices_devices_length(list.get());
        for (int i = 0; i < count; ++i) {
            // A device without a type reports None, so a missing TOUCHPAD atom must not be
            // compared, or such devices would count as touchpads.
            if (touchpadType != XCB_ATOM_NONE && infos[i].device_type == touchpadType) {
                typedTouchpads.push_back(infos[i].device_id);
            }
        }
    }

    XcbPointer<xcb_input_xi_query_device_reply_t> reply(
        xcb_input_xi_query_device_reply(c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), nullptr));
    if (!reply) {
        return devices;
    }
    const xcb_atom_t natural = connection.atom("libinput Natural Scrolling Enabled");
    for (auto it = xcb_input_xi_query_device_infos_iterator(reply.get()); it.rem > 0; xcb_input_xi_device_info_next(&it)) {
        const xcb_input_xi_device_info_t* info = it.data;
        // Master pointers are left out because they take on the classes of whichever slave was
        // used last. Floating slaves are devices detached from any master.
        if (info->type != XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER && info->type != XCB_INPUT_DEVICE_TYPE_FLOATING_SLAVE) {
            continue;
        }
        ScrollDevice device;
        device.id = info->deviceid;
        // The name in the reply is not NUL-terminated, so its length has to be passed.
        const QString name = QString::fromUtf8(xcb_input_xi_device_info_name(info), xcb_input_xi_device_info_name_length(info));
        device.touchpad = nameSuggestsTouchpad(name) ||
                          std::find(typedTouchpads.begin(), typedTouchpads.end(), device.id) != typedTouchpads.end();
        // Whether an axis is absolute stands in its valuator class, while the increment stands in
        // a separate scroll class. Both are collected first and joined after the loop, so their
        // order in the reply does not matter.
        std::map<std::uint16_t, bool> absoluteAxes;
        std::vector<ScrollValuator> scrolls;
        for (auto classes = xcb_input_xi_device_info_classes_iterator(info); classes.rem > 0;
             xcb_input_device_class_next(&classes)) {
            const xcb_input_device_class_t* cls = classes.data;
            if (cls->type == XCB_INPUT_DEVICE_CLASS_TYPE_VALUATOR) {
                const auto* valuator = reinterpret_cast<const xcb_input_valuator_class_t*>(cls);
                absoluteAxes[valuator->number] = valuator->mode == XCB_INPUT_VALUATOR_MODE_ABSOLUTE;
            } else if (cls->type == XCB_INPUT_DEVICE_CLASS_TYPE_SCROLL) {
                const auto* scroll = reinterpret_cast<const xcb_input_scroll_class_t*>(cls);
                scrolls.push_back({scroll->number, scroll->scroll_type == XCB_INPUT_SCROLL_TYPE_VERTICAL,
                                   fixedToDouble(scroll->increment), false});
            }
        }
        for (ScrollValuator& valuator : scrolls) {
            // A scroll class without a matching valuator class gets the map's default, false, and
            // is treated as relative.
            valuator.absolute = absoluteAxes[valuator.number];
        }
        device.valuators = std::move(scrolls);
        if (natural != XCB_ATOM_NONE) {
            // Length 1 asks for one four-byte unit, enough for the first byte, the only one read.
            // A device without the property answers with format 0 and keeps naturalScrolling
            // false.
            XcbPointer<xcb_input_xi_get_property_reply_t> property(xcb_input_xi_get_property_reply(
                c, xcb_input_xi_get_property(c, device.id, 0, natural, XCB_ATOM_ANY, 0, 1), nullptr));
            if (property && property->format == 8 && property->num_items >= 1) {
                const auto* items = static_cast<const std::uint8_t*>(xcb_input_xi_get_property_items(property.get()));
                device.naturalScrolling = items[0] != 0;
            }
        }
        devices.push_back(std::move(device));
    }
    return devices;
}

}  // namespace orbly::platform
