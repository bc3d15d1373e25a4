// Fuzzes the reader of the snippets file. A library that decodes keeps its rules (at most
// 100 snippets, distinct ids, a title for each) and settles once written: a name is
// trimmed before it is cut, so a cut can end it in a space that the next reading trims;
// from the second reading on, decoding the bytes gives the library back and encoding it
// again gives the same bytes.

#include "fuzz/fuzz_support.h"
#include "kit/extras/snippet_library.h"

#include <set>
#include <string_view>

namespace {

using orbly::SnippetLibrary;
using orbly::fuzz::require;

constexpr const char* kTarget = "snippet file fuzzer";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto library = SnippetLibrary::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!library) {
        return 0;
    }
    require(library->snippets.size() <= SnippetLibrary::maxSnippets, kTarget, "more snippets than the limit");
    std::set<orbly::Uuid> ids;
    for (const orbly::Snippet& snippet : library->snippets) {
        require(ids.insert(snippet.id).second, kTarget, "an id twice");
        require(!snippet.displayTitle().isEmpty(), kTarget, "a snippet without a title");
        snippet.preview();
    }
    const auto written = library->encoded();
    require(written.has_value(), kTarget, "a decoded library does not encode");
    const auto settled = SnippetLibrary::decode(*written);
    require(settled.has_value(), kTarget, "an encoded library does not decode");
    orbly::fuzz::requireStableRoundTrip(
        kTarget, *settled,
        [](const SnippetLibrary& value) -> std::optional<std::string> {
            const auto bytes = value.encoded();
            return bytes ? std::optional(*bytes) : std::nullopt;
        },
        [](const std::string& bytes) { return SnippetLibrary::decode(bytes); });
    return 0;
}
