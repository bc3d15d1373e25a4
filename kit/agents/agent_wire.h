#pragma once

#include "kit/agents/agent_event.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The lines on the agent socket: orbly-hook's request and the app's reply. Both programs
// use this one implementation.
namespace orbly {

struct AgentWireMessage {
    // Always "agent" when sent; a reader refuses any other value.
    std::string type = "agent";
    // 1; readers do not compare it.
    std::int64_t version = 1;
    AgentEvent event;
    // True when the sender waits for a decision.
    bool wantsReply = false;

    AgentWireMessage() = default;
    AgentWireMessage(AgentEvent event, bool wantsReply) : event(std::move(event)), wantsReply(wantsReply) {}

    bool operator==(const AgentWireMessage&) const = default;

    // Compact JSON, keys sorted at every level, absent event fields left out, "/" written
    // as "\/", without the line's LF. Empty when the message cannot be written.
    static std::string encode(const AgentWireMessage& message);
    // Nothing unless all four keys are there with their types, the event decodes and the
    // type is exactly "agent".
    static std::optional<AgentWireMessage> decode(std::string_view bytes);
};

struct AgentWireReply {
    AgentDecision decision = AgentDecision::ask;

    bool operator==(const AgentWireReply&) const = default;

    // {"decision":"allow"}; empty when it cannot be written.
    static std::string encode(AgentDecision decision);
    // Nothing when the bytes are not such an object or the decision is unknown.
    static std::optional<AgentDecision> decode(std::string_view bytes);
};

}  // namespace orbly
