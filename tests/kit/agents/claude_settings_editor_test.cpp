/*
 * Checks the editor that adds the app's hooks to a settings.json text and takes them out again.
 * install() returns new text plus a record of what it had to create, and uninstall() uses that
 * record to restore the earlier text byte for byte. status() compares the hooks found in a text
 * with the command for the current helper path. The tests chain these calls, so a record must go
 * with the text it was returned with. The results are also read by Python and run through a real
 * shell.
 */
#include "kit/agents/claude_settings_editor.h"

#include "kit/foundation/json.h"
#include "tests/kit/agents/agents_test_support.h"
#include "tests/kit/agents/settings_corpus.h"

#include <QDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace orbly {
namespace {

using Status = ClaudeSettingsEditor::Status;
using orbly::testing::TempDir;

// The helper path has to match the one inside kFreshInstall, which spells it out in each of its
// commands.
const QString kHookPath = QStringLiteral("/Applications/Orbly.app/Contents/Helpers/orbly-hook");
const QString kCommand = QStringLiteral("'/Applications/Orbly.app/Contents/Helpers/orbly-hook' claude");

// The whole text an install writes when there is no file.
const QByteArray kFreshInstall = R"({
  "hooks": {
    "UserPromptSubmit": [
      {
        "hooks": [
          {
            "type": "command",
            "command": "'/Applications/Orbly.app/Contents/Helpers/orbly-hook' claude",
            "timeout": 5
          }
        ]
      }
    ],
    "PermissionRequest": [
      {
        "matcher": "*",
        "hooks": [
          {
            "type": "command",
            "command": "'/Applications/Orbly.app/Contents/Helpers/orbly-hook' claude",
            "timeout": 130
          }
        ]
      }
    ],
    "PostToolUse": [
      {
        "matcher": "*",
        "hooks": [
          {
            "type": "command",
            "command": "'/Applications/Orbly.app/Contents/Helpers/orbly-hook' claude",
            "timeout": 5
          }
        ]
      }
    ],
    "Notification": [
      {
        "hooks": [
          {
            "type": "command",
            "command": "'/Applications/Orbly.app/Contents/Helpers/orbly-hook' claude",
            "timeout": 5
          }
        ]
      }
    ],
    "Stop": [
      {
        "hooks": [
          {
            "type": "command",
            "command": "'/Applications/Orbly.app/Contents/Helpers/orbly-hook' claude",
            "timeout": 5
          }
        ]
      }
    ],
    "SessionEnd": [
      {
        "hooks": [
          {
            "type": "command",
            "command": "'/Applications/Orbly.app/Contents/Helpers/orbly-hook' claude",
            "timeout": 5
          }
        ]
      }
    ]
  }
}
)";

// Installs and expects success with a text. It uses EXPECT and a fallback value because gtest's
// ASSERT macros work only in functions that return void.
HookEdit installed(const std::optional<QByteArray>& text, const std::optional<HookInstallRecord>& previous = {},
                   const QString& path = kHookPath) {
    auto edit = ClaudeSettingsEditor::install(text, path, previous);
    EXPECT_TRUE(edit.has_value()) << (text ? text->toStdString() : "<no file>");
    if (!edit) {
        return {};
    }
    EXPECT_TRUE(edit->newText.has_value());
    return *edit;
}

// Unlike installed(), this does not require a text, because a missing newText is a valid result
// here: nothing of the file is to remain.
HookEdit uninstalled(const QByteArray& text, const std::optional<HookInstallRecord>& previous) {
    auto edit = ClaudeSettingsEditor::uninstall(text, previous);
    EXPECT_TRUE(edit.has_value()) << text.toStdString();
    return edit ? *edit : HookEdit{};
}

using testing::corpus;
using testing::kUserHookSameEvent;
using testing::SettingsSample;

TEST(ClaudeSettingsEditor, CommandQuotesThePathForTheShell) {
    EXPECT_EQ(ClaudeSettingsEditor::command(kHookPath), kCommand);
    // A single-quoted shell string cannot hold an apostrophe, so the quote is closed, an escaped
    // apostrophe added and the quote opened again: It's becomes 'It'\''s'.
    EXPECT_EQ(ClaudeSettingsEditor::command("/opt/It's here/orbly-hook"), "'/opt/It'\\''s here/orbly-hook' claude");
    ASSERT_EQ(ClaudeSettingsEditor::hookSpecs().size(), 6u);
    // Index 1 is PermissionRequest, the one event with the long timeout of 130, and it carries a
    // matcher. Here it is rendered on a single line.
    EXPECT_EQ(ClaudeSettingsEditor::hookSpecJSON(ClaudeSettingsEditor::hookSpecs()[1], "/x/orbly-hook")
                  .render(0, {false, ""}),
              R"({ "matcher": "*", "hooks": [ { "type": "command", "command": "'/x/orbly-hook' claude", "timeout": 130 } ] })");
}

TEST(ClaudeSettingsEditor, InstallWithoutFileWritesTheWholeDocument) {
    const HookEdit edit = installed(std::nullopt);
    EXPECT_EQ(*edit.newText, kFreshInstall);
    // The record says that both the file and the "hooks" key were created. The event list stays
    // empty, since the events disappear along with the key.
    EXPECT_EQ(edit.record, (HookInstallRecord{true, true, {}}));
    EXPECT_EQ(ClaudeSettingsEditor::status(edit.newText, kHookPath), Status::installed);

    const HookEdit removed = uninstalled(*edit.newText, edit.record);
    // No text, as opposed to an empty object, because the record says the file did not exist
    // before.
    EXPECT_EQ(removed.newText, std::nullopt);
    EXPECT_EQ(removed.record, HookInstallRecord{});
}

TEST(ClaudeSettingsEditor, BlankFileIsTreatedAsEmptyButKept) {
    // Blank covers more than ASCII spaces: the list includes a UTF-8 line separator, a no-break
    // space and a byte order mark.
    for (const QByteArray& blank : {QByteArray(), QByteArray(" \n\t\r\n"), QByteArray("\xE2\x80\xA8\xC2\xA0"),
                                    QByteArray("\xEF\xBB\xBF\n")}) {
        const HookEdit edit = installed(blank);
        EXPECT_EQ(*edit.newText, kFreshInstall);
        // The file was already there, so createdFile is false although the text written is the
        // same as for a missing file.
        EXPECT_EQ(edit.record, (HookInstallRecord{false, true, {}}));
        // Uninstalling leaves an empty object and does not bring the blank text back.
        EXPECT_EQ(uninstalled(*edit.newText, edit.record).newText, QByteArray("{}\n"));
    }
    // A previous record that created the file keeps saying so.
    const HookEdit again = installed(QByteArray("\n"), HookInstallRecord{true, true, {}});
    // The earlier record outweighs the fact that a text was passed in, so the uninstall below ends
    // without a file.
    EXPECT_TRUE(again.record.createdFile);
    EXPECT_EQ(uninstalled(*again.newText, again.record).newText, std::nullopt);

    // Uninstall is stricter than install: blank text is not JSON, so there is nothing it could
    // remove from.
    auto blankUninstall = ClaudeSettingsEditor::uninstall("  \n", std::nullopt);
    ASSERT_FALSE(blankUninstall.has_value());
    EXPECT_EQ(blankUninstall.error(), AgentHookEditError::invalidJSON());
}

TEST(ClaudeSettingsEditor, CompactFileGetsCompactEntries) {
    const QByteArray text = R"({"model":"x"})";
    // A text without line breaks must stay on one line, so the entries are written with spaces
    // between their parts instead of line feeds.
    const HookEdit edit = installed(text);
    const QByteArray entry = R"([ { "hooks": [ { "type": "command", "command": "'/Applications/Orbly.app/Contents/Helpers/orbly-hook' claude", "timeout": 5 } ] } ])";
    // The start still holds the user's bytes, including `"model":"x"` without a space after the
    // colon. Only the addition uses the editor's own spacing.
    ASSERT_TRUE(edit.newText->startsWith(R"({"model":"x", "hooks": { "UserPromptSubmit": )" + entry + ", "));
    // The first brace closes the new "hooks" object; the second is the one the text already had.
    EXPECT_TRUE(edit.newText->endsWith(R"("SessionEnd": )" + entry + " }}"));
    EXPECT_FALSE(edit.newText->contains('\n'));
    EXPECT_EQ(edit.record, (HookInstallRecord{false, true, {}}));
    EXPECT_EQ(*uninstalled(*edit.newText, edit.record).newText, text);
}

TEST(ClaudeSettingsEditor, UserStopHookStaysAndCreatedEventsGo) {
    const QByteArray text = R"({"hooks": {"Stop": [{"hooks": [{"type":"command","command":"say done"}]}]}})";
    const HookEdit edit = installed(text);
    // The "hooks" key and "Stop" were already there, so neither is recorded. The other five events
    // are, and these are what uninstall may delete once they are empty.
    EXPECT_EQ(edit.record, (HookInstallRecord{false, false,
                                              {"UserPromptSubmit", "PermissionRequest", "PostToolUse",
                                               "Notification", "SessionEnd"}}));
    // The app's Stop entry comes after the user's.
    const QByteArray stop = R"("Stop": [{"hooks": [{"type":"command","command":"say done"}]}, { "hooks": [ )";
    EXPECT_TRUE(edit.newText->contains(stop)) << edit.newText->toStdString();
    // A user's hook under the same event does not stop the install from counting as complete.
    EXPECT_EQ(ClaudeSettingsEditor::status(edit.newText, kHookPath), Status::installed);
    EXPECT_EQ(*uninstalled(*edit.newText, edit.record).newText, text);

    // Without the record the known events emptied by the removal go as well; the user's stay.
    EXPECT_EQ(*uninstalled(*edit.newText, std::nullopt).newText, text);
}

TEST(ClaudeSettingsEditor, EmptyHooksObjectIsFilledAndEmptiedAgain) {
    const QByteArray text = "{\n  \"hooks\": {}\n}\n";
    const HookEdit edit = installed(text);
    // With the key present but empty, each of the six events is recorded while createdHooksKey
    // stays false. That is how uninstall knows to leave `"hooks": {}` behind.
    EXPECT_EQ(edit.record.createdEvents.size(), 6);
    EXPECT_FALSE(edit.record.createdHooksKey);
    EXPECT_EQ(*uninstalled(*edit.newText, edit.record).newText, text);
    // Without a record the emptied "hooks" key goes too.
    EXPECT_EQ(*uninstalled(*edit.newText, std::nullopt).newText, "{}\n");
}

TEST(ClaudeSettingsEditor, MixedEntryLosesOnlyTheOwnHook) {
    const QByteArray text = R"({
  "hooks": {
    "PostToolUse": [
      {
        "matcher": "Bash",
        "hooks": [
          {"type": "command", "command": "./audit.sh"},
          {"type": "command", "command": "'/old/place/orbly-hook' claude", "timeout": 5},
          {"type": "command", "command": "/usr/local/bin/orbly-hook claude"}
        ]
      }
    ]
  }
})";
    // Neither own command uses the current path, and one is not even quoted. Both are still
    // recognised by the helper's name, without a record.
    const HookEdit edit = uninstalled(text, std::nullopt);
    // The comma after the remaining hook has to go too, or the text would no longer be valid JSON.
    // The entry and its matcher stay because one hook is left in it.
    EXPECT_EQ(*edit.newText, R"({
  "hooks": {
    "PostToolUse": [
      {
        "matcher": "Bash",
        "hooks": [
          {"type": "command", "command": "./audit.sh"}
        ]
      }
    ]
  }
})");
    // The untouched text does hold hooks of the app, but none with the current command, which
    // makes it outdated and not uninstalled.
    EXPECT_EQ(ClaudeSettingsEditor::status(text, kHookPath), Status::outdated);
}

TEST(ClaudeSettingsEditor, CorpusRoundTripsByteForByte) {
    // Takes each sample through install, a repeated install and both kinds of uninstall. The trace
    // puts the sample's name into a failure message.
    for (const SettingsSample& sample : corpus()) {
        SCOPED_TRACE(sample.name);
        // The samples must start without the app's hooks, otherwise the round trip could not
        // return to the same text.
        EXPECT_EQ(ClaudeSettingsEditor::status(sample.text, kHookPath), Status::notInstalled);
        const HookEdit edit = installed(sample.text);
        ASSERT_TRUE(edit.newText);
        EXPECT_FALSE(edit.record.createdFile);
        EXPECT_EQ(ClaudeSettingsEditor::status(edit.newText, kHookPath), Status::installed);
        EXPECT_TRUE(JSONSpanValue::parse(*edit.newText).has_value());

        // Installing again gives the text of one install and keeps the record.
        const HookEdit again = installed(*edit.newText, edit.record);
        // Compares text and record together: a second install must neither add entries nor forget
        // what the first one created.
        EXPECT_EQ(again, edit);
        // Without the earlier record the text is still the same; only the text is compared here.
        EXPECT_EQ(installed(*edit.newText).newText, edit.newText);

        const HookEdit removed = uninstalled(*edit.newText, edit.record);
        // Compared with the original bytes, not with equivalent JSON, so spacing and key order
        // count as well.
        EXPECT_EQ(removed.newText, sample.text);
        EXPECT_EQ(removed.record, HookInstallRecord{});

        // Everything the file held is still there, unchanged, besides the app's entries.
        const QByteArray stripped = *uninstalled(*edit.newText, std::nullopt).newText;
        // Only the status is checked, because an uninstall without a record may also drop a
        // "hooks" key that it leaves empty, even if the sample had one.
        EXPECT_EQ(ClaudeSettingsEditor::status(stripped, kHookPath), Status::notInstalled);
    }
}

TEST(ClaudeSettingsEditor, CorpusResultsReadAsJsonInPython) {
    // Has to stand in the test body itself, because the skip works by returning from the enclosing
    // function.
    ORBLY_REQUIRE_PYTHON();
    TempDir folder;
    // A second JSON reader checks the results independently of the app's own parser. The script
    // takes the expected command as its first argument and the files after it, and each event must
    // hold that command exactly once. Like the editor, Python uses the last of two equal keys.
    QStringList arguments{QStringLiteral("-c"), QStringLiteral(R"(
import json, sys
expected = sys.argv[1]
events = ["UserPromptSubmit", "PermissionRequest", "PostToolUse", "Notification", "Stop", "SessionEnd"]
for name in sys.argv[2:]:
    with open(name, "rb") as f:
        data = json.loads(f.read())
    for event in events:
        commands = [h["command"] for entry in data["hooks"][event] for h in entry["hooks"]]
        if commands.count(expected) != 1:
            sys.exit("%s: %s has %r" % (name, event, commands))
print("ok")
)"),
                          kCommand};
    int index = 0;
    for (const SettingsSample& sample : corpus()) {
        const HookEdit edit = installed(sample.text);
        // The running number gives each sample its own file, and one Python process then reads
        // them together.
        const auto path = folder / ("settings-" + std::to_string(index++) + ".json");
        orbly::testing::writeBytes(path, edit.newText->toStdString());
        arguments.append(QString::fromStdString(path.string()));
    }
    const auto result = orbly::testing::runProcess(orbly::testing::systemPython(), arguments);
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    // The output includes stderr, so even a warning from Python would fail this comparison.
    EXPECT_EQ(result.output, "ok\n");
}

TEST(ClaudeSettingsEditor, InstalledCommandRunsTheHelperThroughTheShell) {
    TempDir folder;
    // A stand-in for orbly-hook that records its arguments and its input beside itself.
    const std::filesystem::path helpers = folder / "Orbly's Apps \"beta\" $HOME `id`";
    // The folder name holds an apostrophe, spaces, double quotes, a variable and backticks. The
    // shell would split or expand these if the quoting let any of them through.
    std::filesystem::create_directories(helpers);
    const std::filesystem::path helper = helpers / "orbly-hook";
    // Writes the argument count, then one argument per line, then a copy of standard input. It
    // finds its own folder through $0, which works because the command names the full path.
    orbly::testing::writeBytes(helper, "#!/bin/sh\n"
                                       "here=$(dirname \"$0\")\n"
                                       "printf '%s\\n' \"$#\" \"$@\" > \"$here/arguments\"\n"
                                       "cat > \"$here/input\"\n");
    ::chmod(helper.c_str(), 0755);
    const QString helperPath = QString::fromStdString(helper.string());

    const HookEdit edit = installed(QByteArray(R"({"model":"x"})"), std::nullopt, helperPath);
    // The command is read back from the written text instead of being taken from command(). That
    // way the JSON escaping of the path is tested along with its shell quoting.
    auto json = parseJson(edit.newText->toStdString());
    ASSERT_TRUE(json.has_value());
    const std::string command = (*json)["hooks"]["PermissionRequest"][0]["hooks"][0]["command"].get<std::string>();
    EXPECT_EQ(ClaudeSettingsEditor::status(edit.newText, helperPath), Status::installed);

    // Runs the command string through `sh -c`, with the event on standard input.
    const auto result = orbly::testing::runProcess(QStringLiteral("/bin/sh"),
                                                   {QStringLiteral("-c"), QString::fromStdString(command)},
                                                   "{\"hook_event_name\":\"Stop\"}");
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    // A count of 1 shows that the spaces in the path did not split it into further arguments.
    EXPECT_EQ(orbly::testing::readBytes(helpers / "arguments"), "1\nclaude\n");
    EXPECT_EQ(orbly::testing::readBytes(helpers / "input"), "{\"hook_event_name\":\"Stop\"}");
}

TEST(ClaudeSettingsEditor, Status) {
    const QByteArray current = kFreshInstall;
    // The variants are edited copies of a complete install. QByteArray detaches on write, so
    // `current` itself stays unchanged.
    QByteArray moved = current;
    moved.replace("/Applications/Orbly.app", "/Applications/Old Orbly.app");
    QByteArray doubleQuoted = current;
    // The shell would read this quoting as the same path, but the status compares the command's
    // text, so it is outdated.
    doubleQuoted.replace("\"'/Applications/Orbly.app/Contents/Helpers/orbly-hook' claude\"",
                         "\"\\\"/Applications/Orbly.app/Contents/Helpers/orbly-hook\\\" claude\"");
    QByteArray spaced = current;
    // Two spaces before "claude" are enough to differ from the expected command.
    spaced.replace("orbly-hook' claude", "orbly-hook'  claude");
    QByteArray userEdits = current;
    // replace() changes each occurrence, so both matchers are edited along with the single timeout
    // of 130. These belong to the user to tune and must not make an install look outdated.
    userEdits.replace("\"timeout\": 130", "\"timeout\": 600").replace("\"matcher\": \"*\"", "\"matcher\": \"Bash\"");
    // Holds none of the app's hooks at all, not just one event fewer; its row in the table is
    // "everything removed".
    const QByteArray missingEvent = *ClaudeSettingsEditor::uninstall(current, std::nullopt)->newText;
    QByteArray oneMissing = current;
    // Renaming the key moves the entry to an event the app does not install. The six commands are
    // still in the text, but SessionEnd now has none.
    oneMissing.replace("\"SessionEnd\"", "\"SessionStart\"");

    struct Case {
        const char* name;
        std::optional<QByteArray> text;
        Status status;
    };
    // Text that is not JSON, or whose "hooks" is not an object, counts as not installed instead of
    // raising an error. The helper's name matters only inside the hooks.
    const Case cases[] = {
        {"no file", std::nullopt, Status::notInstalled},
        {"empty", QByteArray(), Status::notInstalled},
        {"foreign hooks only", kUserHookSameEvent, Status::notInstalled},
        {"helper named outside hooks", R"({"note": "orbly-hook"})", Status::notInstalled},
        {"not JSON", "{\"hooks\": {} // orbly-hook", Status::notInstalled},
        {"hooks is a list", R"({"hooks": [{"command": "orbly-hook"}]})", Status::notInstalled},
        {"installed", current, Status::installed},
        {"timeout and matcher edited", userEdits, Status::installed},
        {"helper moved", moved, Status::outdated},
        {"quoting differs", doubleQuoted, Status::outdated},
        {"spacing differs", spaced, Status::outdated},
        {"everything removed", missingEvent, Status::notInstalled},
        {"an event missing", oneMissing, Status::outdated},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClaudeSettingsEditor::status(c.text, kHookPath), c.status) << c.name;
    }
}

TEST(ClaudeSettingsEditor, ReinstallReplacesAnOldPath) {
    // Builds the old state with a real install under another path, next to a user's hook for the
    // same event.
    QByteArray old = installed(kUserHookSameEvent, std::nullopt, "/old/orbly-hook").newText.value();
    EXPECT_EQ(ClaudeSettingsEditor::status(old, kHookPath), Status::outdated);
    const HookEdit edit = installed(old);
    // The old entries are replaced, not joined by new ones, so the result equals a first install
    // on the user's text.
    EXPECT_EQ(*edit.newText, *installed(kUserHookSameEvent).newText);
    EXPECT_FALSE(edit.newText->contains("/old/orbly-hook"));
}

TEST(ClaudeSettingsEditor, Errors) {
    struct Case {
        const char* name;
        QByteArray text;
        std::optional<AgentHookEditError> install;
        std::optional<AgentHookEditError> uninstall;  // nothing: uninstall succeeds unchanged
    };
    const auto shape = AgentHookEditError::unexpectedShape;
    // A wrong shape at or below "hooks" stops install and is reported with the name of the key.
    // Uninstall finds nothing of its own there and succeeds. A wrong root or invalid JSON, which
    // includes comments and trailing commas, stops both.
    const Case cases[] = {
        {"hooks is a list", R"({"hooks": [], "model": "x"})", shape("hooks"), std::nullopt},
        {"hooks is a string", R"({"hooks": "orbly-hook"})", shape("hooks"), std::nullopt},
        {"event is an object", R"({"hooks": {"Notification": {"hooks": []}}})", shape("Notification"), std::nullopt},
        {"root is an array", R"([{"hooks": {}}])", shape("root"), shape("root")},
        {"root is a string", R"("orbly-hook")", shape("root"), shape("root")},
        {"comment", "// settings\n{\"model\": \"x\"}", AgentHookEditError::invalidJSON(), AgentHookEditError::invalidJSON()},
        {"trailing comma", "{\"model\": \"x\",}", AgentHookEditError::invalidJSON(), AgentHookEditError::invalidJSON()},
        {"trailing comma in hooks", "{\"hooks\": {\"Stop\": [],}}", AgentHookEditError::invalidJSON(), AgentHookEditError::invalidJSON()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto install = ClaudeSettingsEditor::install(c.text, kHookPath, std::nullopt);
        ASSERT_FALSE(install.has_value());
        // Each row sets an install error, so the dereference is valid.
        EXPECT_EQ(install.error(), *c.install);
        // The record claims that the app created the file and the key, yet a text with nothing to
        // remove must come back as it was and not turn into a deleted file.
        auto uninstall = ClaudeSettingsEditor::uninstall(c.text, HookInstallRecord{true, true, {}});
        if (c.uninstall) {
            ASSERT_FALSE(uninstall.has_value());
            EXPECT_EQ(uninstall.error(), *c.uninstall);
        } else {
            ASSERT_TRUE(uninstall.has_value());
            EXPECT_EQ(uninstall->newText, c.text);
        }
    }
    // The key passed to unexpectedShape does not appear in the message.
    EXPECT_EQ(AgentHookEditError::unexpectedShape("hooks").description(),
              "settings.json has an unexpected layout. Orbly won't rewrite it.");
    EXPECT_EQ(AgentHookEditError::invalidJSON().description(),
              "settings.json isn't valid JSON. Fix it first; Orbly won't rewrite it.");
}

TEST(ClaudeSettingsEditor, EscapedAndDuplicateHooksKeys) {
    const QByteArray text = R"({"\u0068ooks": {"Stop": []}, "hooks": {}})";
    const HookEdit edit = installed(text);
    // Everything goes into the last "hooks"; the first is left alone.
    EXPECT_TRUE(edit.newText->startsWith(R"({"\u0068ooks": {"Stop": []}, "hooks": { "UserPromptSubmit": )"));
    // Six, although the first object has a "Stop": only the last "hooks" is looked at, and that
    // one is empty.
    EXPECT_EQ(edit.record.createdEvents.size(), 6);
    EXPECT_EQ(*uninstalled(*edit.newText, edit.record).newText, text);

    // On its own, the escaped key is matched by its decoded name, and the hook inside counts as
    // the app's. Removing it empties the entry, then "Stop", then "hooks", which leaves `{}`
    // without a line end, as the text had none.
    const QByteArray escaped = R"({"\u0068ooks": {"Stop": [{"hooks": [{"command": "x orbly-hook"}]}]}})";
    EXPECT_EQ(ClaudeSettingsEditor::status(escaped, kHookPath), Status::outdated);
    EXPECT_EQ(*uninstalled(escaped, std::nullopt).newText, "{}");
}

TEST(ClaudeSettingsEditor, RecordIsCarriedOverOnReinstall) {
    const HookEdit first = installed(std::nullopt);
    // By now the text exists and already has its "hooks" key. Only the record passed in still says
    // that the app created both, and losing it would leave an empty file behind after the
    // uninstall.
    const HookEdit second = installed(*first.newText, first.record);
    EXPECT_EQ(second.record, first.record);
    EXPECT_EQ(uninstalled(*second.newText, second.record).newText, std::nullopt);
    // A record whose file existed keeps the file even when nothing is left.
    EXPECT_EQ(uninstalled(*second.newText, HookInstallRecord{false, true, {}}).newText, QByteArray("{}\n"));
}

}  // namespace
}  // namespace orbly
