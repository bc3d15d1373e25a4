/*
 * Reads single typed members from a JSON object and returns either the value or an error that
 * names the key. Every decoder looks its member up the same way, with absent and null treated
 * alike; the required ones report that as missing, the optional ones succeed with an empty value.
 * The JSON type is checked before the conversion, so a mismatch becomes an error value instead of
 * a library exception.
 */
#include "kit/dictation/dictation_coding.h"

#include "kit/foundation/json.h"

namespace orbly {

std::string DictationCodingError::description() const {
    const std::string quoted = "\"" + key + "\"";
    switch (kind) {
    case Kind::missing:
        return quoted + " is missing";
    case Kind::wrongType:
        return quoted + " has the wrong type";
    case Kind::invalidValue:
        return quoted + " has an invalid value";
    case Kind::typeMismatch:
        return quoted + " must hold exactly one of its keys";
    }
    // Reached only when kind holds a number outside the enum, since each named case returns above.
    return quoted;
}

namespace DictationCoding {

namespace {

// The member, or nothing when it is absent or null.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    // An array or a plain value in place of the object therefore reads as a missing key, not as a
    // wrong type.
    if (!object.is_object()) {
        return nullptr;
    }
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return nullptr;
    }
    // Points into the caller's document, so it is valid only while that stays alive and unchanged.
    return &*it;
}

std::unexpected<DictationCodingError> fail(DictationCodingError::Kind kind, const char* key) {
    return std::unexpected(DictationCodingError{kind, key});
}

}  // namespace

std::expected<QString, DictationCodingError> decodeString(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = member(object, key);
    if (value == nullptr) {
        return fail(DictationCodingError::Kind::missing, key);
    }
    if (!value->is_string()) {
        return fail(DictationCodingError::Kind::wrongType, key);
    }
    return QString::fromStdString(value->get<std::string>());
}

std::expected<bool, DictationCodingError> decodeBool(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = member(object, key);
    if (value == nullptr) {
        return fail(DictationCodingError::Kind::missing, key);
    }
    // There is no coercion: 1 and "true" are both of the wrong type.
    if (!value->is_boolean()) {
        return fail(DictationCodingError::Kind::wrongType, key);
    }
    return value->get<bool>();
}

std::expected<std::optional<QString>, DictationCodingError> decodeOptionalString(const nlohmann::json& object,
                                                                                const char* key) {
    const nlohmann::json* value = member(object, key);
    if (value == nullptr) {
        // This is a success that holds nothing. Callers test the outer result for failure first,
        // then the inner optional for presence.
        return std::optional<QString>();
    }
    if (!value->is_string()) {
        return fail(DictationCodingError::Kind::wrongType, key);
    }
    return std::optional<QString>(QString::fromStdString(value->get<std::string>()));
}

std::expected<std::optional<double>, DictationCodingError> decodeOptionalDouble(const nlohmann::json& object,
                                                                               const char* key) {
    const nlohmann::json* value = member(object, key);
    if (value == nullptr) {
        return std::optional<double>();
    }
    // Accepts integers as well as fractions, so 3 reads as 3.0.
    if (!value->is_number()) {
        return fail(DictationCodingError::Kind::wrongType, key);
    }
    return std::optional<double>(value->get<double>());
}

}  // namespace DictationCoding

}  // namespace orbly
