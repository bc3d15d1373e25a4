#pragma once

#include <QLatin1String>
#include <QVariantMap>

#include <optional>

namespace orbly {

// Translates the properties of a UPower device (org.freedesktop.UPower.Device, values
// as the D-Bus layer demarshals them) into the power-source description that
// BatterySnapshot reads:
//   Type 2 (battery) that powers the system → "Type" "InternalBattery"; other kinds
//     get another type name, so they yield no snapshot;
//   IsPresent → "Is Present";
//   Percentage, rounded → "Current Capacity" with "Max Capacity" 100;
//   State 1 (charging) → "Is Charging", State 4 (fully charged) → "Is Charged";
//   the daemon's OnBattery (or, without it, the state) → "Power Source State"
//     "AC Power" or "Battery Power";
//   TimeToEmpty and TimeToFull, in seconds, rounded to minutes → "Time to Empty" and
//     "Time to Full Charge".
// A property that is missing or of an unexpected type leaves its key out.
namespace UPowerPowerSource {

struct Property {
    static constexpr QLatin1String type{"Type"};
    static constexpr QLatin1String powerSupply{"PowerSupply"};
    static constexpr QLatin1String isPresent{"IsPresent"};
    static constexpr QLatin1String percentage{"Percentage"};
    static constexpr QLatin1String state{"State"};
    static constexpr QLatin1String timeToEmpty{"TimeToEmpty"};
    static constexpr QLatin1String timeToFull{"TimeToFull"};
};

enum DeviceType : int { unknown = 0, linePower = 1, battery = 2, ups = 3 };
enum DeviceState : int {
    stateUnknown = 0,
    charging = 1,
    discharging = 2,
    empty = 3,
    fullyCharged = 4,
    pendingCharge = 5,
    pendingDischarge = 6,
};

// `onBattery` is the UPower daemon's OnBattery property, when read.
QVariantMap description(const QVariantMap& device, std::optional<bool> onBattery);

}  // namespace UPowerPowerSource

}  // namespace orbly
