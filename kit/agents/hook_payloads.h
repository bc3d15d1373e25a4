#pragma once

#include "kit/agents/agent_event.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Translators between the coding agents' own hook formats and AgentEvent. They run in
// orbly-hook; they never throw and never say why they refused.
namespace orbly {

// The JSON a Claude Code hook passes on standard input.
class ClaudeHookInput {
public:
    ClaudeHookInput() = delete;

    static constexpr std::size_t previewLimit = 400;
    static constexpr std::size_t messageLimit = 160;

    // The event for one of the six forwarded hook events; nothing for any other event
    // name, a payload that is not a JSON object, or malformed JSON. Previews and messages
    // are masked before they are capped.
    static std::optional<AgentEvent> parse(std::string_view bytes);

    // A short preview of a tool call, chosen by the exact tool name; not masked or capped.
    static std::optional<std::string> toolPreview(std::string_view toolName, const nlohmann::json& toolInput,
                                                  const std::optional<std::string>& cwd);

    // A path relative to cwd when inside it, else "~/…" when inside the home folder, else
    // the path unchanged. The first form reads the home folder of this process's user.
    static std::string shortPath(std::string_view path, const std::optional<std::string>& cwd);
    static std::string shortPath(std::string_view path, const std::optional<std::string>& cwd,
                                 std::string_view home);

    // The value under key when it is a string with at least one character.
    static std::optional<std::string> nonEmptyString(std::string_view key, const nlohmann::json& object);
};

// The JSON answer Claude Code reads back for a permission request.
class ClaudeHookOutput {
public:
    ClaudeHookOutput() = delete;

    static constexpr std::string_view denyMessage = "Denied from the notch.";

    // Compact JSON with sorted keys for allow and deny; nothing for ask.
    static std::optional<std::string> text(AgentDecision decision);
};

// The JSON that Codex passes as its notify program's last argument.
class CodexNotifyInput {
public:
    CodexNotifyInput() = delete;

    // A stopped event for an "agent-turn-complete" notification; nothing otherwise.
    static std::optional<AgentEvent> parse(std::string_view text);
};

// The project name from a working folder: its last path component ("/" for the root);
// empty when cwd is absent or empty.
std::string agentProjectName(const std::optional<std::string>& cwd);

// A text of at most `limit` characters (grapheme clusters): a longer one keeps its first
// limit − 1 characters and ends in "…".
std::string cappedAgentText(std::string_view text, std::size_t limit);

}  // namespace orbly
