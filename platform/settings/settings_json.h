#pragma once

#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <optional>

namespace orbly::platform {

// The settings file's value forms: bool, integer, double (always written with a fraction
// or an exponent, so it reads back as a double), text, list and dictionary as JSON; data
// as {"$data": "<base64>"}; dates as {"$date": "<ISO 8601 UTC>"} (milliseconds kept when
// the date has them). An object of exactly one "$data" or "$date" text is read as that
// type.
nlohmann::json settingsValueToJson(const QVariant& value);
// Nothing for null and for forms that do not decode (bad base64, bad date).
std::optional<QVariant> settingsValueFromJson(const nlohmann::json& value);

nlohmann::json settingsToJson(const QVariantMap& values);
// The members of a top-level object; members that do not decode are skipped.
QVariantMap settingsFromJson(const nlohmann::json& object);
// The members of a top-level object that settingsFromJson cannot give back exactly
// (null, an integer beyond the signed 64-bit range, a list holding such a value, a
// "$data" or "$date" form that does not decode), as they stand: the store writes them
// back unchanged as long as the app does not set their key.
nlohmann::json settingsVerbatimMembers(const nlohmann::json& object);

}  // namespace orbly::platform
