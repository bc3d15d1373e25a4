#include "kit/foundation/json.h"

#include "kit/foundation/text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

namespace orbly {

using nlohmann::json;

namespace {

std::string kindText(JsonError::Kind kind) {
    switch (kind) {
    case JsonError::Kind::notUtf8: return "text is not valid UTF-8";
    case JsonError::Kind::syntax: return "syntax error";
    case JsonError::Kind::tooDeep:
        return "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    case JsonError::Kind::numberOutOfRange: return "number out of range";
    case JsonError::Kind::invalidString: return "string is not valid UTF-8";
    case JsonError::Kind::notFinite: return "number is not finite";
    case JsonError::Kind::unsupportedValue: return "value has no JSON form";
    }
    return "error";
}

// nlohmann's messages start with "[json.exception.parse_error.101] parse error at line
// 1, column 4: " and may end with "; last read: '<the text>'". The offset says where; the
// text is the file's content (a secret, perhaps) and never goes into an error, so only
// what went wrong is kept.
std::string parseErrorKind(std::string_view what) {
    if (what.starts_with("[json.exception.")) {
        if (const auto end = what.find("] "); end != std::string_view::npos) {
            what.remove_prefix(end + 2);
        }
    }
    if (what.starts_with("parse error")) {
        if (const auto colon = what.find(": "); colon != std::string_view::npos) {
            what.remove_prefix(colon + 2);
        }
    }
    if (const auto quoted = what.find("; last read: "); quoted != std::string_view::npos) {
        what = what.substr(0, quoted);
    }
    return std::string(what);
}

// The DOM builder, told to keep the position of a failure instead of throwing: number
// overflows then say where they are, like every other error.
class DomParser : public nlohmann::detail::json_sax_dom_parser<json> {
public:
    explicit DomParser(json& root) : json_sax_dom_parser(root, /*allow_exceptions=*/false) {}

    template <class Exception>
    bool parse_error(std::size_t position, const std::string& /*lastToken*/, const Exception& exception) {
        error = JsonError{JsonError::Kind::syntax, false, position, {}, {}};
        if constexpr (std::is_same_v<Exception, json::out_of_range>) {
            error->kind = JsonError::Kind::numberOutOfRange;
        } else {
            error->detail = parseErrorKind(exception.what());
        }
        return false;
    }

    std::optional<JsonError> error;
};

// nlohmann's parser is iterative, but every walk over a value (ours included) recurses,
// so over-deep text is refused before a value is built. Brackets inside strings do not
// count; the scan runs only on text that is already known to be UTF-8.
std::optional<std::size_t> findTooDeep(std::string_view text) {
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) {
                return i;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::nullopt;
}

// One JSON pointer token (RFC 6901: "~" as "~0", "/" as "~1").
std::string pointerToken(std::string_view key) {
    std::string token;
    token.reserve(key.size() + 1);
    token += '/';
    for (const char c : key) {
        if (c == '~') {
            token += "~0";
        } else if (c == '/') {
            token += "~1";
        } else {
            token += c;
        }
    }
    return token;
}

template <class Json>
class Writer {
public:
    explicit Writer(JsonWriteOptions options) : options_(options) {}

    std::expected<std::string, JsonError> run(const Json& value) {
        if (!writeValue(value, 0)) {
            return std::unexpected(std::move(*error_));
        }
        return std::move(out_);
    }

private:
    bool fail(JsonError::Kind kind, std::string detail = {}) {
        error_ = JsonError{kind, true, 0, {}, std::move(detail)};
        return false;
    }

    // On the way back out of a failed child, its key or index is put in front of the
    // pointer, so the error names the offending value without tracking a path.
    bool failedBelow(std::string_view key) {
        error_->pointer = pointerToken(key) + error_->pointer;
        return false;
    }

    void newline(std::size_t depth) {
        out_ += '\n';
        out_.append(depth * 2, ' ');
    }

    bool writeValue(const Json& value, std::size_t depth) {
        switch (value.type()) {
        case Json::value_t::null: out_ += "null"; return true;
        case Json::value_t::boolean: out_ += value.template get<bool>() ? "true" : "false"; return true;
        case Json::value_t::number_integer: return writeInteger(value.template get<std::int64_t>());
        case Json::value_t::number_unsigned: return writeInteger(value.template get<std::uint64_t>());
        case Json::value_t::number_float: return writeDouble(value.template get<double>());
        case Json::value_t::string: return writeString(value.template get_ref<const std::string&>());
        case Json::value_t::array: return writeArray(value, depth + 1);
        case Json::value_t::object: return writeObject(value, depth + 1);
        case Json::value_t::binary: return fail(JsonError::Kind::unsupportedValue, "binary value");
        case Json::value_t::discarded: return fail(JsonError::Kind::unsupportedValue, "discarded value");
        }
        return fail(JsonError::Kind::unsupportedValue);
    }

    template <class Int>
    bool writeInteger(Int number) {
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
        out_.append(buffer, result.ptr);
        return true;
    }

    bool writeDouble(double number) {
        if (!std::isfinite(number)) {
            return fail(JsonError::Kind::notFinite);
        }
        // Plain to_chars gives the shortest text that reads back to the same double,
        // choosing fixed or exponent form ("1e+20") by length.
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
        const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
        out_ += text;
        if (options_.keepDoubleFraction && text.find_first_of(".e") == std::string_view::npos) {
            out_ += ".0";
        }
        return true;
    }

    bool writeString(std::string_view s) {
        if (!text::isValidUtf8(s)) {
            return fail(JsonError::Kind::invalidString);
        }
        static constexpr char kHex[] = "0123456789abcdef";
        out_ += '"';
        for (const char c : s) {
            switch (c) {
            case '"': out_ += "\\\""; break;
            case '\\': out_ += "\\\\"; break;
            case '/': out_ += options_.escapeSlashes ? "\\/" : "/"; break;
            case '\n': out_ += "\\n"; break;
            case '\t': out_ += "\\t"; break;
            case '\r': out_ += "\\r"; break;
            case '\b': out_ += "\\b"; break;
            case '\f': out_ += "\\f"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out_ += "\\u00";
                    out_ += kHex[(c >> 4) & 0xf];
                    out_ += kHex[c & 0xf];
                } else {
                    out_ += c;
                }
            }
        }
        out_ += '"';
        return true;
    }

    bool writeArray(const Json& array, std::size_t depth) {
        if (depth > kMaxJsonDepth) {
            return fail(JsonError::Kind::tooDeep);
        }
        if (array.empty()) {
            out_ += "[]";
            return true;
        }
        out_ += '[';
        std::size_t index = 0;
        for (const auto& element : array) {
            if (index > 0) {
                out_ += ',';
            }
            if (options_.pretty) {
                newline(depth);
            }
            if (!writeValue(element, depth)) {
                return failedBelow(std::to_string(index));
            }
            ++index;
        }
        if (options_.pretty) {
            newline(depth - 1);
        }
        out_ += ']';
        return true;
    }

    bool writeObject(const Json& object, std::size_t depth) {
        if (depth > kMaxJsonDepth) {
            return fail(JsonError::Kind::tooDeep);
        }
        if (object.empty()) {
            out_ += "{}";
            return true;
        }
        out_ += '{';
        bool first = true;
        // A json object map is ordered by std::string comparison, which compares bytes as
        // unsigned: for UTF-8 that is code point order. An ordered_json keeps insertion order.
        for (const auto& [key, member] : object.items()) {
            if (!first) {
                out_ += ',';
            }
            first = false;
            if (options_.pretty) {
                newline(depth);
            }
            if (!writeString(key)) {
                return failedBelow(key);
            }
            out_ += options_.pretty ? " : " : ":";
            if (!writeValue(member, depth)) {
                return failedBelow(key);
            }
        }
        if (options_.pretty) {
            newline(depth - 1);
        }
        out_ += '}';
        return true;
    }

    JsonWriteOptions options_;
    std::string out_;
    std::optional<JsonError> error_;
};

const json* field(const json& object, std::string_view key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

}  // namespace

std::string JsonError::description() const {
    if (writing) {
        std::string text = "cannot write JSON";
        if (!pointer.empty()) {
            text += " at " + pointer;
        }
        text += ": " + kindText(kind);
        if (!detail.empty()) {
            text += " (" + detail + ")";
        }
        return text;
    }
    std::string text = "invalid JSON";
    if (offset > 0) {
        text += " at byte " + std::to_string(offset);
    }
    text += ": " + (detail.empty() ? kindText(kind) : detail);
    return text;
}

std::expected<json, JsonError> parseJson(std::string_view text) {
    const bool utf8 = text::isValidUtf8(text);
    if (utf8) {
        if (const auto at = findTooDeep(text)) {
            return std::unexpected(
                JsonError{JsonError::Kind::tooDeep, false, *at + 1, {}, {}});
        }
    }
    json value;
    DomParser parser(value);
    bool parsed = false;
    try {
        parsed = json::sax_parse(text.begin(), text.end(), &parser, json::input_format_t::json,
                                 /*strict=*/true, /*ignore_comments=*/false);
    } catch (const std::exception&) {
        // Only allocation failures are left to throw; the text is refused all the same.
        return std::unexpected(JsonError{JsonError::Kind::syntax, false, 0, {}, {}});
    }
    // nlohmann's lexer takes a NUL byte for the end of the input, so "{}" NUL "junk" would
    // read as "{}". A raw NUL is never valid JSON: refuse it where it stands, unless the
    // text already failed before it.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
        if (parsed || !parser.error || parser.error->offset > nul) {
            return std::unexpected(JsonError{JsonError::Kind::syntax, false, nul + 1, {}, "unexpected NUL byte"});
        }
    }
    if (!parsed || parser.error) {
        JsonError error = parser.error.value_or(JsonError{JsonError::Kind::syntax, false, 0, {}, {}});
        if (!utf8) {
            // The parser still says where the first bad byte is.
            error.kind = JsonError::Kind::notUtf8;
            error.detail.clear();
        }
        return std::unexpected(std::move(error));
    }
    if (!utf8) {
        // nlohmann checks UTF-8 inside strings and bytes outside them are syntax
        // errors, so this is a second line only.
        return std::unexpected(JsonError{JsonError::Kind::notUtf8, false, 0, {}, {}});
    }
    return value;
}

std::expected<std::string, JsonError> writeJson(const json& value, JsonWriteOptions options) {
    return Writer<json>(options).run(value);
}

std::expected<std::string, JsonError> writeJson(const nlohmann::ordered_json& value, JsonWriteOptions options) {
    return Writer<nlohmann::ordered_json>(options).run(value);
}

std::optional<std::string> jsonString(const json& object, std::string_view key) {
    const json* value = field(object, key);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

std::optional<bool> jsonBool(const json& object, std::string_view key) {
    const json* value = field(object, key);
    if (value == nullptr || !value->is_boolean()) {
        return std::nullopt;
    }
    return value->get<bool>();
}

std::optional<double> jsonDouble(const json& object, std::string_view key) {
    const json* value = field(object, key);
    if (value == nullptr || !value->is_number()) {
        return std::nullopt;
    }
    return value->get<double>();
}

std::optional<std::int64_t> jsonInt64(const json& object, std::string_view key) {
    const json* value = field(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    switch (value->type()) {
    case json::value_t::number_integer:
        return value->get<std::int64_t>();
    case json::value_t::number_unsigned: {
        const auto number = value->get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    case json::value_t::number_float: {
        const double number = value->get<double>();
        // -2^63 is exact as a double; 2^63 is the first value past the range.
        constexpr double kLimit = 9223372036854775808.0;
        if (!std::isfinite(number) || std::trunc(number) != number || number < -kLimit ||
            number >= kLimit) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    default:
        return std::nullopt;
    }
}

std::optional<json> jsonObject(const json& object, std::string_view key) {
    const json* value = field(object, key);
    if (value == nullptr || !value->is_object()) {
        return std::nullopt;
    }
    return *value;
}

std::optional<json> jsonArray(const json& object, std::string_view key) {
    const json* value = field(object, key);
    if (value == nullptr || !value->is_array()) {
        return std::nullopt;
    }
    return *value;
}

}  // namespace orbly
