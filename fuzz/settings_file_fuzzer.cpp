// Fuzzes the decoder of the settings file as the store reads and writes it: the typed
// values and the members kept as they stand (those the typed values cannot give back
// exactly, written over them) are written back in the file's form (pretty, doubles with a
// fraction) and read again. Both must come back the same, and writing
// them again must give the same bytes.

#include "fuzz/fuzz_support.h"
#include "kit/foundation/json.h"
#include "platform/settings/settings_json.h"

#include <string>
#include <string_view>

namespace {

using orbly::fuzz::require;
using nlohmann::json;

constexpr const char* kTarget = "settings file fuzzer";

struct Decoded {
    QVariantMap values;
    json verbatim;
};

Decoded decode(const json& document) {
    return {orbly::platform::settingsFromJson(document), orbly::platform::settingsVerbatimMembers(document)};
}

// What the store saves: the typed values, then the kept members over them.
std::string encode(const Decoded& decoded) {
    json document = orbly::platform::settingsToJson(decoded.values);
    for (const auto& [key, member] : decoded.verbatim.items()) {
        document[key] = member;
    }
    orbly::JsonWriteOptions options;
    options.pretty = true;
    options.keepDoubleFraction = true;
    const auto written = orbly::writeJson(document, options);
    require(written.has_value(), kTarget, "settings that were read do not write");
    return *written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto document = orbly::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!document || !document->is_object()) {
        return 0;
    }
    const Decoded first = decode(*document);
    const std::string bytes = encode(first);
    const auto reread = orbly::parseJson(bytes);
    require(reread.has_value(), kTarget, "written settings do not read");
    const Decoded second = decode(*reread);
    require(second.values == first.values, kTarget, "typed values change across writing and reading");
    require(second.verbatim == first.verbatim, kTarget, "kept members change across writing and reading");
    require(encode(second) == bytes, kTarget, "writing is not stable");
    return 0;
}
