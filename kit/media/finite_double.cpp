/*
 * Reads a number from a loosely typed value by checking its stored type first and then rejecting
 * infinities and NaN in one shared helper.
 */
#include "kit/media/finite_double.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace orbly {
namespace {

std::optional<double> finite(double value) {
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

std::optional<double> finiteDouble(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return finite(value.toDouble());
    default:
        return std::nullopt;
    }
}

std::optional<double> finiteDouble(const nlohmann::json& value) {
    if (!value.is_number()) {
        return std::nullopt;
    }
    return finite(value.get<double>());
}

}  // namespace orbly
