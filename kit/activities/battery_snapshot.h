#pragma once

#include <QLatin1String>
#include <QVariantMap>

#include <cstdint>
#include <optional>

namespace orbly {

// One reading of the built-in battery.
struct BatterySnapshot {
    // The key names of a power-source description.
    struct Key {
        static constexpr QLatin1String type{"Type"};
        static constexpr QLatin1String internalBattery{"InternalBattery"};
        static constexpr QLatin1String isPresent{"Is Present"};
        static constexpr QLatin1String currentCapacity{"Current Capacity"};
        static constexpr QLatin1String maxCapacity{"Max Capacity"};
        static constexpr QLatin1String isCharging{"Is Charging"};
        static constexpr QLatin1String isCharged{"Is Charged"};
        static constexpr QLatin1String powerSourceState{"Power Source State"};
        static constexpr QLatin1String acPower{"AC Power"};
        static constexpr QLatin1String timeToEmpty{"Time to Empty"};
        static constexpr QLatin1String timeToFullCharge{"Time to Full Charge"};
    };

    std::int64_t percent = 0;  // 0...100
    bool isCharging = false;
    bool isPluggedIn = false;
    bool isCharged = false;  // may be reported below 100 %
    std::optional<std::int64_t> minutesToEmpty;  // absent without a positive estimate
    std::optional<std::int64_t> minutesToFull;

    // The snapshot of a power-source description; none for another kind of source, a
    // battery reported absent, or no readable current capacity. Values of an unexpected
    // type count as absent; a non-finite number reads as 0.
    static std::optional<BatterySnapshot> fromPowerSource(const QVariantMap& description);

    bool operator==(const BatterySnapshot&) const = default;
};

// Whether the charger came or went between two readings.
enum class PowerTransition { chargerConnected, chargerDisconnected };

// None when either reading is absent or both are on the same power.
std::optional<PowerTransition> powerTransitionBetween(const std::optional<BatterySnapshot>& previous,
                                                      const std::optional<BatterySnapshot>& next);

}  // namespace orbly
