/*
 * Translates the JSON that the coding agents hand to their hooks into AgentEvent values, and a
 * decision back into JSON. Both parsers take the same path: parse the text, require an object,
 * check the event name or type, then fill the event, giving nothing as soon as a check fails. For
 * tool events a preview is picked from the tool's input, its path shortened, then masked and
 * capped. The functions share no changing state, but shortening a path may read the home folder
 * from the environment.
 */
#include "kit/agents/hook_payloads.h"

#include "kit/agents/secret_masker.h"
#include "kit/foundation/app_paths.h"
#include "kit/foundation/json.h"
#include "kit/foundation/text.h"

#include <utility>

namespace orbly {

namespace {

using nlohmann::json;

// The filter for Claude events: a name not listed here makes parse() return nothing. A new event
// needs a row here and a case in the switch of parse().
constexpr std::pair<std::string_view, AgentEventKind> kClaudeEvents[] = {
    {"UserPromptSubmit", AgentEventKind::promptSubmitted},
    {"PermissionRequest", AgentEventKind::permissionRequest},
    {"PostToolUse", AgentEventKind::toolFinished},
    {"Notification", AgentEventKind::notification},
    {"Stop", AgentEventKind::stopped},
    {"SessionEnd", AgentEventKind::sessionEnded},
};

constexpr std::string_view kMiddleDot = " \u00B7 ";
constexpr std::string_view kEllipsis = "\u2026";

// Compares the whole name, including upper and lower case.
std::optional<AgentEventKind> claudeEventKind(std::string_view name) {
    for (const auto& [eventName, kind] : kClaudeEvents) {
        if (eventName == name) {
            return kind;
        }
    }
    return std::nullopt;
}

// "mcp__files__read_text" shows as "files · read_text"; other names unchanged.
std::string toolDisplayName(std::string_view name) {
    constexpr std::string_view prefix = "mcp__";
    if (!name.starts_with(prefix)) {
        return std::string(name);
    }
    std::string_view rest = name.substr(prefix.size());
    std::string shown;
    for (;;) {
        // Only double underscores separate parts. For "files__read_text" the first turn adds
        // "files" and a dot, the second finds no separator and adds "read_text" with its single
        // underscore.
        const auto separator = rest.find("__");
        if (separator == std::string_view::npos) {
            shown.append(rest);
            break;
        }
        shown.append(rest.substr(0, separator));
        shown.append(kMiddleDot);
        rest.remove_prefix(separator + 2);
    }
    return shown;
}

// Gives an empty string when no home folder is known, which shortPath() takes as a sign to skip
// the "~" form.
std::string homePath() {
    // HOME as the process has it; orbly-hook is static and cannot consult the user database.
    const auto home = homeFolder(PathEnvironment::withoutUserDatabase());
    if (!home) {
        return {};
    }
    std::string path = home->string();
    // The home folder is named without a trailing slash, as the system's own call gives it.
    while (path.size() > 1 && path.back() == '/') {
        // The loop stops at one character, so a home of "/" stays as it is.
        path.pop_back();
    }
    return path;
}

}  // namespace

std::string agentProjectName(const std::optional<std::string>& cwd) {
    if (!cwd || cwd->empty()) {
        return {};
    }
    std::string_view path = *cwd;
    if (path.size() >= 2 && path.back() == '/') {
        path.remove_suffix(1);
    }
    // Drops the trailing slashes that are left: "/work/app//" ends as "/work/app", and the part
    // after its last slash is "app".
    const auto last = path.find_last_not_of('/');
    // The path was made of slashes alone, so it is the root.
    if (last == std::string_view::npos) {
        return "/";
    }
    path = path.substr(0, last + 1);
    const auto slash = path.rfind('/');
    // A relative folder without a slash, such as "app", is its own name.
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string cappedAgentText(std::string_view text, std::size_t limit) {
    // A character takes at least one byte, so a text no longer than the limit in bytes
    // fits; most do, and orbly-hook then never loads the Unicode tables.
    if (text.size() <= limit || text::graphemeCount(text) <= limit) {
        return std::string(text);
    }
    // Without this check limit - 1 would wrap round to a huge unsigned number, and the whole text
    // would be kept.
    if (limit == 0) {
        return {};
    }
    // One place goes to the ellipsis: "abcdefg" with a limit of 5 becomes "abcd…".
    return text::graphemePrefix(text, limit - 1) + std::string(kEllipsis);
}

// Treats an empty string like a missing one, so toolPreview() can go on to its next choice.
std::optional<std::string> ClaudeHookInput::nonEmptyString(std::string_view key, const json& object) {
    auto value = jsonString(object, key);
    if (!value || value->empty()) {
        return std::nullopt;
    }
    return value;
}

std::string ClaudeHookInput::shortPath(std::string_view path, const std::optional<std::string>& cwd) {
    return shortPath(path, cwd, homePath());
}

std::string ClaudeHookInput::shortPath(std::string_view path, const std::optional<std::string>& cwd,
                                       std::string_view home) {
    if (cwd && !cwd->empty()) {
        std::string base = *cwd;
        // The closing slash makes the match end at a folder boundary: a cwd of "/work/app" must
        // not match "/work/app2/x". The cwd itself doesn't match either and goes on to the home
        // test.
        if (!base.ends_with('/')) {
            base += '/';
        }
        if (path.starts_with(base)) {
            return std::string(path.substr(base.size()));
        }
    }
    // The length test comes before the index, which would otherwise run past the end. With home
    // "/home/u", "/home/u/a.txt" becomes "~/a.txt", while "/home/u2/a.txt" and the home folder
    // itself stay unchanged.
    if (!home.empty() && home != "/" && path.size() > home.size() && path.starts_with(home) &&
        path[home.size()] == '/') {
        return "~" + std::string(path.substr(home.size()));
    }
    return std::string(path);
}

// A tool named below uses only its own fields; when they are missing or empty there is no preview.
// The general search further down serves the other tools.
std::optional<std::string> ClaudeHookInput::toolPreview(std::string_view toolName, const json& toolInput,
                                                        const std::optional<std::string>& cwd) {
    const auto value = [&toolInput](std::string_view key) { return nonEmptyString(key, toolInput); };
    if (toolName == "Bash") {
        return value("command");
    }
    if (toolName == "Edit" || toolName == "MultiEdit" || toolName == "Write" || toolName == "Read" ||
        toolName == "NotebookEdit") {
        auto path = value("file_path");
        if (!path) {
            // The second key is tried for each of these tools, not just for NotebookEdit.
            path = value("notebook_path");
        }
        if (!path) {
            return std::nullopt;
        }
        return shortPath(*path, cwd);
    }
    if (toolName == "WebFetch") {
        return value("url");
    }
    if (toolName == "WebSearch") {
        return value("query");
    }
    if (toolName == "Glob" || toolName == "Grep") {
        return value("pattern");
    }
    if (toolName == "Task") {
        return value("description");
    }
    // The order is the priority: with both a description and a command, the description is shown.
    for (const std::string_view key : {"description", "command", "url", "path"}) {
        if (auto found = value(key)) {
            return found;
        }
    }
    // On an array, items() would hand out positions as keys, so only objects go further.
    if (!toolInput.is_object()) {
        return std::nullopt;
    }
    // Object keys iterate in byte order, which for UTF-8 is code-point order.
    for (const auto& [key, member] : toolInput.items()) {
        // Takes the first member with text and skips other types: {"count": 3, "name": "x"} shows
        // as "name: x".
        if (member.is_string() && !member.get_ref<const std::string&>().empty()) {
            return key + ": " + member.get<std::string>();
        }
    }
    return std::nullopt;
}

std::optional<AgentEvent> ClaudeHookInput::parse(std::string_view bytes) {
    const auto parsed = parseJson(bytes);
    if (!parsed || !parsed->is_object()) {
        return std::nullopt;
    }
    const json& root = *parsed;
    const auto eventName = jsonString(root, "hook_event_name");
    if (!eventName) {
        return std::nullopt;
    }
    const auto kind = claudeEventKind(*eventName);
    if (!kind) {
        return std::nullopt;
    }
    const auto cwd = jsonString(root, "cwd");

    AgentEvent event;
    event.agent = CodingAgent::claude;
    event.kind = *kind;
    // A missing session id does not reject the event; it becomes an empty string.
    event.sessionID = jsonString(root, "session_id").value_or(std::string());
    event.project = agentProjectName(cwd);

    switch (*kind) {
    case AgentEventKind::permissionRequest:
    case AgentEventKind::toolFinished: {
        // The fallback "Tool" matches none of the named tools, so its preview comes from the
        // general search.
        const std::string toolName = jsonString(root, "tool_name").value_or("Tool");
        event.tool = toolDisplayName(toolName);
        const json toolInput = jsonObject(root, "tool_input").value_or(json::object());
        // Gets the raw tool name, because toolPreview() compares exact names and the display form
        // may differ.
        if (const auto preview = toolPreview(toolName, toolInput, cwd)) {
            // Capping first could cut a secret in two and leave a piece that the masker no longer
            // recognises.
            event.preview = cappedAgentText(SecretMasker::mask(*preview), previewLimit);
        }
        break;
    }
    case AgentEventKind::notification:
        if (const auto message = jsonString(root, "message")) {
            event.message = cappedAgentText(SecretMasker::mask(*message), messageLimit);
        }
        event.detail = jsonString(root, "notification_type");
        break;
    case AgentEventKind::promptSubmitted:
    case AgentEventKind::stopped:
    case AgentEventKind::sessionEnded:
        // The prompt's text is never read.
        break;
    }
    return event;
}

std::optional<std::string> ClaudeHookOutput::text(AgentDecision decision) {
    json decisionObject;
    switch (decision) {
    // Ask has no JSON form here, so the caller gets nothing to print.
    case AgentDecision::ask: return std::nullopt;
    case AgentDecision::allow: decisionObject = {{"behavior", "allow"}}; break;
    case AgentDecision::deny:
        decisionObject = {{"behavior", "deny"}, {"message", std::string(denyMessage)}};
        break;
    }
    // nlohmann reads nested braces of string-first pairs as objects. Allow gives
    // {"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}}.
    const json output = {
        {"hookSpecificOutput", {{"hookEventName", "PermissionRequest"}, {"decision", decisionObject}}}};
    auto written = writeJson(output);
    if (!written) {
        return std::nullopt;
    }
    return std::move(*written);
}

std::optional<AgentEvent> CodexNotifyInput::parse(std::string_view text) {
    const auto parsed = parseJson(text);
    if (!parsed || !parsed->is_object()) {
        return std::nullopt;
    }
    const json& root = *parsed;
    // Compares optionals, so a missing type fails the test just like a different one.
    if (jsonString(root, "type") != std::optional<std::string>("agent-turn-complete")) {
        return std::nullopt;
    }
    AgentEvent event;
    event.agent = CodingAgent::codex;
    event.kind = AgentEventKind::stopped;
    // The turn id is used only when there is no thread id; with neither, the session id keeps its
    // default.
    if (auto thread = jsonString(root, "thread-id")) {
        event.sessionID = std::move(*thread);
    } else if (auto turn = jsonString(root, "turn-id")) {
        event.sessionID = std::move(*turn);
    }
    event.project = agentProjectName(jsonString(root, "cwd"));
    return event;
}

}  // namespace orbly
