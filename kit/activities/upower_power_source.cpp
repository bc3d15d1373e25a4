/*
 * Rewrites the properties of a UPower device under the keys that BatterySnapshot reads. Each value
 * passes through a helper that yields nothing for an unexpected type, and a key is written only
 * when its helper yields a value. The charging state serves twice: for the charge flags and, when
 * the daemon's own answer is absent, to tell mains from battery.
 */
#include "kit/activities/upower_power_source.h"

#include "kit/activities/battery_snapshot.h"
#include "kit/foundation/c_number.h"

#include <cmath>

namespace orbly::UPowerPowerSource {

namespace {

// Bool is left out on purpose: QVariant would convert it to 0 or 1, and a flag would pass for a
// number.
bool isInteger(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::SChar:
        return true;
    default:
        return false;
    }
}

std::optional<double> numberOf(const QVariant& value) {
    const int id = value.metaType().id();
    if (isInteger(value) || id == QMetaType::Double || id == QMetaType::Float) {
        const double number = value.toDouble();
        if (std::isfinite(number)) {
            return number;
        }
    }
    return std::nullopt;
}

std::optional<bool> boolOf(const QVariant& value) {
    if (value.metaType().id() == QMetaType::Bool) {
        return value.toBool();
    }
    return std::nullopt;
}

// Goes through double, so a floating-point property is accepted too, while integers beyond 2^53
// can lose their lowest digits.
std::optional<qint64> integerOf(const QVariant& value) {
    if (const auto number = numberOf(value)) {
        return saturatingInt64(*number);
    }
    return std::nullopt;
}

// Seconds to whole minutes, halves up.
qint64 minutesOf(qint64 seconds) {
    // 89 s gives 1 minute and 90 s gives 2; zero and negative times give 0.
    return seconds > 0 ? seconds / 60 + (seconds % 60 >= 30 ? 1 : 0) : 0;
}

}  // namespace

QVariantMap description(const QVariantMap& device, std::optional<bool> onBattery) {
    using K = BatterySnapshot::Key;
    QVariantMap result;

    if (const auto type = integerOf(device.value(Property::type))) {
        // A missing PowerSupply counts as true, so a battery that does not report it is still
        // taken for the system's own. One that reports false, as a peripheral's battery may, ends
        // up as an accessory below.
        const bool powersSystem = boolOf(device.value(Property::powerSupply)).value_or(true);
        if (*type == battery && powersSystem) {
            result.insert(K::type, QString(K::internalBattery));
        } else if (*type == ups) {
            result.insert(K::type, QStringLiteral("UPS"));
        } else {
            result.insert(K::type, QStringLiteral("Accessory"));
        }
    }
    if (const auto present = boolOf(device.value(Property::isPresent))) {
        result.insert(K::isPresent, *present);
    }
    if (const auto percentage = numberOf(device.value(Property::percentage))) {
        // Halves round away from zero, so 79.5 becomes 80.
        result.insert(K::currentCapacity, static_cast<qlonglong>(saturatingInt64(std::round(*percentage))));
        result.insert(K::maxCapacity, qlonglong{100});
    }

    const auto state = integerOf(device.value(Property::state));
    // Any readable state writes both flags, so an unknown state says false twice, while a missing
    // state leaves both keys out.
    if (state) {
        result.insert(K::isCharging, *state == charging);
        result.insert(K::isCharged, *state == fullyCharged);
    }
    std::optional<bool> onAdapter;
    // The daemon's answer wins over the state. An empty state equals none of the values compared
    // below, so with neither source, or with an unknown state, the power source key stays out.
    if (onBattery) {
        onAdapter = !*onBattery;
    } else if (state == charging || state == fullyCharged || state == pendingCharge) {
        onAdapter = true;
    } else if (state == discharging || state == empty || state == pendingDischarge) {
        onAdapter = false;
    }
    if (onAdapter) {
        result.insert(K::powerSourceState, *onAdapter ? QString(K::acPower) : QStringLiteral("Battery Power"));
    }

    // A time of 0 is still written, as 0 minutes; the key is missing only when the property is
    // unusable.
    if (const auto seconds = integerOf(device.value(Property::timeToEmpty))) {
        result.insert(K::timeToEmpty, static_cast<qlonglong>(minutesOf(*seconds)));
    }
    if (const auto seconds = integerOf(device.value(Property::timeToFull))) {
        result.insert(K::timeToFullCharge, static_cast<qlonglong>(minutesOf(*seconds)));
    }
    return result;
}

}  // namespace orbly::UPowerPowerSource
