/*
 * Builds a typed battery reading from a loosely typed power-source map and tells charger changes
 * between two readings. The helpers accept several numeric types and return none for the rest, so
 * each field can choose its own fallback. Checks that rule the source out come first, then the
 * percentage is worked out, then the remaining fields are filled in.
 */
#include "kit/activities/battery_snapshot.h"

#include "kit/foundation/c_number.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orbly {

namespace {

// Integers of any width and floating-point values (truncated toward zero); nothing
// else. Non-finite and out-of-range values go through the one saturating conversion.
std::optional<std::int64_t> wholeNumber(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Char:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        // These types go through the unsigned conversion, then into the signed result type.
        return static_cast<std::int64_t>(value.toULongLong());
    case QMetaType::ULongLong: {
        const qulonglong raw = value.toULongLong();
        // Compared while still unsigned: a cast first would turn values above the signed maximum
        // negative.
        return raw > static_cast<qulonglong>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(raw);
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return saturatingInt64(value.toDouble());
    default:
        return std::nullopt;
    }
}

// Booleans, and numbers of any kind (true when not 0).
std::optional<bool> flag(const QVariant& value) {
    if (value.metaType().id() == QMetaType::Bool) {
        return value.toBool();
    }
    // Floating-point values are tested before wholeNumber, which would truncate 0.5 to 0 and make
    // it false.
    if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float) {
        return value.toDouble() != 0;
    }
    if (const auto number = wholeNumber(value)) {
        return *number != 0;
    }
    return std::nullopt;
}

// Zero and negative minutes count as no estimate, so -1 gives none and 45 stays 45.
std::optional<std::int64_t> positiveMinutes(const QVariant& value) {
    const auto minutes = wholeNumber(value);
    if (!minutes || *minutes <= 0) {
        return std::nullopt;
    }
    return minutes;
}

}  // namespace

std::optional<BatterySnapshot> BatterySnapshot::fromPowerSource(const QVariantMap& description) {
    using K = BatterySnapshot::Key;
    const QVariant type = description.value(K::type);
    // Only a type that is a string and differs rejects the source; a missing or non-string type
    // passes.
    if (type.metaType().id() == QMetaType::QString && type.toString() != K::internalBattery) {
        return std::nullopt;
    }
    // An optional compares equal to false only when it holds false, so a missing or unreadable
    // flag does not reject the battery.
    if (flag(description.value(K::isPresent)) == false) {
        return std::nullopt;
    }
    const auto current = wholeNumber(description.value(K::currentCapacity));
    if (!current) {
        return std::nullopt;
    }
    // Without a readable maximum, the current capacity is taken as a share of 100, which leaves it
    // unchanged as a percentage.
    const std::int64_t maximum = wholeNumber(description.value(K::maxCapacity)).value_or(100);
    std::int64_t percent = *current;
    // A maximum of 0 or less cannot be divided by meaningfully, so the current capacity then
    // stands as the percentage itself.
    if (maximum > 0) {
        // Divides as doubles, since integer division would drop the fraction: 3333 of 5000 is
        // 66.66 and rounds to 67.
        percent = saturatingInt64(std::round(static_cast<double>(*current) / static_cast<double>(maximum) * 100.0));
    }

    BatterySnapshot snapshot;
    // A current capacity above the maximum, such as 5100 of 5000, gives 102 and is held to 100.
    snapshot.percent = std::clamp<std::int64_t>(percent, 0, 100);
    const QVariant state = description.value(K::powerSourceState);
    // A missing, non-string or different state reads as not plugged in.
    snapshot.isPluggedIn = state.metaType().id() == QMetaType::QString && state.toString() == K::acPower;
    snapshot.isCharging = flag(description.value(K::isCharging)).value_or(false);
    snapshot.isCharged = flag(description.value(K::isCharged)).value_or(false);
    snapshot.minutesToEmpty = positiveMinutes(description.value(K::timeToEmpty));
    snapshot.minutesToFull = positiveMinutes(description.value(K::timeToFullCharge));
    return snapshot;
}

std::optional<PowerTransition> powerTransitionBetween(const std::optional<BatterySnapshot>& previous,
                                                      const std::optional<BatterySnapshot>& next) {
    // The absence test must come first, because the comparison after it dereferences both
    // readings.
    if (!previous || !next || previous->isPluggedIn == next->isPluggedIn) {
        return std::nullopt;
    }
    return next->isPluggedIn ? PowerTransition::chargerConnected : PowerTransition::chargerDisconnected;
}

}  // namespace orbly
