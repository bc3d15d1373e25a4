#include "kit/agents/hook_payloads.h"
#include "kit/agents/secret_masker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace orbly {
namespace {

using nlohmann::json;

const std::string M(SecretMasker::maskText);

std::string repeated(const std::string& piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += piece;
    }
    return out;
}

AgentEvent plainEvent(CodingAgent agent, AgentEventKind kind, std::string sessionID, std::string project) {
    AgentEvent event;
    event.agent = agent;
    event.kind = kind;
    event.sessionID = std::move(sessionID);
    event.project = std::move(project);
    return event;
}

std::optional<AgentEvent> parseClaude(const json& payload) { return ClaudeHookInput::parse(payload.dump()); }

// Sets HOME for one test, so home-relative previews do not depend on the caller.
class ScopedHome {
public:
    explicit ScopedHome(const char* home) {
        if (const char* old = std::getenv("HOME")) {
            previous_ = old;
        }
        ::setenv("HOME", home, 1);
    }
    ~ScopedHome() {
        if (previous_) {
            ::setenv("HOME", previous_->c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
    }

private:
    std::optional<std::string> previous_;
};

// Payloads as Claude Code sends them, with the fields we do not read left in.
TEST(ClaudeHookInput, ParsesRealPayloadsOfTheSixEvents) {
    const json common = {{"session_id", "9f1c2e7a-55d4-4c1b-a0f2-6d3e8b7c1a20"},
                         {"transcript_path", "/home/ada/.claude/projects/-home-ada-src-orbly/9f1c.jsonl"},
                         {"cwd", "/home/ada/src/orbly"},
                         {"permission_mode", "default"}};
    auto with = [&common](json extra) {
        json payload = common;
        payload.update(extra);
        return payload;
    };

    const auto prompt = parseClaude(with({{"hook_event_name", "UserPromptSubmit"},
                                          {"prompt", "deploy with PASSWORD=hunter2"}}));
    ASSERT_TRUE(prompt);
    EXPECT_EQ(*prompt, plainEvent(CodingAgent::claude, AgentEventKind::promptSubmitted,
                                    "9f1c2e7a-55d4-4c1b-a0f2-6d3e8b7c1a20", "orbly"));

    const auto permission = parseClaude(with(
        {{"hook_event_name", "PermissionRequest"},
         {"tool_name", "Bash"},
         {"tool_input", {{"command", "npm publish --token abc123"}, {"description", "Publish the package"}}},
         {"permission_suggestions",
          json::array({{{"type", "addRules"},
                        {"rules", json::array({{{"toolName", "Bash"}, {"ruleContent", "npm publish:*"}}})},
                        {"behavior", "allow"},
                        {"destination", "localSettings"}}})}}));
    ASSERT_TRUE(permission);
    EXPECT_EQ(permission->kind, AgentEventKind::permissionRequest);
    EXPECT_EQ(permission->tool, "Bash");
    EXPECT_EQ(permission->preview, "npm publish --token " + M);
    EXPECT_EQ(permission->message, std::nullopt);

    const auto finished = parseClaude(with({{"hook_event_name", "PostToolUse"},
                                            {"tool_name", "Edit"},
                                            {"tool_input",
                                             {{"file_path", "/home/ada/src/orbly/kit/app.cpp"},
                                              {"old_string", "a"},
                                              {"new_string", "b"}}},
                                            {"tool_response", {{"filePath", "/home/ada/src/orbly/kit/app.cpp"}}},
                                            {"tool_use_id", "toolu_01"}}));
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->kind, AgentEventKind::toolFinished);
    EXPECT_EQ(finished->tool, "Edit");
    EXPECT_EQ(finished->preview, "kit/app.cpp");

    const auto notification = parseClaude(with({{"hook_event_name", "Notification"},
                                                {"message", "Claude needs your permission to use Bash"},
                                                {"notification_type", "permission_prompt"}}));
    ASSERT_TRUE(notification);
    EXPECT_EQ(notification->kind, AgentEventKind::notification);
    EXPECT_EQ(notification->message, "Claude needs your permission to use Bash");
    EXPECT_EQ(notification->detail, "permission_prompt");
    EXPECT_EQ(notification->tool, std::nullopt);

    const auto stop = parseClaude(with({{"hook_event_name", "Stop"}, {"stop_hook_active", false}}));
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->kind, AgentEventKind::stopped);

    const auto end = parseClaude(with({{"hook_event_name", "SessionEnd"}, {"reason", "prompt_input_exit"}}));
    ASSERT_TRUE(end);
    EXPECT_EQ(end->kind, AgentEventKind::sessionEnded);
    EXPECT_EQ(end->project, "orbly");
}

TEST(ClaudeHookInput, RefusesWhatItDoesNotForward) {
    for (const std::string bytes : {
             R"({"hook_event_name":"PreToolUse","tool_name":"Bash","tool_input":{"command":"ls"}})",
             R"({"hook_event_name":"SessionStart","source":"startup"})",
             R"({"hook_event_name":"stop"})",
             R"({"hook_event_name":42})",
             R"({"session_id":"s"})",
             R"([{"hook_event_name":"Stop"}])",
             R"("Stop")",
             R"({"hook_event_name":"Stop"} trailing)",
             R"({"hook_event_name":"Stop")",
             "",
         }) {
        EXPECT_EQ(ClaudeHookInput::parse(bytes), std::nullopt) << bytes;
    }
}

TEST(ClaudeHookInput, MissingFieldsGiveEmptyStrings) {
    const auto stop = ClaudeHookInput::parse(R"({"hook_event_name":"Stop","session_id":7,"cwd":false})");
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->sessionID, "");
    EXPECT_EQ(stop->project, "");
}

TEST(ClaudeHookInput, ProjectIsTheLastPathComponent) {
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {"/srv/app/", "app"}, {"/srv/app", "app"}, {"/", "/"},         {"//", "/"},
        {"/srv/app//", "app"}, {"relative", "relative"}, {"", ""}, {std::nullopt, ""},
    };
    for (const auto& [cwd, project] : cases) {
        EXPECT_EQ(agentProjectName(cwd), project) << cwd.value_or("<none>");
    }
}

TEST(ClaudeHookInput, PreviewIsMaskedThenCappedAt400Characters) {
    // The secret sits where the cap would cut it: masking first means no part of it shows.
    const std::string longCommand = repeated("x", 380) + " --password " + repeated("s", 100);
    const auto event = parseClaude({{"hook_event_name", "PermissionRequest"},
                                    {"tool_name", "Bash"},
                                    {"tool_input", {{"command", longCommand}}}});
    ASSERT_TRUE(event && event->preview);
    EXPECT_EQ(*event->preview, repeated("x", 380) + " --password " + M);

    const auto capped = parseClaude({{"hook_event_name", "PermissionRequest"},
                                     {"tool_name", "Bash"},
                                     {"tool_input", {{"command", repeated("é", 500)}}}});
    ASSERT_TRUE(capped && capped->preview);
    EXPECT_EQ(*capped->preview, repeated("é", 399) + "\u2026");

    const auto whole = parseClaude({{"hook_event_name", "PermissionRequest"},
                                    {"tool_name", "Bash"},
                                    {"tool_input", {{"command", repeated("👍🏽", 400)}}}});
    ASSERT_TRUE(whole && whole->preview);
    EXPECT_EQ(*whole->preview, repeated("👍🏽", 400));

    // At the limit counted in bytes as well: 400 single-byte characters stay whole, 401 do not.
    for (const auto& [command, preview] : std::vector<std::pair<std::string, std::string>>{
             {repeated("x", 400), repeated("x", 400)}, {repeated("x", 401), repeated("x", 399) + "\u2026"}}) {
        const auto atLimit = parseClaude({{"hook_event_name", "PermissionRequest"},
                                          {"tool_name", "Bash"},
                                          {"tool_input", {{"command", command}}}});
        ASSERT_TRUE(atLimit && atLimit->preview);
        EXPECT_EQ(*atLimit->preview, preview) << command.size();
    }
}

TEST(ClaudeHookInput, NotificationMessageIsMaskedAndCappedAt160) {
    const auto event = parseClaude({{"hook_event_name", "Notification"},
                                    {"message", repeated("m", 200)},
                                    {"notification_type", "idle_prompt with https://u:p@host"}});
    ASSERT_TRUE(event);
    EXPECT_EQ(event->message, repeated("m", 159) + "\u2026");
    // The detail is passed on as the agent names it.
    EXPECT_EQ(event->detail, "idle_prompt with https://u:p@host");

    const auto empty = parseClaude({{"hook_event_name", "Notification"}, {"message", ""}});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->message, "");
    EXPECT_EQ(empty->detail, std::nullopt);

    const auto masked = parseClaude({{"hook_event_name", "Notification"}, {"message", "token ghp_abcdefghijklmnopqrstuvwxyz0123"}});
    ASSERT_TRUE(masked);
    EXPECT_EQ(masked->message, "token " + M);
}

TEST(ClaudeHookInput, ToolNamesAndInputs) {
    const auto mcp = parseClaude({{"hook_event_name", "PermissionRequest"},
                                  {"tool_name", "mcp__files__read_text"},
                                  {"tool_input", {{"title", "Notes"}, {"body", "Hello"}, {"count", 3}}}});
    ASSERT_TRUE(mcp);
    EXPECT_EQ(mcp->tool, "files \u00B7 read_text");
    EXPECT_EQ(mcp->preview, "body: Hello");

    const auto noName = parseClaude({{"hook_event_name", "PostToolUse"}, {"tool_name", 5}});
    ASSERT_TRUE(noName);
    EXPECT_EQ(noName->tool, "Tool");
    EXPECT_EQ(noName->preview, std::nullopt);

    for (const json& input : {json::array({"ls"}), json(nullptr), json("ls")}) {
        const auto bash = parseClaude({{"hook_event_name", "PermissionRequest"}, {"tool_name", "Bash"}, {"tool_input", input}});
        ASSERT_TRUE(bash);
        EXPECT_EQ(bash->preview, std::nullopt) << input.dump();
    }
}

TEST(ClaudeHookInput, ToolPreviewByToolName) {
    struct Case {
        const char* tool;
        json input;
        std::optional<std::string> preview;
    };
    const Case cases[] = {
        {"Bash", {{"command", "make"}, {"description", "Build"}}, "make"},
        {"Bash", {{"command", ""}, {"description", "Build"}}, std::nullopt},
        {"Edit", {{"file_path", ""}, {"notebook_path", "/elsewhere/n.ipynb"}}, "/elsewhere/n.ipynb"},
        {"Read", {{"path", "/x"}}, std::nullopt},
        {"WebFetch", {{"url", "https://example.com/a"}, {"prompt", "p"}}, "https://example.com/a"},
        {"WebSearch", {{"query", "orbly notch"}}, "orbly notch"},
        {"Grep", {{"pattern", "TODO"}, {"path", "src"}}, "TODO"},
        {"Task", {{"description", "Review the diff"}, {"prompt", "…"}}, "Review the diff"},
        {"Tool", {{"url", "u"}, {"path", "p"}}, "u"},
        {"mcp__x__y", {{"path", "p"}, {"a", "first"}}, "p"},
        {"mcp__x__y", {{"b", ""}, {"c", 1}, {"d", "dee"}}, "d: dee"},
        {"mcp__x__y", {{"n", 1}}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClaudeHookInput::toolPreview(c.tool, c.input, std::string("/work")), c.preview)
            << c.tool << " " << c.input.dump();
    }
}

TEST(ClaudeHookInput, ShortPath) {
    const std::optional<std::string> cwd = "/home/ada/src/app";
    EXPECT_EQ(ClaudeHookInput::shortPath("/home/ada/src/app/src/app.c", cwd, "/home/ada"), "src/app.c");
    EXPECT_EQ(ClaudeHookInput::shortPath("/home/ada/notes.md", cwd, "/home/ada"), "~/notes.md");
    EXPECT_EQ(ClaudeHookInput::shortPath("/etc/hosts", cwd, "/home/ada"), "/etc/hosts");
    // The working folder itself is not shortened by the first rule.
    EXPECT_EQ(ClaudeHookInput::shortPath("/home/ada/src/app", cwd, "/home/ada"), "~/src/app");
    EXPECT_EQ(ClaudeHookInput::shortPath("/home/adam/x", std::nullopt, "/home/ada"), "/home/adam/x");
    EXPECT_EQ(ClaudeHookInput::shortPath("/x/y", std::nullopt, "/"), "/x/y");
    EXPECT_EQ(ClaudeHookInput::shortPath("/srv/a/b", std::string("/srv/a/"), ""), "b");

    // Through the parser, the home folder is this process's.
    const ScopedHome home("/home/ada/");
    const auto event = parseClaude({{"hook_event_name", "PermissionRequest"},
                                    {"cwd", "/home/ada/src/app"},
                                    {"tool_name", "Write"},
                                    {"tool_input", {{"file_path", "/home/ada/.bashrc"}}}});
    ASSERT_TRUE(event);
    EXPECT_EQ(event->preview, "~/.bashrc");
}

TEST(ClaudeHookOutput, ExactTexts) {
    EXPECT_EQ(ClaudeHookOutput::text(AgentDecision::allow),
              R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})");
    EXPECT_EQ(ClaudeHookOutput::text(AgentDecision::deny),
              R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":"Denied from the notch."},"hookEventName":"PermissionRequest"}})");
    EXPECT_EQ(ClaudeHookOutput::text(AgentDecision::ask), std::nullopt);
}

TEST(CodexNotifyInput, ParsesAgentTurnComplete) {
    // As Codex passes it to its notify program.
    const json real = {{"type", "agent-turn-complete"},
                       {"thread-id", "0199a213-81c0-7800-8aa1-bbab2a035a53"},
                       {"turn-id", "12"},
                       {"cwd", "/home/ada/src/orbly"},
                       {"input-messages", json::array({"Rename the socket helper"})},
                       {"last-assistant-message", "Renamed it."}};
    const auto event = CodexNotifyInput::parse(real.dump());
    ASSERT_TRUE(event);
    EXPECT_EQ(*event, plainEvent(CodingAgent::codex, AgentEventKind::stopped, "0199a213-81c0-7800-8aa1-bbab2a035a53",
                                   "orbly"));

    const auto turnOnly = CodexNotifyInput::parse(R"({"type":"agent-turn-complete","turn-id":"7","thread-id":3})");
    ASSERT_TRUE(turnOnly);
    EXPECT_EQ(turnOnly->sessionID, "7");
    const auto neither = CodexNotifyInput::parse(R"({"type":"agent-turn-complete"})");
    ASSERT_TRUE(neither);
    EXPECT_EQ(neither->sessionID, "");
    EXPECT_EQ(neither->project, "");

    for (const std::string bytes : {R"({"type":"approval-requested"})", R"({"thread-id":"t"})",
                                    R"(["agent-turn-complete"])", "not json"}) {
        EXPECT_EQ(CodexNotifyInput::parse(bytes), std::nullopt) << bytes;
    }
}

}  // namespace
}  // namespace orbly
