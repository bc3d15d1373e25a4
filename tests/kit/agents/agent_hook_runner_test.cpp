/*
 * Drives AgentHookRunner::run from argument list to printed text, with a fake server on a socket
 * path in a temporary directory. The fixture's run() supplies standard input through a counting
 * reader, so a test can check both what was sent and whether input was read at all. A test picks
 * the server's mode before the call and uses waitForLines() before it looks at lines(), which
 * keeps the lines of earlier calls in the same test.
 */
#include "kit/agents/agent_hook_runner.h"
#include "kit/agents/agent_wire.h"
#include "kit/agents/hook_payloads.h"
#include "tests/kit/agents/fake_line_server.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using orbly::testing::FakeLineServer;
using Mode = FakeLineServer::Mode;

// This event wants a reply, so run() waits for the server's answer when it is sent.
const std::string kPermission =
    R"({"hook_event_name":"PermissionRequest","session_id":"s","cwd":"/w/app","tool_name":"Bash","tool_input":{"command":"rm -rf build"}})";
// Same session and tool as above, but an event that wants no reply. It also serves as the base of
// the padded payload in the limit test.
const std::string kToolFinished =
    R"({"hook_event_name":"PostToolUse","session_id":"s","cwd":"/w/app","tool_name":"Bash","tool_input":{"command":"ls"}})";

class AgentHookRunnerTest : public ::testing::Test {
protected:
    // Runs the hook with the given arguments after the program path; stdin holds `input`.
    std::optional<std::string> run(std::vector<std::string> arguments, const std::string& input = {},
                                   double timeout = 30.0) {
        // The runner expects the program path first, so the mode lands at index 1. The vector is
        // taken by value, and the caller's list stays as it was.
        arguments.insert(arguments.begin(), "/usr/libexec/orbly/orbly-hook");
        // Cuts the input at maxBytes as a bounded read would, so an oversized input shows up as
        // exactly maxBytes bytes. It holds `input` by reference and is valid only during this
        // call.
        const auto reader = [this, &input](std::size_t maxBytes) -> std::optional<std::string> {
            ++reads;
            askedFor = maxBytes;
            return input.substr(0, maxBytes);
        };
        return AgentHookRunner::run(arguments, reader, socketPath, timeout);
    }

    // True when the server saw nothing before this probe: the probe is then its first line.
    bool nothingSentBefore() {
        server.answer(Mode::closeAtOnce);
        // The codex mode takes its payload from the argument, so the probe leaves `reads`
        // unchanged.
        run({"codex", R"({"type":"agent-turn-complete","thread-id":"probe"})"});
        if (!server.waitForLines(1)) {
            return false;
        }
        const auto lines = server.lines();
        // Both checks matter: a stray line sent earlier would either stand first in place of the
        // probe or raise the count above one.
        return lines.size() == 1 && lines[0].find("probe") != std::string::npos;
    }

    // Order matters here: the path is built from the directory and the server from the path.
    // Destruction runs backwards, so the server is gone before its directory.
    orbly::testing::TempDir dir;
    std::string socketPath = (dir / "orbly.sock").string();
    FakeLineServer server{socketPath};
    int reads = 0;
    std::size_t askedFor = 0;
};

TEST_F(AgentHookRunnerTest, ArgumentsThatAreNotAModeDoNothing) {
    // Mode names are case-sensitive, and "codex" without a payload counts as no mode. The empty
    // list still carries the program path that run() inserts.
    for (const auto& arguments : std::vector<std::vector<std::string>>{{}, {"Claude"}, {"CODEX", "{}"}, {"codex"}, {"other"}}) {
        EXPECT_EQ(run(arguments, kPermission), std::nullopt);
    }
    // Called directly, because the fixture's run() could not pass a list without even a program
    // path.
    EXPECT_EQ(AgentHookRunner::run({}, [](std::size_t) { return std::optional<std::string>("x"); }, socketPath, 1),
              std::nullopt);
    // Zero reads shows that the mode is refused before standard input is touched.
    EXPECT_EQ(reads, 0);
    EXPECT_TRUE(nothingSentBefore());
}

TEST_F(AgentHookRunnerTest, PermissionRequestPrintsTheDecision) {
    // Pairs a server reply with the text to print. "ask" gives nothing, just like an unreadable
    // reply, and an "allow" that lacks its line end is not accepted.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {R"({"decision":"allow"})" "\n", ClaudeHookOutput::text(AgentDecision::allow)},
        {R"({"decision":"deny"})" "\n", ClaudeHookOutput::text(AgentDecision::deny)},
        {R"({"decision":"ask"})" "\n", std::nullopt},
        {"not json\n", std::nullopt},
        {"\n", std::nullopt},
        // No line end before the server closes.
        {R"({"decision":"allow"})", std::nullopt},
    };
    std::size_t sent = 0;
    for (const auto& [reply, printed] : cases) {
        server.answer(Mode::reply, reply);
        EXPECT_EQ(run({"claude"}, kPermission), printed) << reply;
        // The server's count runs on across the cases, so the third case waits for three lines,
        // not one.
        ASSERT_TRUE(server.waitForLines(++sent));
    }
    // Each case sent the same payload, so the first line can stand for them.
    const auto request = AgentWireMessage::decode(server.lines().front());
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->wantsReply);
    EXPECT_EQ(request->event, *ClaudeHookInput::parse(kPermission));
    // Asking for one byte more than the limit is what tells an input of exactly the limit from a
    // longer one.
    EXPECT_EQ(askedFor, AgentHookRunner::inputLimit + 1);
}

TEST_F(AgentHookRunnerTest, OtherEventsAreSentWithoutWaiting) {
    // Even an answer from the server prints nothing for an event that wants no reply.
    server.answer(Mode::reply, R"({"decision":"allow"})" "\n");
    // A further argument after "claude" makes no difference.
    EXPECT_EQ(run({"claude", "ignored"}, kToolFinished), std::nullopt);
    EXPECT_EQ(run({"codex", R"({"type":"agent-turn-complete","thread-id":"t","cwd":"/w/api"})"}), std::nullopt);
    ASSERT_TRUE(server.waitForLines(2));
    const auto finished = AgentWireMessage::decode(server.lines()[0]);
    const auto codex = AgentWireMessage::decode(server.lines()[1]);
    ASSERT_TRUE(finished && codex);
    EXPECT_FALSE(finished->wantsReply);
    EXPECT_EQ(finished->event.kind, AgentEventKind::toolFinished);
    EXPECT_EQ(codex->event.agent, CodingAgent::codex);
    // The project is the last part of the working directory: "/w/api" gives "api".
    EXPECT_EQ(codex->event.project, "api");
    // Codex never touches standard input.
    EXPECT_EQ(reads, 1);
}

TEST_F(AgentHookRunnerTest, NoAnswerOrNoServerGivesNothing) {
    // Three ways to get no answer follow: the connection closes, the answer never comes, and no
    // server exists at the path.
    server.answer(Mode::closeAtOnce);
    EXPECT_EQ(run({"claude"}, kPermission), std::nullopt);
    server.answer(Mode::hold);
    // The short timeout ends this wait; with the default of 30.0 the test would stall that long.
    EXPECT_EQ(run({"claude"}, kPermission, 0.2), std::nullopt);
    ASSERT_TRUE(server.waitForLines(2));

    // run() reads socketPath at each call, so this redirects the next one while the server stays
    // on its old path.
    socketPath = (dir / "missing.sock").string();
    EXPECT_EQ(run({"claude"}, kPermission), std::nullopt);
}

TEST_F(AgentHookRunnerTest, InputLimitIsSixteenMebibytes) {
    // A valid payload padded with white space to exactly the limit is read and sent.
    std::string exact = kToolFinished;
    // White space after the closing brace is still valid JSON, so only the length is being tested.
    exact.resize(AgentHookRunner::inputLimit, ' ');
    EXPECT_EQ(run({"claude"}, exact), std::nullopt);
    ASSERT_TRUE(server.waitForLines(1));

    // The extra space keeps the JSON valid, so a refusal can only come from the length.
    std::string over = exact + " ";
    EXPECT_EQ(run({"claude"}, over), std::nullopt);
    server.answer(Mode::closeAtOnce);
    run({"codex", R"({"type":"agent-turn-complete","thread-id":"probe"})"});
    ASSERT_TRUE(server.waitForLines(2));
    // Had the oversized payload been sent, it would stand at index 1 and the probe after it.
    EXPECT_NE(server.lines()[1].find("probe"), std::string::npos);

    // Nothing comes from a reader that fails.
    EXPECT_EQ(AgentHookRunner::run({"hook", "claude"}, [](std::size_t) { return std::optional<std::string>(); },
                                   socketPath, 1),
              std::nullopt);
}

}  // namespace
}  // namespace orbly
