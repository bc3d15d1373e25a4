// libFuzzer target for everything orbly-hook does with outside input: the Claude Code hook
// payload, the Codex notification, the wire lines and the masker. Any crash, sanitizer
// report or broken property below is a finding.

#include "kit/agents/agent_hook_runner.h"
#include "kit/agents/agent_wire.h"
#include "kit/agents/hook_payloads.h"
#include "kit/agents/secret_masker.h"
#include "kit/foundation/text.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace orbly;

void require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// An event that leaves the hook is capped, travels on one line and reads back the same.
void checkEvent(const AgentEvent& event) {
    if (event.preview) {
        require(text::graphemeCount(*event.preview) <= ClaudeHookInput::previewLimit);
    }
    if (event.message) {
        require(text::graphemeCount(*event.message) <= ClaudeHookInput::messageLimit);
    }
    for (const bool wantsReply : {false, true}) {
        const AgentWireMessage message(event, wantsReply);
        const std::string line = AgentWireMessage::encode(message);
        require(!line.empty());
        require(line.find('\n') == std::string::npos);
        require(AgentWireMessage::decode(line) == message);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    if (const auto event = ClaudeHookInput::parse(input)) {
        checkEvent(*event);
    }
    if (const auto event = CodexNotifyInput::parse(input)) {
        checkEvent(*event);
    }
    if (const auto message = AgentWireMessage::decode(input)) {
        require(AgentWireMessage::decode(AgentWireMessage::encode(*message)) == message);
    }
    AgentWireReply::decode(input);

    const std::string masked = SecretMasker::mask(input);
    if (text::isValidUtf8(input)) {
        require(text::isValidUtf8(masked));
    }

    // The whole hook in both modes with no app to talk to: it must give nothing.
    const auto reader = [input](std::size_t maxBytes) -> std::optional<std::string> {
        return std::string(input.substr(0, maxBytes));
    };
    const std::string nowhere = "/nonexistent/orbly-fuzz/orbly.sock";
    require(!AgentHookRunner::run({"orbly-hook", "claude"}, reader, nowhere, 0.0));
    require(!AgentHookRunner::run({"orbly-hook", "codex", std::string(input)}, reader, nowhere, 0.0));
    return 0;
}
