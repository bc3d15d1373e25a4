// Fuzzes the JSON reader and writer that every file and wire format goes through, and
// the span-keeping reader of other programs' files beside it. Each input is read as one
// JSON text; a value that reads is written in all four forms of the writer (compact and
// pretty, with and without "\/") and each form must read back to the same value. The
// span reader must accept what the strict reader accepts (within its nesting limit),
// and the spans it records must nest inside the text and each other. Only numbers no
// double holds, unpaired surrogate escapes and bytes that are not UTF-8 may part the two
// readers.

#include "fuzz/fuzz_support.h"
#include "kit/agents/span_json.h"
#include "kit/foundation/json.h"

#include <QByteArrayView>

#include <string>
#include <string_view>

namespace {

using orbly::JSONSpanValue;
using orbly::fuzz::require;
using nlohmann::json;

constexpr const char* kTarget = "json reader fuzzer";

std::size_t depthOf(const json& value) {
    std::size_t deepest = 0;
    if (value.is_structured()) {
        for (const auto& child : value) {
            deepest = std::max(deepest, depthOf(child));
        }
        return deepest + 1;
    }
    return 0;
}

// The span reader reads an unpaired "\uD800" and bytes that are not UTF-8 as U+FFFD, as
// the programs whose files it edits do; the strict reader refuses both.
bool isReplaced(const orbly::JsonError& error) {
    return error.kind == orbly::JsonError::Kind::notUtf8 || error.detail.find("surrogate") != std::string::npos;
}

// A string's bytes read by the strict reader give the text the span reader decoded.
void checkString(std::string_view literal, const QString& decoded, const char* what) {
    const auto read = orbly::parseJson(literal);
    if (!read && isReplaced(read.error())) {
        require(decoded.contains(QChar(0xFFFD)), kTarget, "a replaced character read as something else");
        return;
    }
    require(read && read->is_string() && QString::fromStdString(read->get<std::string>()) == decoded, kTarget, what);
}

// Spans lie inside their parent, in document order, and a string's span reads back, as
// JSON, to the text the span reader decoded.
void checkSpans(const JSONSpanValue& value, std::int64_t from, std::int64_t to, QByteArrayView bytes) {
    require(from <= value.start && value.start < value.end && value.end <= to, kTarget, "a span outside its parent");
    std::int64_t previous = value.start;
    if (const auto* object = value.object()) {
        for (const auto& member : object->members) {
            require(member.keyStart >= previous && member.keyStart < member.value.start, kTarget, "a key out of order");
            // The key's text runs up to the last ":" before the value.
            const std::string_view head(bytes.data() + member.keyStart,
                                        static_cast<std::size_t>(member.value.start - member.keyStart));
            checkString(head.substr(0, head.find_last_of(':')), member.key, "a key that does not read back");
            checkSpans(member.value, member.keyStart, value.end, bytes);
            previous = member.value.end;
        }
    } else if (const auto* array = value.array()) {
        for (const auto& element : array->elements) {
            checkSpans(element, previous, value.end, bytes);
            previous = element.end;
        }
    } else if (const auto* string = value.string()) {
        checkString(std::string_view(bytes.data() + value.start, static_cast<std::size_t>(value.end - value.start)),
                    string->text, "a string span that decodes differently");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto value = orbly::parseJson(text);
    const QByteArrayView bytes(text.data(), static_cast<qsizetype>(text.size()));
    const auto spans = JSONSpanValue::parse(bytes);

    if (spans) {
        checkSpans(*spans, 0, static_cast<std::int64_t>(text.size()), bytes);
        // The span reader keeps numbers as text, so only a number no double holds may
        // stop the strict reader where it succeeded.
        require(value || value.error().kind == orbly::JsonError::Kind::numberOutOfRange || isReplaced(value.error()),
                kTarget, "the span reader accepts what the strict reader refuses");
    }
    if (!value) {
        require(!value.error().writing && value.error().offset <= text.size() + 1, kTarget, "an error beyond the text");
        return 0;
    }
    if (depthOf(*value) <= static_cast<std::size_t>(orbly::kJSONSpanMaxDepth)) {
        require(spans.has_value(), kTarget, "the span reader refuses what the strict reader accepts");
    }

    for (const bool pretty : {false, true}) {
        for (const bool escapeSlashes : {false, true}) {
            const auto written = orbly::writeJson(*value, {pretty, escapeSlashes, false});
            require(written.has_value(), kTarget, "a value read does not write");
            const auto again = orbly::parseJson(*written);
            require(again.has_value(), kTarget, "written JSON does not read");
            require(*again == *value, kTarget, "a value changes across writing and reading");
            if (escapeSlashes) {
                for (std::size_t at = written->find('/'); at != std::string::npos; at = written->find('/', at + 1)) {
                    require(at > 0 && (*written)[at - 1] == '\\', kTarget, "a slash left unescaped");
                }
            }
            if (!pretty) {
                require(written->find('\n') == std::string::npos, kTarget, "compact JSON with a line break");
            }
            // Writing settles after one round ("-0" reads back as the integer 0).
            const auto second = orbly::writeJson(*again, {pretty, escapeSlashes, false});
            const auto third = orbly::writeJson(*orbly::parseJson(*second), {pretty, escapeSlashes, false});
            require(second == third, kTarget, "written JSON keeps changing");
        }
    }
    return 0;
}
