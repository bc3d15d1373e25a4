// Fuzzes the decoder of the notes folder's index. An input that decodes is encoded and
// decoded again: the index must come back the same, and encoding it again must give the
// same bytes.

#include "fuzz/fuzz_support.h"
#include "kit/notes/notes_persistence.h"

#include <string_view>

namespace {

using orbly::NotesPersistence;
using orbly::fuzz::require;

constexpr const char* kTarget = "notes index fuzzer";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto index = NotesPersistence::Index::decode(bytes);
    if (!index) {
        return 0;
    }
    const std::string encoded = index->encode();
    require(!encoded.empty(), kTarget, "a decoded index does not encode");
    const auto again = NotesPersistence::Index::decode(encoded);
    require(again.has_value(), kTarget, "an encoded index does not decode");
    require(*again == *index, kTarget, "an index changes across encoding and decoding");
    require(again->encode() == encoded, kTarget, "encoding is not stable");
    return 0;
}
