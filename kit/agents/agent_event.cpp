/*
 * Translates the agent vocabulary between enum values and their JSON spellings, and whole events
 * to and from JSON objects. One table per enum serves both directions through fromTable and
 * toTable, so what is written and what is accepted cannot drift apart. fromJson checks the
 * required members and maps the two names before it fills an event, and any failure gives nothing
 * instead of a partly filled one. The display and short names come from separate switches and
 * never enter the JSON.
 */
#include "kit/agents/agent_event.h"

#include <utility>

namespace orbly {

namespace {

// The match is exact and case-sensitive: "claude" is found among the agents, "Claude" is not. N is
// deduced from the array, so a table can grow without a size to keep in step.
template <typename Enum, std::size_t N>
std::optional<Enum> fromTable(const std::pair<Enum, std::string_view> (&table)[N], std::string_view raw) {
    for (const auto& [value, name] : table) {
        if (name == raw) {
            return value;
        }
    }
    return std::nullopt;
}

// The view points at a string literal of the table and stays valid for the whole run. A value
// without a row gives an empty view, which fromTable would not read back, so a new enumerator
// needs its row.
template <typename Enum, std::size_t N>
std::string_view toTable(const std::pair<Enum, std::string_view> (&table)[N], Enum value) {
    for (const auto& [candidate, name] : table) {
        if (candidate == value) {
            return name;
        }
    }
    return {};
}

constexpr std::pair<CodingAgent, std::string_view> kAgentNames[] = {
    {CodingAgent::claude, "claude"},
    {CodingAgent::codex, "codex"},
};

constexpr std::pair<AgentEventKind, std::string_view> kKindNames[] = {
    {AgentEventKind::promptSubmitted, "promptSubmitted"},
    {AgentEventKind::permissionRequest, "permissionRequest"},
    {AgentEventKind::toolFinished, "toolFinished"},
    {AgentEventKind::notification, "notification"},
    {AgentEventKind::stopped, "stopped"},
    {AgentEventKind::sessionEnded, "sessionEnded"},
};

constexpr std::pair<AgentDecision, std::string_view> kDecisionNames[] = {
    {AgentDecision::allow, "allow"},
    {AgentDecision::deny, "deny"},
    {AgentDecision::ask, "ask"},
};

// A required string member; nothing when missing or of another type.
const std::string* requiredString(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
        return nullptr;
    }
    // Points into the JSON object instead of copying, so the result holds only while that object
    // lives unchanged.
    return &it->get_ref<const std::string&>();
}

// An optional string member: missing or null is absent (true with nothing); another type
// fails (false).
bool optionalString(const nlohmann::json& object, const char* key, std::optional<std::string>& out) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        // Clears an earlier value, so that absent reads the same whatever the caller passed in.
        out.reset();
        return true;
    }
    if (!it->is_string()) {
        return false;
    }
    out = it->get<std::string>();
    return true;
}

}  // namespace

std::string_view toString(CodingAgent agent) { return toTable(kAgentNames, agent); }

std::optional<CodingAgent> codingAgentFromString(std::string_view raw) { return fromTable(kAgentNames, raw); }

std::string_view displayName(CodingAgent agent) {
    // Without a default case the compiler can warn when a new enumerator has no name here. The
    // return after the switch serves values outside the enumerators.
    switch (agent) {
    case CodingAgent::claude: return "Claude Code";
    case CodingAgent::codex: return "Codex";
    }
    return {};
}

std::string_view shortName(CodingAgent agent) {
    switch (agent) {
    case CodingAgent::claude: return "Claude";
    case CodingAgent::codex: return "Codex";
    }
    return {};
}

std::string_view toString(AgentEventKind kind) { return toTable(kKindNames, kind); }

std::optional<AgentEventKind> agentEventKindFromString(std::string_view raw) { return fromTable(kKindNames, raw); }

std::string_view toString(AgentDecision decision) { return toTable(kDecisionNames, decision); }

std::optional<AgentDecision> agentDecisionFromString(std::string_view raw) { return fromTable(kDecisionNames, raw); }

nlohmann::json AgentEvent::toJson() const {
    nlohmann::json object = nlohmann::json::object();
    object["agent"] = std::string(toString(agent));
    object["kind"] = std::string(toString(kind));
    object["sessionID"] = sessionID;
    object["project"] = project;
    // Pairs each key with the address of its field, so no string is copied just to test whether it
    // is there.
    const std::pair<const char*, const std::optional<std::string>*> optionals[] = {
        {"tool", &tool}, {"preview", &preview}, {"message", &message}, {"detail", &detail}};
    for (const auto& [key, value] : optionals) {
        // An absent field gets no key at all, not null; a present but empty string is still
        // written.
        if (*value) {
            object[key] = **value;
        }
    }
    return object;
}

std::optional<AgentEvent> AgentEvent::fromJson(const nlohmann::json& object) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    const std::string* agentName = requiredString(object, "agent");
    const std::string* kindName = requiredString(object, "kind");
    const std::string* sessionID = requiredString(object, "sessionID");
    const std::string* project = requiredString(object, "project");
    if (!agentName || !kindName || !sessionID || !project) {
        return std::nullopt;
    }
    const auto agent = codingAgentFromString(*agentName);
    const auto kind = agentEventKindFromString(*kindName);
    // One unknown name drops the whole event, so a sender with a newer kind is ignored, not
    // misread as another kind.
    if (!agent || !kind) {
        return std::nullopt;
    }
    AgentEvent event;
    event.agent = *agent;
    event.kind = *kind;
    event.sessionID = *sessionID;
    event.project = *project;
    // Stops at the first member of a wrong type: "tool": 5 rejects the event, while "tool": null
    // leaves the field absent.
    if (!optionalString(object, "tool", event.tool) || !optionalString(object, "preview", event.preview) ||
        !optionalString(object, "message", event.message) || !optionalString(object, "detail", event.detail)) {
        return std::nullopt;
    }
    return event;
}

}  // namespace orbly
