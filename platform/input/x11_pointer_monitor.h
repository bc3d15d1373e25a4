#pragma once

#include "platform/input/global_coordinates.h"
#include "platform/input/pointer_monitor.h"
#include "platform/input/scroll_devices.h"
#include "platform/input/smooth_scroll_phases.h"

#include <QByteArray>

#include <memory>
#include <optional>
#include <set>

#include <xcb/xcb.h>

namespace orbly::platform {

class X11Connection;
class X11RecordStream;

// The pointer monitor of an X11 desktop. Positions and left-button events come from the
// RECORD extension on a second connection (nothing is grabbed). Scrolling comes from
// XInput 2 raw events, which name the device: wheel clicks are buttons 4 to 7 of any
// device that is not a touchpad; touchpads scroll through their smooth-scroll valuators,
// with phases from SmoothScrollPhases. Without XInput 2.1 the core wheel buttons of the
// recorded stream are used. Positions are turned into global points here, once: through
// the toolkit's displays when it runs on X11, else through the server's monitors.
class X11PointerMonitor final : public PointerMonitor {
    Q_OBJECT
public:
    // An empty name means $DISPLAY.
    explicit X11PointerMonitor(QByteArray displayName = {}, QObject* parent = nullptr);
    ~X11PointerMonitor() override;

    std::expected<void, InputError> start() override;
    void stop() override;
    bool isRunning() const override { return record_ != nullptr; }
    Point mouseLocation() const override;
    std::uint32_t pressedMouseButtons() const override { return buttons_; }
    std::uint32_t leftPressTime() const override { return leftPressTime_; }

    // Whether scrolling comes from XInput 2 (false: core wheel buttons).
    bool scrollsThroughXInput() const { return xinputOpcode_.has_value(); }
    const GlobalCoordinates& coordinates() const { return coordinates_; }
    const ScrollDeviceTable& scrollDevices() const { return devices_; }

private:
    void handleRecorded(const xcb_generic_event_t& event);
    void handleEvent(const xcb_generic_event_t& event);
    void handleXInput(const xcb_generic_event_t& event);
    void flushMotion();
    void setupXInput();
    void refreshDevices();
    void watchDisplays();
    void refreshCoordinates();
    void deliverScroll(const ScrollEvent& event);
    void catchUpWithThePointer();

    QByteArray displayName_;
    std::unique_ptr<X11Connection> connection_;
    std::unique_ptr<X11RecordStream> record_;
    std::unique_ptr<QObject> displayWatch_;
    GlobalCoordinates coordinates_;
    bool qtDisplays_ = false;
    std::optional<std::uint8_t> xinputOpcode_;
    std::optional<std::uint8_t> randrFirstEvent_;
    std::set<std::uint16_t> rawMotionDevices_;
    ScrollDeviceTable devices_;
    SmoothScrollPhases smooth_;
    int rootX_ = 0;
    int rootY_ = 0;
    std::uint32_t buttons_ = 0;
    std::uint32_t leftPressTime_ = 0;
    bool motionPending_ = false;
};

}  // namespace orbly::platform
