// Fuzzes the decoder of the timer file. An input that decodes is encoded and decoded
// again: the snapshot must come back the same, and encoding it again must give the same
// bytes.

#include "fuzz/fuzz_support.h"
#include "kit/timers/timer_codec.h"

#include <string_view>

namespace {

using orbly::fuzz::require;

constexpr const char* kTarget = "timer file fuzzer";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto snapshot = orbly::TimerCodec::decode(bytes);
    if (!snapshot) {
        require(!snapshot.error().description().empty(), kTarget, "an error without a text");
        return 0;
    }
    const auto encoded = orbly::TimerCodec::encode(*snapshot);
    require(encoded.has_value(), kTarget, "a decoded snapshot does not encode");
    const auto again = orbly::TimerCodec::decode(*encoded);
    require(again.has_value(), kTarget, "an encoded snapshot does not decode");
    require(*again == *snapshot, kTarget, "a snapshot changes across encoding and decoding");
    require(orbly::TimerCodec::encode(*again) == encoded, kTarget, "encoding is not stable");
    return 0;
}
