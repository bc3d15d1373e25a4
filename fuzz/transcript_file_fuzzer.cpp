// Fuzzes the reader of a saved transcript (transcript.json). A document that decodes is
// written (final turns only, whole-second dates) or refused with a text; what is written
// reads back and writes again to the same bytes, and the list's row agrees with it.

#include "fuzz/fuzz_support.h"
#include "kit/transcripts/transcript_document.h"

#include <string_view>

namespace {

using orbly::TranscriptDocument;
using orbly::fuzz::require;

constexpr const char* kTarget = "transcript file fuzzer";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto document = TranscriptDocument::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!document) {
        require(!document.error().description().empty(), kTarget, "an error without a text");
        return 0;
    }
    const orbly::TranscriptIndexEntry row(*document);
    require(row.turnCount == static_cast<std::int64_t>(document->finalTurns().size()), kTarget,
            "the row counts other turns than the final ones");
    const auto bytes = document->encoded();
    if (!bytes) {
        require(!bytes.error().description().empty(), kTarget, "a write error without a text");
        return 0;
    }
    const auto written = TranscriptDocument::decode(*bytes);
    require(written.has_value(), kTarget, "a written document does not read");
    require(written->turns == document->finalTurns(), kTarget, "the written turns are not the final ones");
    require(!written->audioStored, kTarget, "a written document says audio was stored");
    orbly::fuzz::requireStableRoundTrip(
        kTarget, *written,
        [](const TranscriptDocument& value) -> std::optional<std::string> {
            const auto encoded = value.encoded();
            return encoded ? std::optional(*encoded) : std::nullopt;
        },
        [](const std::string& encoded) -> std::optional<TranscriptDocument> {
            auto value = TranscriptDocument::decode(encoded);
            return value ? std::optional(std::move(*value)) : std::nullopt;
        });
    return 0;
}
