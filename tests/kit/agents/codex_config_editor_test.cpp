#include "kit/agents/codex_config_editor.h"

#include "tests/kit/agents/agents_test_support.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using Status = CodexConfigEditor::Status;
using orbly::testing::TempDir;

const QString kHookPath = QStringLiteral("/Applications/Orbly.app/Contents/Helpers/orbly-hook");
const QByteArray kLine =
    R"(notify = ["/Applications/Orbly.app/Contents/Helpers/orbly-hook", "codex"]  # Added by Orbly)";

HookEdit installed(const std::optional<QByteArray>& text, const QString& path = kHookPath) {
    auto edit = CodexConfigEditor::install(text, path);
    EXPECT_TRUE(edit.has_value());
    return edit ? *edit : HookEdit{};
}

TEST(CodexConfigEditor, NotifyLineAndQuoting) {
    EXPECT_EQ(CodexConfigEditor::notifyLine(kHookPath).toUtf8(), kLine);
    EXPECT_EQ(CodexConfigEditor::quoted(QStringLiteral("a\"b\\c\td\ne\rf\x01g\x7Fh/é😀")),
              QStringLiteral("\"a\\\"b\\\\c\\td\\ne\\u000Df\\u0001g\\u007Fh/é😀\""));
    EXPECT_EQ(CodexConfigEditor::quoted(QStringLiteral("\x1F")), QStringLiteral("\"\\u001F\""));
}

TEST(CodexConfigEditor, NotifyLines) {
    EXPECT_TRUE(CodexConfigEditor::isNotifyLine("notify = []"));
    EXPECT_TRUE(CodexConfigEditor::isNotifyLine("notify=[]"));
    EXPECT_TRUE(CodexConfigEditor::isNotifyLine(" \tnotify \t= x"));
    EXPECT_FALSE(CodexConfigEditor::isNotifyLine("notifyx = []"));
    EXPECT_FALSE(CodexConfigEditor::isNotifyLine("# notify = []"));
    EXPECT_FALSE(CodexConfigEditor::isNotifyLine("tui.notify = true"));
    EXPECT_FALSE(CodexConfigEditor::isNotifyLine("notify"));
    EXPECT_FALSE(CodexConfigEditor::isNotifyLine("\"notify\" = []"));

    EXPECT_EQ(CodexConfigEditor::topLevelLines("a = 1\nb = 2\n  [tui]\nnotify = x\n"),
              (QByteArrayList{"a = 1", "b = 2"}));
    EXPECT_EQ(CodexConfigEditor::topLevelLines("a = 1\n"), (QByteArrayList{"a = 1", ""}));
}

TEST(CodexConfigEditor, NoFileIsCreatedAndDeletedAgain) {
    const HookEdit edit = installed(std::nullopt);
    EXPECT_EQ(*edit.newText, kLine + "\n");
    EXPECT_EQ(edit.record, (HookInstallRecord{true, false, {}}));
    EXPECT_EQ(CodexConfigEditor::status(edit.newText, kHookPath), Status::installed);
    EXPECT_EQ(CodexConfigEditor::uninstall(*edit.newText, true), (HookEdit{std::nullopt, {}}));
    // Without the record the emptied file stays.
    EXPECT_EQ(CodexConfigEditor::uninstall(*edit.newText, false).newText, QByteArray(""));
}

TEST(CodexConfigEditor, EmptyFileStays) {
    const HookEdit edit = installed(QByteArray(""));
    EXPECT_EQ(*edit.newText, kLine + "\n");
    EXPECT_FALSE(edit.record.createdFile);
    EXPECT_EQ(CodexConfigEditor::uninstall(*edit.newText, false).newText, QByteArray(""));
}

TEST(CodexConfigEditor, InstallRoundTrips) {
    const QByteArray samples[] = {
        "model = \"o3\"\n",
        "model = \"o3\"",
        "model = \"o3\"\napproval_policy = \"on-request\"\n\n[profiles.work]\nmodel = \"gpt-5\"\nnotify = [\"say\", \"hi\"]\n",
        "# Codex settings\r\nmodel = \"o3\"\r\n\r\n[tui]\r\nnotifications = true\r\n",
        "\n\n",
        "[mcp_servers.docs]\ncommand = \"docs-server\"\n",
    };
    for (const QByteArray& text : samples) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(CodexConfigEditor::status(text, kHookPath), Status::notInstalled);
        EXPECT_FALSE(CodexConfigEditor::hasForeignNotify(text));
        const HookEdit edit = installed(text);
        EXPECT_EQ(*edit.newText, kLine + "\n" + text);
        EXPECT_EQ(CodexConfigEditor::status(edit.newText, kHookPath), Status::installed);
        EXPECT_EQ(installed(*edit.newText).newText, edit.newText);
        EXPECT_EQ(CodexConfigEditor::uninstall(*edit.newText, false).newText, text);
        EXPECT_EQ(CodexConfigEditor::uninstall(*edit.newText, true).newText, text);
    }
}

TEST(CodexConfigEditor, OwnLinesAreReplacedAtTheTop) {
    struct Case {
        const char* name;
        QByteArray text;
        Status status;
        QByteArray rest;  // what follows the app's line after an install
    };
    const Case cases[] = {
        {"older path", "notify = [\"/old/orbly-hook\", \"codex\"]  # Added by Orbly\nmodel = \"o3\"\n",
         Status::outdated, "model = \"o3\"\n"},
        {"own line further down", "model = \"o3\"\nnotify = [\"/Applications/Orbly.app/Contents/Helpers/orbly-hook\", \"codex\"]  # Added by Orbly\n",
         Status::installed, "model = \"o3\"\n"},
        {"other spacing", "notify=[\"/Applications/Orbly.app/Contents/Helpers/orbly-hook\",\"codex\"]\n",
         Status::outdated, ""},
        {"without comment", "notify = [\"/Applications/Orbly.app/Contents/Helpers/orbly-hook\", \"codex\"]\n",
         Status::outdated, ""},
        {"carriage return", kLine + "\r\nmodel = \"o3\"\r\n", Status::outdated, "model = \"o3\"\r\n"},
        {"two own lines", kLine + "\n" + "notify = [\"/old/orbly-hook\"]\n", Status::installed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CodexConfigEditor::status(c.text, kHookPath), c.status);
        EXPECT_FALSE(CodexConfigEditor::hasForeignNotify(c.text));
        const HookEdit edit = installed(c.text);
        EXPECT_EQ(*edit.newText, kLine + "\n" + c.rest);
        EXPECT_EQ(CodexConfigEditor::status(edit.newText, kHookPath), Status::installed);
    }
}

TEST(CodexConfigEditor, ForeignNotifyIsRefused) {
    const QByteArray text = "model = \"o3\"\nnotify = [\"say\", \"done\"]\n";
    EXPECT_EQ(CodexConfigEditor::status(text, kHookPath), Status::notInstalled);
    EXPECT_TRUE(CodexConfigEditor::hasForeignNotify(text));
    auto edit = CodexConfigEditor::install(text, kHookPath);
    ASSERT_FALSE(edit.has_value());
    EXPECT_EQ(edit.error(), AgentHookEditError::codexNotifyInUse());
    EXPECT_EQ(edit.error().description(), "Codex already runs another notify program. Orbly won't replace it.");
    // Uninstall leaves a foreign line alone.
    EXPECT_EQ(CodexConfigEditor::uninstall(text, true).newText, text);
    EXPECT_FALSE(CodexConfigEditor::hasForeignNotify(std::nullopt));
}

TEST(CodexConfigEditor, NotifyInsideATableIsNotTheSetting) {
    const QByteArray text = "model = \"o3\"\n\n[profiles.work]\nnotify = [\"say\", \"done\"]\n"
                            "notify = [\"/x/orbly-hook\", \"codex\"]\n";
    EXPECT_FALSE(CodexConfigEditor::hasForeignNotify(text));
    EXPECT_EQ(CodexConfigEditor::status(text, kHookPath), Status::notInstalled);
    const HookEdit edit = installed(text);
    EXPECT_EQ(*edit.newText, kLine + "\n" + text);
    EXPECT_EQ(CodexConfigEditor::uninstall(*edit.newText, false).newText, text);
}

TEST(CodexConfigEditor, TomlReadersSeeThePath) {
    ORBLY_REQUIRE_PYTHON();
    TempDir folder;
    const QString paths[] = {
        kHookPath,
        QStringLiteral("/opt/Or\"bly\\ it's/orbly-hook"),
        QStringLiteral("/tmp/tab\there/ctl\x01\x7F/é 😀/\\\\\"\"/orbly-hook"),
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray existing = "# settings\r\nmodel = \"o3\"\r\n\r\n[profiles.work]\r\nnotify = [\"say\"]\r\n";
        const HookEdit edit = installed(existing, path);
        const auto file = folder / "config.toml";
        orbly::testing::writeBytes(file, edit.newText->toStdString());
        const auto result = orbly::testing::runProcess(
            orbly::testing::systemPython(),
            {QStringLiteral("-c"), QStringLiteral(R"(
import sys, tomllib
with open(sys.argv[1], "rb") as f:
    data = tomllib.load(f)
assert data["notify"] == [sys.argv[2], "codex"], data["notify"]
assert data["model"] == "o3"
assert data["profiles"]["work"]["notify"] == ["say"]
print("ok")
)"),
             QString::fromStdString(file.string()), path});
        EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
        EXPECT_EQ(result.output, "ok\n");
        // The other lines keep their carriage returns.
        EXPECT_TRUE(edit.newText->endsWith(existing));
    }
}

}  // namespace
}  // namespace orbly
