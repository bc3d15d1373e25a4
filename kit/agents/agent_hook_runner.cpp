#include "kit/agents/agent_hook_runner.h"

#include "kit/agents/agent_wire.h"
#include "kit/agents/hook_payloads.h"
#include "kit/agents/local_socket.h"

namespace orbly {

std::optional<std::string> AgentHookRunner::run(const std::vector<std::string>& arguments,
                                                const InputReader& readInput, const std::string& socketPath,
                                                double timeout) {
    try {
        if (arguments.size() < 2) {
            return std::nullopt;
        }
        const std::string& mode = arguments[1];
        std::optional<AgentEvent> event;
        if (mode == "claude") {
            // One byte past the limit is enough to know the input is too long; the rest is
            // never read.
            const auto input = readInput(inputLimit + 1);
            if (!input || input->size() > inputLimit) {
                return std::nullopt;
            }
            event = ClaudeHookInput::parse(*input);
        } else if (mode == "codex") {
            if (arguments.size() < 3) {
                return std::nullopt;
            }
            event = CodexNotifyInput::parse(arguments[2]);
        } else {
            return std::nullopt;
        }
        if (!event) {
            return std::nullopt;
        }
        const bool wantsReply = event->kind == AgentEventKind::permissionRequest;
        const std::string line = AgentWireMessage::encode(AgentWireMessage(std::move(*event), wantsReply));
        const auto reply =
            LocalSocketClient::send(line, socketPath, wantsReply ? std::optional<double>(timeout) : std::nullopt);
        if (!wantsReply || !reply) {
            return std::nullopt;
        }
        const auto decision = AgentWireReply::decode(*reply);
        if (!decision) {
            return std::nullopt;
        }
        return ClaudeHookOutput::text(*decision);
    } catch (...) {
        // Out of memory on a huge input is the only way here; the hook stays silent.
        return std::nullopt;
    }
}

}  // namespace orbly
