// Installs orbly-hook into a Claude Code settings file and a Codex config file, then runs
// what the files now hold as the agents do: Claude Code hands the command to `sh -c`,
// Codex runs the notify array as a program and its arguments. The hook sits in a folder
// whose name holds a space, quotes and shell syntax; the stand-in app must receive the event.

#include "kit/agents/agent_wire.h"
#include "kit/agents/claude_settings_editor.h"
#include "kit/agents/codex_config_editor.h"
#include "kit/foundation/json.h"
#include "tests/kit/agents/agents_test_support.h"
#include "tests/kit/agents/fake_line_server.h"
#include "tests/support/temp_dir.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace orbly {
namespace {

namespace fs = std::filesystem;
using orbly::testing::FakeLineServer;

class AgentSettingsE2E : public ::testing::Test {
protected:
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }

    void SetUp() override {
        fs::create_directories(home);
        fs::create_directories(runtime / "Orbly");
        ::chmod(runtime.c_str(), 0700);
        fs::create_directories(helpers);
        fs::copy_file(ORBLY_HOOK_PATH, hook);
        fs::permissions(hook, fs::perms::owner_all);
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment env;
        env.insert("HOME", QString::fromStdString(home.string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
        env.insert("PATH", "/usr/bin:/bin");
        return env;
    }

    // Runs a program with `input` on standard input; its exit status and output.
    std::pair<int, QByteArray> run(const QString& program, const QStringList& arguments, const QByteArray& input) {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForStarted(30000));
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAll()};
    }

    std::optional<AgentWireMessage> received(FakeLineServer& server) {
        if (!server.waitForLines(1)) {
            ADD_FAILURE() << "the stand-in app received nothing";
            return std::nullopt;
        }
        return AgentWireMessage::decode(server.lines().front());
    }

    orbly::testing::TempDir dir;
    fs::path home = dir / "home";
    fs::path runtime = dir / "run";
    fs::path helpers = dir / "Orbly's Apps \"beta\" $HOME `id` ; x";
    fs::path hook = helpers / "orbly-hook";
    QString hookPath = QString::fromStdString(hook.string());
};

TEST_F(AgentSettingsE2E, ClaudeCodeRunsTheInstalledCommandThroughTheShell) {
    FakeLineServer server((runtime / "Orbly" / "orbly.sock").string());

    // The file on disk, as the installer writes it.
    const fs::path settingsFile = home / ".claude" / "settings.json";
    fs::create_directories(settingsFile.parent_path());
    const QByteArray original = "{\n    \"model\": \"opus\",\n    \"permissions\": {\"allow\": [\"Bash(ls:*)\"]}\n}\n";
    const auto edit = ClaudeSettingsEditor::install(original, hookPath, std::nullopt);
    ASSERT_TRUE(edit);
    orbly::testing::writeBytes(settingsFile, edit->newText->toStdString());

    const auto settings = parseJson(orbly::testing::readBytes(settingsFile));
    ASSERT_TRUE(settings);
    const std::string command = (*settings)["hooks"]["Stop"][0]["hooks"][0]["command"].get<std::string>();

    const auto [status, output] =
        run("/bin/sh", {"-c", QString::fromStdString(command)},
            R"({"session_id":"e2e-7","cwd":"/home/dev/projects/shop","hook_event_name":"Stop","stop_hook_active":false})");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(output, "");
    const auto message = received(server);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->event.agent, CodingAgent::claude);
    EXPECT_EQ(message->event.kind, AgentEventKind::stopped);
    EXPECT_EQ(message->event.sessionID, "e2e-7");
    EXPECT_EQ(message->event.project, "shop");

    // And the settings go back to what they were.
    const auto removed = ClaudeSettingsEditor::uninstall(*edit->newText, edit->record);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->newText, original);
}

TEST_F(AgentSettingsE2E, CodexRunsTheNotifyArray) {
    ORBLY_REQUIRE_PYTHON();
    FakeLineServer server((runtime / "Orbly" / "orbly.sock").string());

    const fs::path configFile = home / ".codex" / "config.toml";
    fs::create_directories(configFile.parent_path());
    const auto edit = CodexConfigEditor::install(QByteArray("model = \"o3\"\n"), hookPath);
    ASSERT_TRUE(edit);
    orbly::testing::writeBytes(configFile, edit->newText->toStdString());

    // Codex appends the notification as the last argument and starts the program itself.
    const auto [status, output] = run(orbly::testing::systemPython(),
                                      {"-c", R"(
import subprocess, sys, tomllib
with open(sys.argv[1], "rb") as f:
    notify = tomllib.load(f)["notify"]
sys.exit(subprocess.run(notify + [sys.argv[2]]).returncode)
)",
                                       QString::fromStdString(configFile.string()),
                                       R"({"type":"agent-turn-complete","thread-id":"t-42","cwd":"/w/api"})"},
                                      {});
    EXPECT_EQ(status, 0) << output.toStdString();
    const auto message = received(server);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->event.agent, CodingAgent::codex);
    EXPECT_EQ(message->event.kind, AgentEventKind::stopped);
    EXPECT_EQ(message->event.sessionID, "t-42");
}

}  // namespace
}  // namespace orbly
