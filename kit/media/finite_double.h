#pragma once

#include <QVariant>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace orbly {

// A number read from a dictionary or a parsed JSON member: integers of any width and
// floating-point values, only when finite. Text is never read as a number, a bool is not
// a number, and an invalid QVariant (an absent value) gives none.
std::optional<double> finiteDouble(const QVariant& value);
std::optional<double> finiteDouble(const nlohmann::json& value);

}  // namespace orbly
