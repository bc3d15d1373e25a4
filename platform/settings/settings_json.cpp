/*
 * Translates between the typed settings map and JSON, going down through lists and maps. Types
 * that JSON lacks travel as objects with a single member, "$data" for bytes in base64 and "$date"
 * for a UTC date. Reading can lose something: a null is dropped and a huge integer becomes a
 * double. settingsVerbatimMembers therefore converts a member there and back and keeps the
 * original when the result differs, so that the caller can write it back unchanged.
 */
#include "platform/settings/settings_json.h"

#include "kit/foundation/iso8601.h"
#include "kit/foundation/qstring_text.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orbly::platform {
namespace {

nlohmann::json dateToJson(const QDateTime& date) {
    const qint64 ms = date.toMSecsSinceEpoch();
    // Rounds down to a whole second before 1970 as well, where % gives a negative remainder: -1500
    // ms has the remainder -500, which becomes 500, so wholeMs is -2000 and the fraction 500.
    const qint64 wholeMs = ms - (((ms % 1000) + 1000) % 1000);
    std::string text = formatIso8601(double(wholeMs) / 1000.0).value_or(std::string());
    // The fraction goes in before the last character, so the closing Z stays last: 20 ms turn
    // "05Z" into "05.020Z". Whole seconds get no fraction, and the empty text of a date that could
    // not be formatted is left alone.
    if (const qint64 fraction = ms - wholeMs; fraction != 0 && text.size() > 1) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, ".%03lld", static_cast<long long>(fraction));
        text.insert(text.size() - 1, buffer);
    }
    return nlohmann::json{{"$date", text}};
}

// Equal values of the same JSON kind: 5 and 5.0 differ, as do 2^64-1 and its double.
bool sameJson(const nlohmann::json& a, const nlohmann::json& b) {
    if (a.is_number() && b.is_number()) {
        if (a.is_number_float() || b.is_number_float()) {
            return a.is_number_float() && b.is_number_float() && a.get<double>() == b.get<double>();
        }
        // The parser stores 5 as unsigned while settingsValueToJson builds a signed 5, so the
        // types may differ where the numbers agree. The sign is checked before the cast, because
        // -1 would turn into 2^64-1.
        if (a.is_number_unsigned() != b.is_number_unsigned()) {
            const auto& signedOne = a.is_number_unsigned() ? b : a;
            const auto& unsignedOne = a.is_number_unsigned() ? a : b;
            return signedOne.get<std::int64_t>() >= 0 &&
                   std::uint64_t(signedOne.get<std::int64_t>()) == unsignedOne.get<std::uint64_t>();
        }
        return a == b;
    }
    if (a.type() != b.type()) {
        return false;
    }
    // Lists and objects are compared through sameJson again, since the library's own == takes 5
    // and 5.0 as equal at any depth.
    if (a.is_array()) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), sameJson);
    }
    if (a.is_object()) {
        if (a.size() != b.size()) {
            return false;
        }
        for (auto it = a.begin(); it != a.end(); ++it) {
            const auto other = b.find(it.key());
            if (other == b.end() || !sameJson(it.value(), *other)) {
                return false;
            }
        }
        return true;
    }
    return a == b;
}

}  // namespace

nlohmann::json settingsValueToJson(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::LongLong:
    case QMetaType::Int:
        return std::int64_t(value.toLongLong());
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString().toStdString();
    case QMetaType::QByteArray:
        return nlohmann::json{{"$data", value.toByteArray().toBase64().toStdString()}};
    case QMetaType::QDateTime:
        return dateToJson(value.toDateTime().toUTC());
    case QMetaType::QVariantList: {
        nlohmann::json array = nlohmann::json::array();
        for (const QVariant& item : value.toList()) {
            array.push_back(settingsValueToJson(item));
        }
        return array;
    }
    case QMetaType::QVariantMap:
        return settingsToJson(value.toMap());
    default:
        // Null marks a type that has no JSON form here; settingsToJson leaves such a key out.
        return nullptr;
    }
}

std::optional<QVariant> settingsValueFromJson(const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::boolean:
        return QVariant(value.get<bool>());
    case nlohmann::json::value_t::number_integer:
        return QVariant(qint64(value.get<std::int64_t>()));
    case nlohmann::json::value_t::number_unsigned: {
        const auto n = value.get<std::uint64_t>();
        // From 2^63 up the number does not fit a qint64 and becomes a double, which may round it.
        // It would be written as a float, so settingsVerbatimMembers sees the difference and keeps
        // the original.
        if (n > std::uint64_t(std::numeric_limits<qint64>::max())) {
            return QVariant(double(n));
        }
        return QVariant(qint64(n));
    }
    case nlohmann::json::value_t::number_float:
        return QVariant(value.get<double>());
    case nlohmann::json::value_t::string:
        return QVariant(text::fromUtf8(value.get_ref<const std::string&>()));
    case nlohmann::json::value_t::array: {
        QVariantList list;
        for (const auto& item : value) {
            // Items without a typed value are dropped: [1, null, 2] reads as [1, 2]. The shorter
            // list no longer equals the original, which is how the verbatim check notices.
            if (auto v = settingsValueFromJson(item)) {
                list.append(*v);
            }
        }
        return QVariant(list);
    }
    case nlohmann::json::value_t::object: {
        // An object counts as a wrapper only with exactly one member, and that a string: {"$date":
        // 5} is read as a plain map.
        if (value.size() == 1 && value.begin()->is_string()) {
            const std::string& text = value.begin()->get_ref<const std::string&>();
            if (value.begin().key() == "$data") {
                const auto decoded = QByteArray::fromBase64Encoding(
                    QByteArray::fromStdString(text), QByteArray::AbortOnBase64DecodingErrors);
                // Broken base64 gives no value instead of the part that could be decoded.
                if (!decoded) {
                    return std::nullopt;
                }
                return QVariant(*decoded);
            }
            if (value.begin().key() == "$date") {
                const auto seconds = parseIso8601(text, {.allowFractionalSeconds = true});
                if (!seconds) {
                    return std::nullopt;
                }
                // Rounded, not truncated, because a double seldom holds a decimal fraction
                // exactly: 1019.9999 must become 1020 ms.
                return QVariant(QDateTime::fromMSecsSinceEpoch(qint64(std::llround(*seconds * 1000)),
                                                               Qt::UTC));
            }
        }
        return QVariant(settingsFromJson(value));
    }
    default:
        return std::nullopt;
    }
}

nlohmann::json settingsToJson(const QVariantMap& values) {
    nlohmann::json object = nlohmann::json::object();
    for (auto it = values.begin(); it != values.end(); ++it) {
        nlohmann::json item = settingsValueToJson(it.value());
        if (!item.is_null()) {
            object[it.key().toStdString()] = std::move(item);
        }
    }
    return object;
}

QVariantMap settingsFromJson(const nlohmann::json& object) {
    QVariantMap values;
    // Anything but an object gives an empty map, not an error, so a caller that must tell the two
    // apart checks first.
    if (!object.is_object()) {
        return values;
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (auto v = settingsValueFromJson(it.value())) {
            values.insert(text::fromUtf8(it.key()), *v);
        }
    }
    return values;
}

}  // namespace orbly::platform

namespace orbly::platform {

nlohmann::json settingsVerbatimMembers(const nlohmann::json& object) {
    nlohmann::json kept = nlohmann::json::object();
    if (!object.is_object()) {
        return kept;
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
        const auto decoded = settingsValueFromJson(it.value());
        // The test covers a top-level member as a whole. Of {"a": 5, "b": null, "c": [1, null]},
        // "a" survives the round trip and is left out, "b" has no typed value and "c" comes back
        // as [1], so both are kept. A loss deep inside a member therefore keeps that entire
        // member.
        if (!decoded || !sameJson(settingsValueToJson(*decoded), it.value())) {
            kept[it.key()] = it.value();
        }
    }
    return kept;
}

}  // namespace orbly::platform
