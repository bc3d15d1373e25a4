#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

// JSON reading and writing for every file and wire format. Values are nlohmann::json;
// reading never throws, and writing goes through one writer of our own because the
// formats need byte forms nlohmann's dump cannot give ("key" : value, \/).
namespace orbly {

// Deepest nesting of arrays and objects that is read or written. Deeper input is
// refused before it reaches a recursive walk.
inline constexpr std::size_t kMaxJsonDepth = 512;

struct JsonError {
    enum class Kind {
        notUtf8,          // reading: the text is not UTF-8
        syntax,           // reading: not JSON, trailing text, bad escapes
        tooDeep,          // nesting deeper than kMaxJsonDepth
        numberOutOfRange, // reading: a number no double can hold
        invalidString,    // writing: a string or key that is not UTF-8
        notFinite,        // writing: NaN or an infinity
        unsupportedValue, // writing: binary or discarded values
    };

    Kind kind = Kind::syntax;
    // Set by the writer; the reader leaves it false.
    bool writing = false;
    // Reading: the byte offset (1-based) where the fault was found, 0 when unknown.
    std::size_t offset = 0;
    // Writing: the JSON pointer of the offending value ("" for the top level).
    std::string pointer;
    std::string detail;

    // For example "invalid JSON at byte 7: unexpected end of input" or
    // "cannot write JSON at /items/2/name: string is not valid UTF-8".
    std::string description() const;

    bool operator==(const JsonError&) const = default;
};

// Strict reading of one JSON text: exactly one value with nothing but white space
// after it. Duplicate keys keep the last value. A UTF-8 byte order mark is skipped.
std::expected<nlohmann::json, JsonError> parseJson(std::string_view text);

struct JsonWriteOptions {
    // One member or element per line, two spaces per level, members as "key" : value.
    // Empty objects and arrays stay "{}" and "[]".
    bool pretty = false;
    // "/" written as "\/".
    bool escapeSlashes = false;
    // A double with an integral value keeps a fraction ("200.0") so it reads back as a
    // double; otherwise it is written as "200".
    bool keepDoubleFraction = false;
};

// Writes keys sorted by code point, non-ASCII as raw UTF-8, control characters as
// escapes, and doubles in the shortest text that reads back to the same value.
// Strings that are not UTF-8, non-finite numbers and over-deep values are refused.
std::expected<std::string, JsonError> writeJson(const nlohmann::json& value,
                                                JsonWriteOptions options = {});
// The same writer for formats whose keys stand in a fixed order: members are written in
// insertion order, everything else as above.
std::expected<std::string, JsonError> writeJson(const nlohmann::ordered_json& value,
                                                JsonWriteOptions options = {});

// Typed field access. Each gives nothing when `object` is not an object, the key is
// absent, or the value has another JSON type: a field counts as a string only when its
// JSON value is a string, as a bool only when it is true or false.
std::optional<std::string> jsonString(const nlohmann::json& object, std::string_view key);
std::optional<bool> jsonBool(const nlohmann::json& object, std::string_view key);
// Any JSON number.
std::optional<double> jsonDouble(const nlohmann::json& object, std::string_view key);
// An integer number in the int64 range; a number with a fraction part of zero ("5.0",
// "1e3") counts, since writers may give a whole double that way. Fractions and values
// out of range give nothing.
std::optional<std::int64_t> jsonInt64(const nlohmann::json& object, std::string_view key);
std::optional<nlohmann::json> jsonObject(const nlohmann::json& object, std::string_view key);
std::optional<nlohmann::json> jsonArray(const nlohmann::json& object, std::string_view key);

}  // namespace orbly
