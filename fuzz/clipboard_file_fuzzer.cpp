// Fuzzes the decoder of the clipboard history file. An input that decodes is encoded
// (with no budget to leave anything out) and decoded again: the items must come back the
// same, and encoding them again must give the same bytes.

#include "fuzz/fuzz_support.h"
#include "kit/clipboard/clipboard_codec.h"

#include <limits>
#include <string_view>

namespace {

using orbly::fuzz::require;

constexpr const char* kTarget = "clipboard file fuzzer";
constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto items = orbly::ClipboardCodec::decode(bytes);
    if (!items) {
        require(!items.error().description().empty(), kTarget, "an error without a text");
        return 0;
    }
    for (const orbly::ClipboardItem& item : *items) {
        require(item.isPersistable(), kTarget, "a decoded item that would not be saved");
    }
    const auto encoded = orbly::ClipboardCodec::encode(*items, kNoLimit, kNoLimit);
    require(encoded.has_value(), kTarget, "decoded items do not encode");
    const auto again = orbly::ClipboardCodec::decode(*encoded);
    require(again.has_value(), kTarget, "an encoded history does not decode");
    require(*again == *items, kTarget, "items change across encoding and decoding");
    require(orbly::ClipboardCodec::encode(*again, kNoLimit, kNoLimit) == encoded, kTarget, "encoding is not stable");
    return 0;
}
