// Fuzzes the reader of the hook install manifest (installed.json). Any bytes give a
// manifest; one with entries survives encoding: decoding its bytes gives it back, and
// encoding that again gives the same bytes.

#include "fuzz/fuzz_support.h"
#include "kit/agents/hook_install_manifest.h"

#include <cmath>

namespace {

using orbly::AgentHookManifest;
using orbly::fuzz::require;

constexpr const char* kTarget = "hook manifest fuzzer";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const AgentHookManifest manifest = AgentHookManifest::decode(bytes);
    for (const auto& [agent, entry] : manifest.entries) {
        require(std::isfinite(entry.installedAt), kTarget, "an install time that is not finite");
    }
    orbly::fuzz::requireStableRoundTrip(
        kTarget, manifest,
        [](const AgentHookManifest& value) -> std::optional<std::string> {
            const auto encoded = value.encode();
            return encoded ? std::optional(encoded->toStdString()) : std::nullopt;
        },
        [](const std::string& encoded) -> std::optional<AgentHookManifest> {
            return AgentHookManifest::decode(QByteArray::fromStdString(encoded));
        });
    return 0;
}
