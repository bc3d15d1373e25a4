// Fuzzes the reader of the shelf file (the envelope and the bare array of the first
// form). An input that decodes is encoded and decoded again: the items must come back the
// same, with finite whole-second dates, and encoding them again must give the same bytes.

#include "fuzz/fuzz_support.h"
#include "kit/shelf/shelf_codec.h"

#include <cmath>
#include <string_view>

namespace {

using Items = QList<orbly::ShelfItem>;

constexpr const char* kTarget = "shelf file fuzzer";

std::optional<std::string> encode(const Items& items) {
    const auto bytes = orbly::ShelfCodec::encode(items);
    return bytes ? std::optional(*bytes) : std::nullopt;
}

std::optional<Items> decode(const std::string& bytes) {
    const auto items = orbly::ShelfCodec::decode(bytes);
    return items ? std::optional(*items) : std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto items = orbly::ShelfCodec::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!items) {
        orbly::fuzz::require(!items.error().description().empty(), kTarget, "an error without a text");
        return 0;
    }
    for (const orbly::ShelfItem& item : *items) {
        orbly::fuzz::require(std::isfinite(item.addedAt) && item.addedAt == std::floor(item.addedAt), kTarget,
                             "a date that is not whole seconds");
    }
    orbly::fuzz::requireStableRoundTrip(kTarget, *items, encode, decode);
    return 0;
}
