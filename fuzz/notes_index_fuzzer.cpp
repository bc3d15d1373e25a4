// Fuzzes the decoder of the notes folder's index. An input that decodes is encoded and
// decoded again: the index must come back the same, and encoding it again must give the
// same bytes.

#include "fuzz/fuzz_support.h"
#include "kit/notes/notes_persistence.h"

#include <string_view>

namespace {

using Index = orbly::NotesPersistence::Index;

constexpr const char* kTarget = "notes index fuzzer";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto index = Index::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!index) {
        return 0;
    }
    orbly::fuzz::requireStableRoundTrip(
        kTarget, *index,
        [](const Index& value) -> std::optional<std::string> {
            std::string bytes = value.encode();
            return bytes.empty() ? std::nullopt : std::optional(std::move(bytes));
        },
        [](const std::string& bytes) { return Index::decode(bytes); });
    return 0;
}
