/*
 * Checks how CodexConfigEditor puts the app's notify line into the text of a Codex config.toml,
 * finds it there and takes it out again. The editor works on bytes: install gets the old text, or
 * nullopt for no file, and yields a HookEdit with the new text and a record, which the tests feed
 * back into status and uninstall. The createdFile flag of that record tells uninstall whether an
 * emptied file is to go or to stay. Most tests compare exact bytes; the last two give the edited
 * text to Python's tomllib, so that a separate parser judges what it means.
 */
#include "kit/agents/codex_config_editor.h"

#include "tests/kit/agents/agents_test_support.h"
#include "tests/kit/agents/settings_corpus.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace orbly {
namespace {

using CodexStatus = CodexConfigEditor::Status;
using orbly::testing::TempDir;

const QString kCodexHookPath = QStringLiteral("/Applications/Orbly.app/Contents/Helpers/orbly-hook");
// The expected line has no line end, so tests add the LF themselves. It repeats the path of
// kCodexHookPath; the two must change together.
const QByteArray kLine =
    R"(notify = ["/Applications/Orbly.app/Contents/Helpers/orbly-hook", "codex"]  # Added by Orbly)";

// Installs where success is expected. ASSERT macros need a function that returns void, so a
// refusal is recorded with EXPECT and an empty HookEdit goes back to the caller.
HookEdit codexInstalled(const std::optional<QByteArray>& text, const QString& path = kCodexHookPath) {
    auto edit = CodexConfigEditor::install(text, path);
    EXPECT_TRUE(edit.has_value());
    return edit ? *edit : HookEdit{};
}

TEST(CodexConfigEditor, NotifyLineAndQuoting) {
    EXPECT_EQ(CodexConfigEditor::notifyLine(kCodexHookPath).toUtf8(), kLine);
    EXPECT_EQ(CodexConfigEditor::quoted(QStringLiteral("a\"b\\c\td\ne\rf\x01g\x7Fh/é😀")),
              QStringLiteral("\"a\\\"b\\\\c\\td\\ne\\u000Df\\u0001g\\u007Fh/é😀\""));
    EXPECT_EQ(CodexConfigEditor::quoted(QStringLiteral("\x1F")), QStringLiteral("\"\\u001F\""));
}

TEST(CodexConfigEditor, NotifyLines) {
    // A notify line has the bare key first, after optional blanks, and then an equals sign, again
    // after optional blanks. The value is not judged: "= x" is not TOML and still counts.
    EXPECT_TRUE(CodexConfigEditor::isNotifyLine("notify = []"));
    EXPECT_TRUE(CodexConfigEditor::isNotifyLine("notify=[]"));
    EXPECT_TRUE(CodexConfigEditor::isNotifyLine(" \tnotify \t= x"));
    EXPECT_FALSE(CodexConfigEditor::isNotifyLine("notifyx = []"));
    EXPECT_FALSE(CodexConfigEditor::isNotifyLine("# notify = []"));
    EXPECT_FALSE(CodexConfigEditor::isNotifyLine("tui.notify = true"));
    EXPECT_FALSE(CodexConfigEditor::isNotifyLine("notify"));
    // For TOML this is the same key, but the check knows only the bare spelling. Install has to
    // refuse the quoted form instead, as EditsOnlyWhatItReadsRight shows.
    EXPECT_FALSE(CodexConfigEditor::isNotifyLine("\"notify\" = []"));

    // A table header ends the top level even when indented, so the notify below [tui] is left out.
    // Text is split at each LF: without a header, the LF at the end leaves one empty last line, as
    // the next check shows.
    EXPECT_EQ(CodexConfigEditor::topLevelLines("a = 1\nb = 2\n  [tui]\nnotify = x\n"),
              (QByteArrayList{"a = 1", "b = 2"}));
    EXPECT_EQ(CodexConfigEditor::topLevelLines("a = 1\n"), (QByteArrayList{"a = 1", ""}));
}

TEST(CodexConfigEditor, NoFileIsCreatedAndDeletedAgain) {
    const HookEdit edit = codexInstalled(std::nullopt);
    EXPECT_EQ(*edit.newText, kLine + "\n");
    // The parts are createdFile, createdHooksKey and createdEvents, in this order; a new Codex
    // file sets just the first.
    EXPECT_EQ(edit.record, (HookInstallRecord{true, false, {}}));
    EXPECT_EQ(CodexConfigEditor::status(edit.newText, kCodexHookPath), CodexStatus::installed);
    // Nothing is left once the app's line is gone, and createdFile is true, so newText becomes
    // nullopt: no file, as opposed to an empty one.
    EXPECT_EQ(CodexConfigEditor::uninstall(*edit.newText, true), (HookEdit{std::nullopt, {}}));
    // Without the record the emptied file stays.
    EXPECT_EQ(CodexConfigEditor::uninstall(*edit.newText, false)->newText, QByteArray(""));
}

TEST(CodexConfigEditor, EmptyFileStays) {
    const HookEdit edit = codexInstalled(QByteArray(""));
    EXPECT_EQ(*edit.newText, kLine + "\n");
    // The installed text is the same as for a missing file, so uninstall cannot tell the two cases
    // apart by the text. This flag is the only difference.
    EXPECT_FALSE(edit.record.createdFile);
    EXPECT_EQ(CodexConfigEditor::uninstall(*edit.newText, false)->newText, QByteArray(""));
}

TEST(CodexConfigEditor, InstallRoundTrips) {
    // The samples must have no top-level notify, neither the app's nor another program's, or the
    // first two checks fail.
    for (const testing::SettingsSample& sample : testing::codexCorpus()) {
        const QByteArray& text = sample.text;
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(CodexConfigEditor::status(text, kCodexHookPath), CodexStatus::notInstalled);
        EXPECT_FALSE(CodexConfigEditor::hasForeignNotify(text));
        const HookEdit edit = codexInstalled(text);
        // The line goes above everything else, since below a table header it would become a key of
        // that table.
        EXPECT_EQ(*edit.newText, kLine + "\n" + text);
        EXPECT_EQ(CodexConfigEditor::status(edit.newText, kCodexHookPath), CodexStatus::installed);
        // A second install must give the same bytes, not a second notify line, which TOML forbids
        // as a duplicate key.
        EXPECT_EQ(codexInstalled(*edit.newText).newText, edit.newText);
        EXPECT_EQ(CodexConfigEditor::uninstall(*edit.newText, false)->newText, text);
        // Even with createdFile true, the file stays as long as it holds other text. An empty
        // sample would fail here, as its uninstall gives nullopt.
        EXPECT_EQ(CodexConfigEditor::uninstall(*edit.newText, true)->newText, text);
    }
}

TEST(CodexConfigEditor, OwnLinesAreReplacedAtTheTop) {
    struct Case {
        const char* name;
        QByteArray text;
        CodexStatus status;
        QByteArray rest;  // what follows the app's line after an install
    };
    // In each case the lines name orbly-hook and count as the app's own, whatever their folder,
    // arguments, spacing or comment. For the status installed, one line must match notifyLine byte
    // for byte; a carriage return before the LF is enough to make it outdated.
    const Case cases[] = {
        {"older path", "notify = [\"/old/orbly-hook\", \"codex\"]  # Added by Orbly\nmodel = \"o3\"\n",
         CodexStatus::outdated, "model = \"o3\"\n"},
        {"own line further down", "model = \"o3\"\nnotify = [\"/Applications/Orbly.app/Contents/Helpers/orbly-hook\", \"codex\"]  # Added by Orbly\n",
         CodexStatus::installed, "model = \"o3\"\n"},
        {"other spacing", "notify=[\"/Applications/Orbly.app/Contents/Helpers/orbly-hook\",\"codex\"]\n",
         CodexStatus::outdated, ""},
        {"without comment", "notify = [\"/Applications/Orbly.app/Contents/Helpers/orbly-hook\", \"codex\"]\n",
         CodexStatus::outdated, ""},
        {"carriage return", kLine + "\r\nmodel = \"o3\"\r\n", CodexStatus::outdated, "model = \"o3\"\r\n"},
        {"two own lines", kLine + "\n" + "notify = [\"/old/orbly-hook\"]\n", CodexStatus::installed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The status installed doesn't mean that install would leave the text alone: an exact line
        // further down is moved to the top, and a second own line is dropped.
        EXPECT_EQ(CodexConfigEditor::status(c.text, kCodexHookPath), c.status);
        EXPECT_FALSE(CodexConfigEditor::hasForeignNotify(c.text));
        const HookEdit edit = codexInstalled(c.text);
        // All own lines go and one new line is written, ending in a plain LF. In the carriage
        // return case the app's line thus loses its CR, while the model line keeps its own.
        EXPECT_EQ(*edit.newText, kLine + "\n" + c.rest);
        EXPECT_EQ(CodexConfigEditor::status(edit.newText, kCodexHookPath), CodexStatus::installed);
    }
}

TEST(CodexConfigEditor, ForeignNotifyIsRefused) {
    const QByteArray text = "model = \"o3\"\nnotify = [\"say\", \"done\"]\n";
    // The status is the same for no notify at all and for another program's; hasForeignNotify is
    // needed to tell them apart.
    EXPECT_EQ(CodexConfigEditor::status(text, kCodexHookPath), CodexStatus::notInstalled);
    EXPECT_TRUE(CodexConfigEditor::hasForeignNotify(text));
    auto edit = CodexConfigEditor::install(text, kCodexHookPath);
    ASSERT_FALSE(edit.has_value());
    EXPECT_EQ(edit.error(), AgentHookEditError::codexNotifyInUse());
    EXPECT_EQ(edit.error().description(), "Codex already runs another notify program. Orbly won't replace it.");
    // Uninstall leaves a foreign line alone.
    EXPECT_EQ(CodexConfigEditor::uninstall(text, true)->newText, text);
    // A missing file has no foreign notify, so nothing stands in the way of an install.
    EXPECT_FALSE(CodexConfigEditor::hasForeignNotify(std::nullopt));
}

TEST(CodexConfigEditor, NotifyInsideATableIsNotTheSetting) {
    // The table holds a foreign line and one that names orbly-hook. Neither may count: the first
    // would block the install, the second would make the status outdated and be removed by
    // uninstall.
    const QByteArray text = "model = \"o3\"\n\n[profiles.work]\nnotify = [\"say\", \"done\"]\n"
                            "notify = [\"/x/orbly-hook\", \"codex\"]\n";
    EXPECT_FALSE(CodexConfigEditor::hasForeignNotify(text));
    EXPECT_EQ(CodexConfigEditor::status(text, kCodexHookPath), CodexStatus::notInstalled);
    const HookEdit edit = codexInstalled(text);
    EXPECT_EQ(*edit.newText, kLine + "\n" + text);
    EXPECT_EQ(CodexConfigEditor::uninstall(*edit.newText, false)->newText, text);
}

TEST(CodexConfigEditor, TomlReadersSeeThePath) {
    ORBLY_REQUIRE_PYTHON();
    TempDir folder;
    // Between them the paths hold quotes, backslashes, an apostrophe, blanks, a tab, two control
    // characters and non-ASCII letters. After quoting and parsing, the reader must get back the
    // very same path.
    const QString paths[] = {
        kCodexHookPath,
        QStringLiteral("/opt/Or\"bly\\ it's/orbly-hook"),
        QStringLiteral("/tmp/tab\there/ctl\x01\x7F/é 😀/\\\\\"\"/orbly-hook"),
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray existing = "# settings\r\nmodel = \"o3\"\r\n\r\n[profiles.work]\r\nnotify = [\"say\"]\r\n";
        const HookEdit edit = codexInstalled(existing, path);
        const auto file = folder / "config.toml";
        orbly::testing::writeBytes(file, edit.newText->toStdString());
        // The path reaches Python as an argument and isn't pasted into the script, so it needs no
        // second escaping and is compared raw. The file is opened in binary mode, which
        // tomllib.load requires.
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

// Files whose lines the editor can read right are edited, and tomllib loads the result
// with the app's notify and every other value as before; any other form is refused
// before a byte changes, since a second top-level notify (or a broken string) would make
// the file unreadable for Codex too.
TEST(CodexConfigEditor, EditsOnlyWhatItReadsRight) {
    ORBLY_REQUIRE_PYTHON();
    using Kind = AgentHookEditError::Kind;
    struct Case {
        const char* what;
        QByteArray text;
        std::optional<Kind> refusal;  // of install; nothing: it installs
        qsizetype line = 0;           // the line named by codexUnreadableLine
    };
    // An example of what must be followed: in the case with escaped quotes, \""" does not close
    // the string, because its first quote is escaped and only two remain. So [b] and [c] are text,
    // and of the five quotes below them two are text and three close the string.
    const Case cases[] = {
        // Read right: multi-line strings and arrays are followed.
        {"a header inside a multi-line string, then a foreign notify",
         "model = \"o3\"\ninstructions = \"\"\"\n[not a table]\nnotify = \"no\"\n\"\"\"\nnotify = [\"say\", \"done\"]\n",
         Kind::codexNotifyInUse, 0},
        {"a header inside a multi-line string",
         "instructions = \"\"\"\n[not a table]\n\"\"\"\nmodel = \"o3\"\n\n[tui]\nnotifications = true\n", std::nullopt, 0},
        {"a notify line inside a literal multi-line string",
         "doc = '''\nnotify = [\"/x/orbly-hook\", \"codex\"]\n[x]\n'''\nmodel = \"o3\"\n", std::nullopt, 0},
        {"escaped quotes in a multi-line string", "s = \"\"\"a \\\"\"\" [b]\n[c]\n\"\"\"\"\"\nmodel = \"o3\"\n", std::nullopt, 0},
        {"an array of arrays over several lines, then a foreign notify",
         "matrix = [\n  [1, 2], # [3\n  [3, 4],\n]\nnotify = [\"say\"]\n", Kind::codexNotifyInUse, 0},
        {"an array of arrays over several lines", "matrix = [\n  [1, 2],\n  [\"]\", 4],\n]\nmodel = \"o3\"\n", std::nullopt, 0},
        {"strings and comments with brackets", "a = \"[x\" # ]]\nb = 'c]' \n[t]\nd = [\"}\"]\n", std::nullopt, 0},
        {"quoted keys that are not notify", "\"model\" = \"o3\"\n'site name' = \"x\"\nprofiles.work = {model = \"a\"}\n", std::nullopt, 0},
        {"the app's line below other keys, with carriage returns", "model = \"o3\"\r\n" + kLine + "\r\n[tui]\r\nx = 1\r\n", std::nullopt, 0},
        {"notify keys in tables", "[profiles.work]\nnotify = [\"say\"]\n[tui]\n\"notify\" = true\n", std::nullopt, 0},
        // Not read right: refused, file untouched.
        {"notify written quoted", "model = \"o3\"\n\"notify\" = [\"say\",\"done\"]\n", Kind::codexUnreadableLine, 2},
        {"notify written as a literal key", "'notify' = [\"say\"]\n", Kind::codexUnreadableLine, 1},
        {"notify as a dotted key", "notify.program = \"say\"\n", Kind::codexUnreadableLine, 1},
        {"a table named notify", "model = \"o3\"\n[notify]\nprogram = \"say\"\n", Kind::codexUnreadableLine, 2},
        {"an array of tables named notify", "[[notify.hooks]]\nx = 1\n", Kind::codexUnreadableLine, 1},
        {"the app's notify over two lines", "notify = [\"/x/orbly-hook\",\n  \"codex\"]\nmodel = \"o3\"\n",
         Kind::codexUnreadableLine, 1},
        {"a quoted key with escapes", "\"noti\\u0066y\" = [\"say\"]\n", Kind::codexUnreadableLine, 1},
        {"a string that never ends", "model = \"o3\n", Kind::codexUnreadableLine, 1},
        {"an array that never ends", "a = 1\nb = [1,\n2\n", Kind::codexUnreadableLine, 2},
        {"a multi-line string that never ends", "a = '''\n[x]\n", Kind::codexUnreadableLine, 1},
        {"a byte-order mark", "\xEF\xBB\xBFmodel = \"o3\"\n", Kind::codexUnreadableLine, 1},
    };

    // Collects the successful edits for a single Python run. Refused texts stay out, since some of
    // them, such as the unfinished strings, are not TOML at all.
    nlohmann::json judged = nlohmann::json::array();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto edit = CodexConfigEditor::install(c.text, kCodexHookPath);
        if (c.refusal) {
            ASSERT_FALSE(edit.has_value());
            EXPECT_EQ(edit.error().kind, *c.refusal);
            if (*c.refusal == Kind::codexUnreadableLine) {
                EXPECT_EQ(edit.error(), AgentHookEditError::codexUnreadableLine(c.line));
                // Uninstall must refuse an unreadable line with the same error as install. A
                // foreign notify is different: install refuses it, while uninstall returns the
                // text unchanged.
                EXPECT_EQ(CodexConfigEditor::uninstall(c.text, false).error(), edit.error());
                EXPECT_EQ(edit.error().description(),
                          QStringLiteral("Line %1 of Codex's config.toml is written in a form Orbly can't edit "
                                         "safely. Orbly won't change the file; set notify by hand.")
                              .arg(c.line));
            }
            continue;
        }
        ASSERT_TRUE(edit.has_value()) << edit.error().description().toStdString();
        EXPECT_EQ(CodexConfigEditor::status(edit->newText, kCodexHookPath), CodexStatus::installed);
        const auto removed = CodexConfigEditor::uninstall(*edit->newText, false);
        ASSERT_TRUE(removed.has_value());
        // One case already has the app's line before the install. That's why the script also drops
        // notify from "before", and why "removed" must equal it without that key.
        judged.push_back({{"what", c.what},
                          {"before", c.text.toStdString()},
                          {"after", edit->newText->toStdString()},
                          {"removed", removed->newText->toStdString()}});
    }

    // For every edit: the file before loads, the file after loads with notify being the
    // app's and nothing else changed, and the uninstalled file loads as the file before.
    const auto result = orbly::testing::runProcess(orbly::testing::systemPython(),
                                                   {QStringLiteral("-c"), QStringLiteral(R"(
import json, sys, tomllib
cases, path = json.load(sys.stdin), sys.argv[1]
for case in cases:
    try:
        before = tomllib.loads(case["before"])
        after = tomllib.loads(case["after"])
        removed = tomllib.loads(case["removed"])
        assert after.pop("notify") == [path, "codex"], "notify"
        before.pop("notify", None)
        assert after == before, "the other values changed"
        assert removed == before, "uninstall changed the other values"
        print("ok")
    except Exception as error:
        print(case["what"], "->", repr(error))
)"),
                                                    kCodexHookPath},
                                                   QByteArray::fromStdString(judged.dump()));
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    // The script catches a failing case and prints its name, so the exit code stays 0. Only this
    // comparison, with one "ok" per case, notices the failure.
    EXPECT_EQ(result.output, QByteArray("ok\n").repeated(static_cast<qsizetype>(judged.size())))
        << result.output.toStdString();
}

}  // namespace
}  // namespace orbly
