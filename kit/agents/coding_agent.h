#pragma once

#include <optional>
#include <string_view>

// The coding agents, as far as the install manifest needs them. The agent event types
// (agent_event.h) declare the same enumeration with the same functions; once they are in
// this tree this header becomes an include of that one.
namespace orbly {

enum class CodingAgent {
    claude,
    codex,
};

// "claude", "codex": the JSON value and the identifier.
inline std::string_view toString(CodingAgent agent) {
    return agent == CodingAgent::claude ? std::string_view("claude") : std::string_view("codex");
}

inline std::optional<CodingAgent> codingAgentFromString(std::string_view raw) {
    if (raw == "claude") {
        return CodingAgent::claude;
    }
    if (raw == "codex") {
        return CodingAgent::codex;
    }
    return std::nullopt;
}

}  // namespace orbly
