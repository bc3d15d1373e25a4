// Fuzzes the decoder of the clipboard history file. An input that decodes is encoded
// (with no budget to leave anything out) and decoded again: the items must come back the
// same, and encoding them again must give the same bytes.

#include "fuzz/fuzz_support.h"
#include "kit/clipboard/clipboard_codec.h"

#include <limits>
#include <string_view>

namespace {

using Items = QList<orbly::ClipboardItem>;

constexpr const char* kTarget = "clipboard file fuzzer";
constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto items = orbly::ClipboardCodec::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!items) {
        orbly::fuzz::require(!items.error().description().empty(), kTarget, "an error without a text");
        return 0;
    }
    for (const orbly::ClipboardItem& item : *items) {
        orbly::fuzz::require(item.isPersistable(), kTarget, "a decoded item that would not be saved");
    }
    orbly::fuzz::requireStableRoundTrip(
        kTarget, *items,
        [](const Items& value) -> std::optional<std::string> {
            const auto bytes = orbly::ClipboardCodec::encode(value, kNoLimit, kNoLimit);
            return bytes ? std::optional(*bytes) : std::nullopt;
        },
        [](const std::string& bytes) -> std::optional<Items> {
            const auto value = orbly::ClipboardCodec::decode(bytes);
            return value ? std::optional(*value) : std::nullopt;
        });
    return 0;
}
