#pragma once

#include "kit/notch/rect.h"
#include "platform/input/pointer_monitor.h"

#include <xcb/xinput.h>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace orbly::platform {

class X11Connection;

// A scroll valuator of an input device (XInput 2.1 smooth scrolling).
struct ScrollValuator {
    std::uint16_t number = 0;
    bool vertical = true;
    // Valuator units of one legacy wheel click; its sign says which way is down/right.
    double increment = 1;
    bool absolute = false;

    bool operator==(const ScrollValuator&) const = default;
};

// A pointer device as far as scrolling goes.
struct ScrollDevice {
    std::uint16_t id = 0;
    bool touchpad = false;
    // "libinput Natural Scrolling Enabled": the driver turned the directions round.
    bool naturalScrolling = false;
    std::vector<ScrollValuator> valuators;

    // Touchpads scroll through their valuators; everything else counts wheel buttons
    // (the server sends buttons 4 to 7 for every wheel click, emulated or real).
    bool scrollsSmoothly() const { return touchpad && !valuators.empty(); }

    bool operator==(const ScrollDevice&) const = default;
};

// Scroll in legacy wheel clicks, in X's directions: positive vertical scrolls down
// (button 5), positive horizontal scrolls right (button 7).
struct ScrollClicks {
    double horizontal = 0;
    double vertical = 0;

    bool operator==(const ScrollClicks&) const = default;
};

// The desktop's pointer devices with what their scrolling needs.
class ScrollDeviceTable {
public:
    void reset(std::vector<ScrollDevice> devices);
    const ScrollDevice* find(std::uint16_t id) const;
    const std::vector<ScrollDevice>& devices() const { return devices_; }

    // The scroll that a raw event's valuators (mask and the values of the set bits, in
    // order) carry for a device; nothing when none of its scroll valuators moved. An
    // absolute valuator counts from its previous value; its first value only sets that.
    std::optional<ScrollClicks> clicks(std::uint16_t deviceId, std::span<const std::uint32_t> mask,
                                       std::span<const xcb_input_fp3232_t> values);

    // The same for a raw XInput event (its source device, mask and processed values).
    std::optional<ScrollClicks> clicks(const xcb_input_raw_button_press_event_t& event);

private:
    std::vector<ScrollDevice> devices_;
    std::map<std::pair<std::uint16_t, std::uint16_t>, double> lastAbsolute_;
};

// Reads the pointer devices of the server: scroll valuators (XInput 2.1), touchpads (the
// XInput device type "TOUCHPAD", or a name with "touchpad" or "trackpad") and libinput's
// natural scrolling switch.
std::vector<ScrollDevice> queryScrollDevices(X11Connection& connection);

double fixedToDouble(const xcb_input_fp3232_t& value);

// One wheel click as a scroll event (phase none, one line): buttons 4 up, 5 down, 6 left,
// 7 right; nothing for other buttons.
std::optional<ScrollEvent> wheelScrollEvent(std::uint8_t button, bool naturalScrolling, Point location);

// A touchpad step as a scroll event with precise deltas: one click is 10 points, the
// size of a line, so touchpads of every driver scroll alike.
ScrollEvent smoothScrollEvent(const ScrollClicks& clicks, bool naturalScrolling, ScrollPhase phase, Point location);

}  // namespace orbly::platform
