// The built orbly-hook against a stand-in for the app on a real Unix socket, in a private
// HOME and XDG_RUNTIME_DIR: what the agents see on its standard output, exit status and
// standard error, and what the app receives.

#include "kit/agents/agent_wire.h"
#include "tests/kit/agents/fake_line_server.h"
#include "tests/support/process_state.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/pidfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace orbly {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using orbly::testing::FakeLineServer;
using Mode = FakeLineServer::Mode;

const std::string kAllowOutput =
    R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})";
const std::string kDenyOutput =
    R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":"Denied from the notch."},"hookEventName":"PermissionRequest"}})";
const std::string kMask = "\u2022\u2022\u2022";

struct HookRun {
    bool exited = false;  // within the time allowed
    int status = -1;
    std::string out;
    std::string err;
};

// What the hook reads on standard input.
struct Input {
    enum class Kind {
        // A file with these bytes.
        bytes,
        // A pipe that is written `bytes` and then left open: a hook that waits for end of
        // file never ends.
        openPipe,
        // A non-blocking pipe that stays empty until the hook waits on it, then gets
        // `bytes` and its end.
        latePipe,
    };
    Kind kind = Kind::bytes;
    std::string bytes;
};

// True once the process sleeps in a call (its state is S), has ended or is gone.
bool asleepOrGone(pid_t pid) {
    const char state = orbly::testing::processState(pid);
    return state == '\0' || state == 'S' || state == 'Z' || state == 'X';
}

class OrblyHookE2E : public ::testing::Test {
protected:
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }

    void SetUp() override {
        fs::create_directories(home);
        fs::create_directories(runtime / "Orbly");
        ::chmod(runtime.c_str(), 0700);
    }

    std::string socketPath() const { return (runtime / "Orbly" / "orbly.sock").string(); }

    HookRun runHook(const std::vector<std::string>& arguments, const Input& input = {},
                    int allowedSeconds = 60) {
        HookRun run;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);

        const fs::path outPath = dir / "stdout";
        const fs::path errPath = dir / "stderr";
        const fs::path inPath = dir / "stdin";
        int pipeFds[2] = {-1, -1};
        if (input.kind == Input::Kind::bytes) {
            orbly::testing::writeBytes(inPath, input.bytes);
            posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
        } else {
            EXPECT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
            if (input.kind == Input::Kind::latePipe) {
                EXPECT_EQ(::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK), 0);
            }
            posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
        }
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

        std::vector<std::string> argv = {ORBLY_HOOK_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> argp;
        for (auto& a : argv) {
            argp.push_back(a.data());
        }
        argp.push_back(nullptr);
        std::vector<std::string> env = {"HOME=" + home.string(), "XDG_RUNTIME_DIR=" + runtime.string(),
                                        "XDG_DATA_HOME=" + (home / ".local/share").string(), "PATH=/usr/bin:/bin"};
        std::vector<char*> envp;
        for (auto& e : env) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);

        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, ORBLY_HOOK_PATH, &actions, nullptr, argp.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0);
        if (spawned != 0) {
            return run;
        }
        std::thread writer;
        if (input.kind == Input::Kind::latePipe) {
            ::close(pipeFds[0]);
            // The bytes go in only once the hook sleeps (waiting for them) or has ended.
            writer = std::thread([pid, &pipeFds, bytes = input.bytes] {
                for (int waited = 0; waited < 3000 && !asleepOrGone(pid); ++waited) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], bytes.data(), bytes.size());
                ::close(pipeFds[1]);
                pipeFds[1] = -1;
            });
        }
        if (input.kind == Input::Kind::openPipe) {
            ::close(pipeFds[0]);
            // Written from a thread: the hook may stop reading before the pipe takes it all.
            writer = std::thread([fd = pipeFds[1], bytes = input.bytes] {
                std::size_t offset = 0;
                while (offset < bytes.size()) {
                    const ssize_t n = ::write(fd, bytes.data() + offset, bytes.size() - offset);
                    if (n <= 0) {
                        break;
                    }
                    offset += static_cast<std::size_t>(n);
                }
            });
        }

        const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        pollfd waiter{pidFd, POLLIN, 0};
        run.exited = ::poll(&waiter, 1, allowedSeconds * 1000) == 1;
        if (!run.exited) {
            ::kill(pid, SIGKILL);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(pidFd);
        if (writer.joinable() && input.kind == Input::Kind::latePipe) {
            writer.join();
        } else if (writer.joinable()) {
            // The write end stays open until the hook is gone, so it never sees end of file.
            ::close(pipeFds[1]);
            writer.join();
        }
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = orbly::testing::readBytes(outPath);
        run.err = orbly::testing::readBytes(errPath);
        return run;
    }

    // Silent success: exited with 0, wrote nothing anywhere.
    static void expectQuiet(const HookRun& run) {
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
    }

    // True when the server has received nothing but the probe sent now.
    bool nothingSentBefore(FakeLineServer& server) {
        server.answer(Mode::closeAtOnce);
        expectQuiet(runHook({"codex", R"({"type":"agent-turn-complete","thread-id":"probe"})"}));
        if (!server.waitForLines(1)) {
            return false;
        }
        const auto lines = server.lines();
        return lines.size() == 1 && lines[0].find("probe") != std::string::npos;
    }

    orbly::testing::TempDir dir;
    fs::path home = dir / "home";
    fs::path runtime = dir / "run";
};

json permissionPayload(const std::string& command) {
    return {{"session_id", "e2e-1"},
            {"transcript_path", "/home/dev/.claude/projects/-home-dev-projects-shop/e2e-1.jsonl"},
            {"cwd", "/home/dev/projects/shop"},
            {"permission_mode", "default"},
            {"hook_event_name", "PermissionRequest"},
            {"tool_name", "Bash"},
            {"tool_input", {{"command", command}, {"description", "Deploy"}}},
            {"permission_suggestions",
             json::array({{{"type", "addRules"},
                           {"rules", json::array({{{"toolName", "Bash"}, {"ruleContent", "mysql:*"}}})},
                           {"behavior", "allow"},
                           {"destination", "localSettings"}}})}};
}

TEST_F(OrblyHookE2E, PermissionRequestReachesTheAppMaskedAndPrintsTheDecision) {
    // A password and a token near the start, and so much after them that the preview is
    // cut: masking comes first, so the cut never shows part of a secret.
    const std::string filler(380, 'x');
    const std::string command = "mysql -u admin --password=S3cretPassw0rd shop && curl -H 'Authorization: Bearer "
                                "tok_9fK2mQ7x' https://api.example.com/v1/deploy " +
                                filler;
    const std::string maskedStart = "mysql -u admin --password=" + kMask + " shop && curl -H 'Authorization: Bearer " +
                                    kMask + "' https:\\/\\/api.example.com\\/v1\\/deploy ";
    // 399 characters of the masked text, then "…". Each "\/" is one character.
    const std::size_t maskedStartCharacters = std::string("mysql -u admin --password=").size() + 3 +
                                              std::string(" shop && curl -H 'Authorization: Bearer ").size() + 3 +
                                              std::string("' https://api.example.com/v1/deploy ").size();
    const std::string preview = maskedStart + std::string(399 - maskedStartCharacters, 'x') + "\u2026";
    const std::string expectedLine = R"({"event":{"agent":"claude","kind":"permissionRequest","preview":")" + preview +
                                     R"(","project":"shop","sessionID":"e2e-1","tool":"Bash"},"type":"agent","version":1,"wantsReply":true})";

    FakeLineServer server(socketPath());
    const std::pair<std::string, std::string> answers[] = {{"deny", kDenyOutput}, {"allow", kAllowOutput}};
    std::size_t sent = 0;
    for (const auto& [decision, printed] : answers) {
        server.answer(Mode::reply, R"({"decision":")" + decision + "\"}\n");
        const HookRun run = runHook({"claude"}, {Input::Kind::bytes, permissionPayload(command).dump()});
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, printed + "\n") << decision;
        EXPECT_EQ(run.err, "");
        ASSERT_TRUE(server.waitForLines(++sent));
        EXPECT_EQ(server.lines().back(), expectedLine);
    }
    EXPECT_EQ(server.lines().back().find("S3cret"), std::string::npos);
    EXPECT_EQ(server.lines().back().find("tok_"), std::string::npos);
}

// A quoted user:password of curl with a space in the password: none of it reaches the app.
TEST_F(OrblyHookE2E, AQuotedCurlPasswordReachesTheAppMaskedWhole) {
    FakeLineServer server(socketPath());
    server.answer(Mode::reply, R"({"decision":"allow"})" "\n");
    const HookRun run = runHook({"claude"}, {Input::Kind::bytes, permissionPayload("curl -u 'bob:open sesame' https://h").dump()});
    EXPECT_EQ(run.status, 0);
    ASSERT_TRUE(server.waitForLines(1));
    const std::string line = server.lines().back();
    EXPECT_NE(line.find(R"("preview":"curl -u 'bob:)" + kMask + R"(' https:\/\/h")"), std::string::npos) << line;
    EXPECT_EQ(line.find("sesame"), std::string::npos) << line;
}

TEST_F(OrblyHookE2E, AskMalformedOrMissingAnswersPrintNothing) {
    FakeLineServer server(socketPath());
    const std::string payload = permissionPayload("make deploy").dump();
    for (const std::string reply : {R"({"decision":"ask"})" "\n", "garbage\n", ""}) {
        server.answer(Mode::reply, reply);
        expectQuiet(runHook({"claude"}, {Input::Kind::bytes, payload}));
    }
    server.answer(Mode::closeAtOnce);
    expectQuiet(runHook({"claude"}, {Input::Kind::bytes, payload}));
    EXPECT_TRUE(server.waitForLines(4));
}

TEST_F(OrblyHookE2E, RealPayloadsOfEveryForwardedEvent) {
    const json common = {{"session_id", "3b7d"},
                         {"transcript_path", "/home/dev/.claude/projects/x/3b7d.jsonl"},
                         {"cwd", "/home/dev/projects/shop"},
                         {"permission_mode", "default"}};
    const auto with = [&common](json extra) {
        json payload = common;
        payload.update(extra);
        return payload.dump();
    };
    struct Case {
        std::string payload;
        std::string kind;
        json extra;  // event members besides agent, kind, project and sessionID
    };
    const Case cases[] = {
        {with({{"hook_event_name", "UserPromptSubmit"}, {"prompt", "ship it with TOKEN=abc"}}), "promptSubmitted",
         json::object()},
        {with({{"hook_event_name", "PostToolUse"},
               {"tool_name", "Read"},
               {"tool_input", {{"file_path", "/home/dev/projects/shop/src/cart.ts"}}},
               {"tool_response", {{"type", "text"}}},
               {"tool_use_id", "toolu_1"}}),
         "toolFinished", {{"preview", "src/cart.ts"}, {"tool", "Read"}}},
        {with({{"hook_event_name", "Notification"},
               {"message", "Claude is waiting for your input"},
               {"notification_type", "idle_prompt"}}),
         "notification", {{"detail", "idle_prompt"}, {"message", "Claude is waiting for your input"}}},
        {with({{"hook_event_name", "Stop"}, {"stop_hook_active", false}}), "stopped", json::object()},
        {with({{"hook_event_name", "SessionEnd"}, {"reason", "logout"}}), "sessionEnded", json::object()},
    };
    FakeLineServer server(socketPath());
    // Even an answering app gets no say over events that want none.
    server.answer(Mode::reply, R"({"decision":"allow"})" "\n");
    std::size_t sent = 0;
    for (const auto& c : cases) {
        expectQuiet(runHook({"claude"}, {Input::Kind::bytes, c.payload}));
        ASSERT_TRUE(server.waitForLines(++sent));
        const auto message = AgentWireMessage::decode(server.lines().back());
        ASSERT_TRUE(message) << server.lines().back();
        EXPECT_FALSE(message->wantsReply);
        json event = {{"agent", "claude"}, {"kind", c.kind}, {"project", "shop"}, {"sessionID", "3b7d"}};
        event.update(c.extra);
        EXPECT_EQ(message->event.toJson(), event) << c.kind;
    }

    // Codex passes its notification as an argument and never writes to standard input.
    const json codex = {{"type", "agent-turn-complete"},
                        {"thread-id", "0199a213-81c0"},
                        {"turn-id", "4"},
                        {"cwd", "/home/dev/projects/api"},
                        {"input-messages", json::array({"fix the test"})},
                        {"last-assistant-message", "Fixed."}};
    expectQuiet(runHook({"codex", codex.dump()}, {Input::Kind::openPipe, ""}));
    ASSERT_TRUE(server.waitForLines(++sent));
    EXPECT_EQ(server.lines().back(),
              R"({"event":{"agent":"codex","kind":"stopped","project":"api","sessionID":"0199a213-81c0"},"type":"agent","version":1,"wantsReply":false})");
}

TEST_F(OrblyHookE2E, WhatIsNotForwardedSendsAndPrintsNothing) {
    FakeLineServer server(socketPath());
    server.answer(Mode::reply, R"({"decision":"allow"})" "\n");
    const std::string ignored[] = {
        R"({"session_id":"s","cwd":"/w","hook_event_name":"PreToolUse","tool_name":"Bash","tool_input":{"command":"ls"}})",
        R"({"session_id":"s","cwd":"/w","hook_event_name":"SessionStart","source":"startup"})",
        R"({"session_id":"s","hook_event_name":"SubagentStop"})",
        R"({"hook_event_name":"stop"})",
        R"({"hook_event_name":"Stop")",
        "[1,2,3]",
        "",
        "\xff\xfe{}",
    };
    for (const auto& payload : ignored) {
        expectQuiet(runHook({"claude"}, {Input::Kind::bytes, payload}));
    }
    // No mode, another mode, the wrong case, Codex without its argument or of another
    // type: standard input is never read (it is left open here) and nothing is sent.
    const std::vector<std::vector<std::string>> commandLines = {
        {}, {"Claude"}, {"gemini"}, {"codex"}, {"codex", R"({"type":"approval-requested"})"}, {"codex", "not json"}};
    for (const auto& arguments : commandLines) {
        expectQuiet(runHook(arguments, {Input::Kind::openPipe, permissionPayload("ls").dump()}));
    }
    EXPECT_TRUE(nothingSentBefore(server));
}

TEST_F(OrblyHookE2E, NoAppRunningEndsAtOnce) {
    // Generous bound: the point is that it does not wait for the reply time-out.
    expectQuiet(runHook({"claude"}, {Input::Kind::bytes, permissionPayload("ls").dump()}, 20));
    // A socket path the address cannot hold.
    runtime = dir / std::string(100, 'r');
    fs::create_directories(runtime / "Orbly");
    expectQuiet(runHook({"claude"}, {Input::Kind::bytes, permissionPayload("ls").dump()}, 20));
}

TEST_F(OrblyHookE2E, InputLimitIsSixteenMebibytes) {
    FakeLineServer server(socketPath());
    constexpr std::size_t limit = 16u * 1024 * 1024;
    std::string exact = R"({"session_id":"big","cwd":"/w/big","hook_event_name":"Stop"})";
    exact.resize(limit, ' ');
    expectQuiet(runHook({"claude"}, {Input::Kind::bytes, exact}));
    ASSERT_TRUE(server.waitForLines(1));
    EXPECT_NE(server.lines()[0].find(R"("sessionID":"big")"), std::string::npos);

    // One byte more is refused, and without waiting for the rest: the writer keeps the pipe
    // open, so a hook that read to end of file would never end.
    expectQuiet(runHook({"claude"}, {Input::Kind::openPipe, exact + " "}));
    expectQuiet(runHook({"claude"}, {Input::Kind::bytes, exact + " "}));
    server.answer(Mode::closeAtOnce);
    expectQuiet(runHook({"codex", R"({"type":"agent-turn-complete","thread-id":"probe"})"}));
    ASSERT_TRUE(server.waitForLines(2));
    EXPECT_NE(server.lines()[1].find("probe"), std::string::npos);
}

// An agent may pass a non-blocking descriptor whose payload comes a moment later: the
// hook waits for it instead of reading nothing and dropping the event.
TEST_F(OrblyHookE2E, LateInputOnANonBlockingDescriptorIsWaitedFor) {
    FakeLineServer server(socketPath());
    expectQuiet(runHook({"claude"}, {Input::Kind::latePipe, R"({"session_id":"late","cwd":"/w/late","hook_event_name":"Stop"})"}));
    ASSERT_TRUE(server.waitForLines(1));
    EXPECT_NE(server.lines()[0].find(R"("sessionID":"late")"), std::string::npos) << server.lines()[0];
}

TEST_F(OrblyHookE2E, ClosedStandardOutputIsAbsorbed) {
    FakeLineServer server(socketPath());
    server.answer(Mode::reply, R"({"decision":"allow"})" "\n");
    // The agent went away before the answer: the write fails and the hook still ends with 0.
    const fs::path inPath = dir / "in";
    orbly::testing::writeBytes(inPath, permissionPayload("ls").dump());
    int outPipe[2];
    ASSERT_EQ(::pipe2(outPipe, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, (dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string program = ORBLY_HOOK_PATH;
    std::string mode = "claude";
    char* argv[] = {program.data(), mode.data(), nullptr};
    std::string homeVar = "HOME=" + home.string();
    std::string runtimeVar = "XDG_RUNTIME_DIR=" + runtime.string();
    char* envp[] = {homeVar.data(), runtimeVar.data(), nullptr};
    ::close(outPipe[0]);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, ORBLY_HOOK_PATH, &actions, nullptr, argv, envp), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(orbly::testing::readBytes(dir / "err"), "");
}

}  // namespace
}  // namespace orbly
