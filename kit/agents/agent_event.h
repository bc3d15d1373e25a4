#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The vocabulary of what coding agents report: which agent, what happened, the event
// itself and the user's answer to a permission request. These travel inside the agent
// wire message between orbly-hook and the app.
namespace orbly {

enum class CodingAgent {
    claude,
    codex,
};

inline constexpr std::array<CodingAgent, 2> kAllCodingAgents = {CodingAgent::claude, CodingAgent::codex};

// "claude", "codex": the JSON value and the identifier.
std::string_view toString(CodingAgent agent);
std::optional<CodingAgent> codingAgentFromString(std::string_view raw);
// "Claude Code", "Codex".
std::string_view displayName(CodingAgent agent);
// "Claude", "Codex".
std::string_view shortName(CodingAgent agent);

enum class AgentEventKind {
    promptSubmitted,
    permissionRequest,
    toolFinished,
    notification,
    stopped,
    sessionEnded,
};

// The case name, which is also the JSON value.
std::string_view toString(AgentEventKind kind);
std::optional<AgentEventKind> agentEventKindFromString(std::string_view raw);

enum class AgentDecision {
    allow,
    deny,
    // Leaves the decision to the agent's own prompt in its terminal.
    ask,
};

std::string_view toString(AgentDecision decision);
std::optional<AgentDecision> agentDecisionFromString(std::string_view raw);

// One normalised hook event.
struct AgentEvent {
    CodingAgent agent = CodingAgent::claude;
    AgentEventKind kind = AgentEventKind::promptSubmitted;
    // Empty when the payload has none.
    std::string sessionID;
    // The last component of the working folder; empty when there is none.
    std::string project;
    // Tool name for display (permission requests and finished tools).
    std::optional<std::string> tool;
    // Masked preview of the tool call, at most 400 characters.
    std::optional<std::string> preview;
    // Masked notification text, at most 160 characters.
    std::optional<std::string> message;
    // The notification's type as the agent names it.
    std::optional<std::string> detail;

    bool operator==(const AgentEvent&) const = default;

    // An object with the keys agent, kind, sessionID, project and those of the optional
    // fields that are present.
    nlohmann::json toJson() const;
    // The four required keys must be strings with known agent and kind values; an optional
    // key that is missing or null is absent, one of another type makes the object
    // unreadable.
    static std::optional<AgentEvent> fromJson(const nlohmann::json& object);
};

}  // namespace orbly
