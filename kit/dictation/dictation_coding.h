#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <expected>
#include <optional>
#include <string>

namespace orbly {

// Why a dictation value could not be read from JSON.
struct DictationCodingError {
    enum class Kind {
        missing,       // a required key is absent (or null)
        wrongType,     // a value of another JSON type
        invalidValue,  // a text that is no case name; a number out of range
        typeMismatch,  // a one-of object holding no key or more than one
    };
    Kind kind = Kind::missing;
    std::string key;

    // For example "\"category\" is missing".
    std::string description() const;
    bool operator==(const DictationCodingError&) const = default;
};

namespace DictationCoding {

std::expected<QString, DictationCodingError> decodeString(const nlohmann::json& object, const char* key);
std::expected<bool, DictationCodingError> decodeBool(const nlohmann::json& object, const char* key);
// Absent when the key is missing or null; a value of another type fails.
std::expected<std::optional<QString>, DictationCodingError> decodeOptionalString(const nlohmann::json& object,
                                                                                const char* key);
std::expected<std::optional<double>, DictationCodingError> decodeOptionalDouble(const nlohmann::json& object,
                                                                               const char* key);

inline std::string utf8(const QString& text) { return text.toStdString(); }

}  // namespace DictationCoding

}  // namespace orbly
