// Fuzzes the decoder of the timer file. An input that decodes is encoded and decoded
// again: the snapshot must come back the same, and encoding it again must give the same
// bytes.

#include "fuzz/fuzz_support.h"
#include "kit/timers/timer_codec.h"

#include <string_view>

namespace {

constexpr const char* kTarget = "timer file fuzzer";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto snapshot = orbly::TimerCodec::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!snapshot) {
        orbly::fuzz::require(!snapshot.error().description().empty(), kTarget, "an error without a text");
        return 0;
    }
    orbly::fuzz::requireStableRoundTrip(
        kTarget, *snapshot,
        [](const orbly::TimerSnapshot& value) -> std::optional<std::string> {
            const auto bytes = orbly::TimerCodec::encode(value);
            return bytes ? std::optional(*bytes) : std::nullopt;
        },
        [](const std::string& bytes) -> std::optional<orbly::TimerSnapshot> {
            const auto value = orbly::TimerCodec::decode(bytes);
            return value ? std::optional(*value) : std::nullopt;
        });
    return 0;
}
