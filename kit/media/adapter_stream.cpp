/*
 * Reads the helper's output line by line and keeps the resulting state in the payload. A line is
 * trimmed, parsed as JSON with one repair attempt for numbers too large for a double, and checked
 * for its shape; then it replaces, updates or empties the payload. Order matters, since a
 * difference report builds on the lines before it.
 */
#include "kit/media/adapter_stream.h"

#include "kit/foundation/c_number.h"
#include "kit/foundation/json.h"
#include "kit/foundation/qstring_text.h"
#include "kit/media/finite_double.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace orbly {
namespace {

using nlohmann::json;

// `diff` reads like `playing`: true, or a number other than zero.
bool isDiff(const json& object) {
    const auto found = object.find("diff");
    // A missing flag means a full report, so the old state is replaced.
    if (found == object.end()) {
        return false;
    }
    if (found->is_boolean()) {
        return found->get<bool>();
    }
    const auto number = finiteDouble(*found);
    return number && *number != 0;
}

// A member whose number no double holds ("durationMicros":1e400) does not convert, like
// one of the wrong type, so it clears its field rather than costing the whole line: the
// line is read again with null in the place of every such number inside an object or
// array. Nothing when the text has none.
std::optional<std::string> withOverflowingNumbersAsNull(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool changed = false;
    bool inString = false;
    int depth = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (inString) {
            out.push_back(c);
            // An escaped character is copied together with its backslash, so that \" does not end
            // the string and the digits after it are not taken for a number.
            if (c == '\\' && i + 1 < text.size()) {
                out.push_back(text[i + 1]);
                i += 2;
                continue;
            }
            inString = c != '"';
            ++i;
            continue;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            std::size_t end = i + 1;
            while (end < text.size() && std::string_view("+-.0123456789eE").find(text[end]) != std::string_view::npos) {
                ++end;
            }
            const std::string_view number = text.substr(i, end - i);
            const auto value = parseCDouble(number);
            // At depth 0 an oversized number stays as it is, and the line is rejected. Turned into
            // null, a bare 1e400 would read as "nothing playing" and empty the payload.
            if (depth > 0 && value && !std::isfinite(*value)) {
                out.append("null");
                changed = true;
            } else {
                out.append(number);
            }
            i = end;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            --depth;
        }
        out.push_back(c);
        ++i;
    }
    if (!changed) {
        return std::nullopt;
    }
    return out;
}

}  // namespace

bool AdapterStream::ingest(QStringView line) {
    const QString text = text::trimmed(line);
    if (text.isEmpty()) {
        return false;
    }
    const auto reject = [this] {
        // Stops at the largest int, because overflowing a signed counter is undefined behaviour.
        if (rejectedLines < std::numeric_limits<int>::max()) {
            ++rejectedLines;
        }
        return false;
    };

    const QByteArray bytes = text.toUtf8();
    const std::string_view lineText(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    auto value = parseJson(lineText);
    // The repair is tried just for out-of-range numbers; other errors go straight to rejection.
    // The repaired text must still parse, so a line with a second fault is rejected too.
    if (!value && value.error().kind == JsonError::Kind::numberOutOfRange) {
        if (const auto nulled = withOverflowingNumbersAsNull(lineText)) {
            value = parseJson(*nulled);
        }
    }
    if (!value) {
        return reject();
    }
    const AdapterPayload before = payload;

    if (value->is_null()) {
        payload = AdapterPayload{};
    } else if (value->is_object()) {
        const auto type = value->find("type");
        // A string "type" marks the wrapped form. Without one the object itself is taken as a full
        // report, even if "type" is there as a number.
        if (type != value->end() && type->is_string()) {
            const auto body = value->find("payload");
            // The shape is checked before merging, so a rejected line leaves the payload
            // untouched.
            if (type->get_ref<const std::string&>() != "data" || body == value->end() ||
                !body->is_object()) {
                return reject();
            }
            payload.merge(*body, !isDiff(*value));
        } else {
            payload.merge(*value, true);
        }
    } else {
        return reject();
    }
    // Compares whole payloads, so a repeat of the same report answers false.
    return payload != before;
}

}  // namespace orbly
