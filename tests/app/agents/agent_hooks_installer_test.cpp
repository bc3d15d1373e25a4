/*
 * Exercises the hook installer for Claude and Codex against real files in a temporary home, and
 * checks that what a plan promises is what lands on disk. Most tests go through run(), which makes
 * a plan, replays its preview rows over the old text, compares the result with the planned new
 * text and then applies the plan. A plan is tied to the bytes it was made from, so planning has to
 * come after the last change to the settings file. The fixture's folder, its `now` value and its
 * settings store are shared by the steps of one test, and loops over cases delete folders to start
 * each case afresh.
 */
#include "app/agents/agent_hooks_installer.h"

#include "kit/agents/claude_settings_editor.h"
#include "kit/agents/codex_config_editor.h"
#include "tests/app/agents/agent_hooks_installer_fixture.h"
#include "tests/kit/agents/settings_corpus.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace orbly {
namespace {

namespace fs = std::filesystem;
using Status = AgentHooksInstaller::Status;
using Failure = AgentHooksInstaller::Failure;
using Plan = AgentHooksInstaller::Plan;
using testing::readBytes;
using testing::writeBytes;

// What a reader of the preview sees applied to the old text: unchanged and folded lines
// copied from it, removed lines dropped, added lines inserted. The result ends with a line
// feed when the old text did (no old text: when the last row adds a line), since the rows
// cannot show a final line feed.
QByteArray replay(const Plan& plan) {
    // `cursor` walks these lines, so the rows have to count lines the same way for the coverage
    // check at the end to hold. With old lines a, b and the rows same a, removed b, added c, the
    // cursor ends at 2 and `out` holds a, c.
    const QString oldText = AgentHooksInstaller::diffText(plan.oldText);
    const QStringList old = LineDiff::lines(oldText);
    QStringList out;
    qsizetype cursor = 0;
    bool lastAdded = false;
    for (const LineDiff::Row& row : plan.rows) {
        // A folded row carries a count and no text, so its lines must come from the old text.
        // value() gives an empty string past the end instead of asserting, so a count that is too
        // large shows up as a failed cursor check rather than a crash.
        if (const auto* folded = std::get_if<LineDiff::Folded>(&row.value)) {
            for (std::int64_t k = 0; k < folded->count; ++k) {
                out.append(old.value(cursor++));
            }
            lastAdded = false;
            continue;
        }
        const auto& line = std::get<LineDiff::Line>(row.value);
        // Remembered for the final line feed, which depends on the last row when there is no old
        // text to copy it from.
        lastAdded = line.kind == LineDiff::Kind::added;
        switch (line.kind) {
        case LineDiff::Kind::same:
            EXPECT_EQ(old.value(cursor), line.text);
            out.append(old.value(cursor++));
            break;
        // A removed line still moves the cursor; without that, every later row would be compared
        // with the wrong old line.
        case LineDiff::Kind::removed:
            EXPECT_EQ(old.value(cursor), line.text);
            ++cursor;
            break;
        case LineDiff::Kind::added:
            out.append(line.text);
            break;
        }
    }
    // No rows means no change. This has to return before the coverage check, which would fail on
    // any old text with lines because the cursor is still 0.
    if (plan.rows.empty()) {
        return plan.oldText.value_or(QByteArray());
    }
    EXPECT_EQ(cursor, old.size()) << "rows do not cover the old text";
    QString text = out.join(QLatin1Char('\n'));
    // An empty old file counts as no old text here. Asking it for endsWith('\n') would give false,
    // and added lines would lose the line feed that is written.
    const bool finalLineFeed = plan.oldText && !plan.oldText->isEmpty() ? plan.oldText->endsWith('\n') : lastAdded;
    if (finalLineFeed && !out.isEmpty()) {
        text += QLatin1Char('\n');
    }
    return text.toUtf8();
}

// Gives the permission bits without the file type, or -1 when stat fails, which matches no
// expected mode. stat follows links, so a linked settings file reports the mode of its target.
int modeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// A folder that does not exist gives an empty list. The entries are sorted because
// directory_iterator promises no order.
std::vector<fs::path> backupFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    if (fs::exists(folder)) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

class AgentHooksInstallerTest : public testing::AgentHooksFixture {
protected:
    // A refused plan is recorded as a failure without ending the test, and an empty Plan is
    // returned so that nothing reads a value out of a failed result.
    Plan plan(CodingAgent agent, bool uninstall) {
        auto planned = uninstall ? installer().planUninstall(agent) : installer().planInstall(agent);
        EXPECT_TRUE(planned.has_value()) << (planned ? "" : planned.error().description().toStdString());
        return planned ? *planned : Plan{};
    }
    // Plans and applies; the backup made.
    std::optional<fs::path> run(CodingAgent agent, bool uninstall) {
        // Every caller of run() also checks the preview this way, so tests that need to look at
        // the plan itself call plan() or the installer directly and replay the rows on their own.
        const Plan planned = plan(agent, uninstall);
        // A plan without new text means that the file should not exist; it is compared as empty
        // text, which is what replay() gives once every old line is removed.
        EXPECT_EQ(replay(planned), planned.newText.value_or(QByteArray())) << "the preview is not what is written";
        auto applied = installer().apply(planned);
        EXPECT_TRUE(applied.has_value()) << (applied ? "" : applied.error().description().toStdString());
        // std::nullopt stands both for a failed apply and for an apply that had nothing to back
        // up. The expectation above tells them apart in the test output.
        return applied ? *applied : std::nullopt;
    }
    QString helperPath() const { return QString::fromStdString(helper.string()); }
};

// Each row puts one text, or no file, where the agent's settings belong and reads the status back.
// The installed and outdated texts are made with the same editors for two helper paths, so the
// rows do not depend on the exact format those editors write.
TEST_F(AgentHooksInstallerTest, StatusFollowsTheFiles) {
    const QString other = QStringLiteral("/opt/Old Orbly/orbly-hook");
    const QByteArray claudeInstalled = *ClaudeSettingsEditor::install(std::nullopt, helperPath(), {})->newText;
    const QByteArray claudeOther = *ClaudeSettingsEditor::install(std::nullopt, other, {})->newText;
    // The line feed is added here so that joining this text with `foreign` gives two separate TOML
    // lines.
    const QByteArray codexLine = CodexConfigEditor::notifyLine(helperPath()).toUtf8() + "\n";
    const QByteArray codexOther = CodexConfigEditor::notifyLine(other).toUtf8() + "\n";
    const QByteArray foreign = "notify = [\"notify-send\", \"Codex\"]\n";
    struct Case {
        const char* name;
        CodingAgent agent;
        std::optional<QByteArray> text;
        Status status;
    };
    // The Codex rows fix an order of precedence: a line for this helper gives installed and a line
    // for another helper path gives outdated, even beside a foreign notify. Blocked is expected
    // when the foreign line stands alone.
    const Case cases[] = {
        {"no Claude file", CodingAgent::claude, std::nullopt, Status::notInstalled},
        {"white space only", CodingAgent::claude, QByteArray(" \n\t\r\n"), Status::notInstalled},
        {"a lone brace", CodingAgent::claude, QByteArray("{"), Status::unreadable},
        {"a JSON string", CodingAgent::claude, QByteArray("\"hooks\""), Status::unreadable},
        {"invalid UTF-8", CodingAgent::claude, QByteArray("{\"a\": \"\xFF\"}"), Status::unreadable},
        {"byte-order mark", CodingAgent::claude, QByteArray("\xEF\xBB\xBF{}\n"), Status::notInstalled},
        {"Claude installed", CodingAgent::claude, claudeInstalled, Status::installed},
        {"Claude, another helper path", CodingAgent::claude, claudeOther, Status::outdated},
        {"no Codex file", CodingAgent::codex, std::nullopt, Status::notInstalled},
        {"only a foreign notify", CodingAgent::codex, foreign, Status::blocked},
        {"the helper's line beside a foreign one", CodingAgent::codex, codexLine + foreign, Status::installed},
        {"another helper path beside a foreign one", CodingAgent::codex, codexOther + foreign, Status::outdated},
        {"Codex, another helper path", CodingAgent::codex, codexOther, Status::outdated},
        {"Codex, invalid UTF-8", CodingAgent::codex, QByteArray("model = \"\xC3\x28\"\n"), Status::unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed for the rows without text: writeConfig is skipped for them, so a file left by the
        // previous row would otherwise be read.
        fs::remove_all(config(c.agent).parent_path());
        if (c.text) {
            writeConfig(c.agent, *c.text);
        }
        EXPECT_EQ(installer().status(c.agent), c.status);
    }
    // A folder where the file should be cannot be read.
    fs::remove_all(config(CodingAgent::claude).parent_path());
    fs::create_directories(config(CodingAgent::claude));
    // The folder exists at the path, so this must not be mistaken for a missing file, which would
    // be notInstalled.
    EXPECT_EQ(installer().status(CodingAgent::claude), Status::unreadable);
    EXPECT_EQ(installer().planInstall(CodingAgent::claude).error().kind, Failure::Kind::io);
}

// Pins the exact wording shown to the user for each refusal, for installing and uninstalling
// separately.
TEST_F(AgentHooksInstallerTest, PlanningRefusesWithTheUsersTexts) {
    struct Case {
        const char* name;
        CodingAgent agent;
        QByteArray text;
        QString install;
        QString uninstall;
    };
    const QString notUtf8 = QStringLiteral("The file isn't UTF-8 text.");
    const QString invalid = QStringLiteral("settings.json isn't valid JSON. Fix it first; Orbly won't rewrite it.");
    const QString layout = QStringLiteral("settings.json has an unexpected layout. Orbly won't rewrite it.");
    // An empty last column means that planning the uninstall succeeds. A `hooks` value of the
    // wrong type and a foreign notify stop an install but leave uninstalling possible, while text
    // that cannot be parsed stops both.
    const Case cases[] = {
        {"invalid UTF-8", CodingAgent::claude, "{\"a\": \"\xFF\"}", notUtf8, notUtf8},
        {"a lone brace", CodingAgent::claude, "{", invalid, invalid},
        {"an array at the top", CodingAgent::claude, "[]", layout, layout},
        {"hooks is a list", CodingAgent::claude, "{\"hooks\": []}", layout, {}},
        {"a foreign notify", CodingAgent::codex, "notify = [\"say\"]\n",
         QStringLiteral("Codex already runs another notify program. Orbly won't replace it."), {}},
        {"Codex, invalid UTF-8", CodingAgent::codex, "a = \"\xFF\"", notUtf8, notUtf8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeConfig(c.agent, c.text);
        const auto install = installer().planInstall(c.agent);
        ASSERT_FALSE(install.has_value());
        EXPECT_EQ(install.error().description(), c.install);
        const auto uninstall = installer().planUninstall(c.agent);
        // Success is mapped to an empty string so that one comparison covers both outcomes; a null
        // QString compares equal to an empty one.
        EXPECT_EQ(uninstall.has_value() ? QString() : uninstall.error().description(), c.uninstall);
    }
}

// Every file of the corpus: install and uninstall through the real files leave it byte for
// byte as it was, each backup holds the bytes it saved, the mode stays, and the preview
// shows exactly what is written.
TEST_F(AgentHooksInstallerTest, CorpusRoundTripsThroughRealFiles) {
    const std::pair<CodingAgent, std::vector<testing::SettingsSample>> corpora[] = {
        {CodingAgent::claude, testing::corpus()},
        {CodingAgent::codex, testing::codexCorpus()},
    };
    for (const auto& [agent, samples] : corpora) {
        for (const testing::SettingsSample& sample : samples) {
            SCOPED_TRACE(sample.name);
            // Drops the manifest and the backups of the previous sample, so that the entry and the
            // paths checked below belong to this one.
            fs::remove_all(dir / "data");
            writeConfig(agent, sample.text, 0644);
            // A sample that already held the hooks would make the round trip meaningless, since
            // uninstalling would take out more than this install put in.
            ASSERT_EQ(installer().status(agent), Status::notInstalled);

            const auto firstBackup = run(agent, false);
            // Read before the uninstall rewrites the file; the second backup is compared with
            // these bytes further down.
            const QByteArray installedBytes = configBytes(agent);
            EXPECT_EQ(installer().status(agent), Status::installed);
            EXPECT_EQ(modeOf(config(agent)), 0644);
            ASSERT_TRUE(firstBackup.has_value());
            EXPECT_EQ(readBytes(*firstBackup), sample.text.toStdString());
            // The backup is private to the owner although the settings file it copies is 0644, so
            // the mode is not simply carried over.
            EXPECT_EQ(modeOf(*firstBackup), 0600);
            EXPECT_TRUE(hooksActive());
            const auto entry = manifest().entry(agent);
            ASSERT_TRUE(entry.has_value());
            EXPECT_EQ(entry->hookPath, helperPath());
            EXPECT_EQ(entry->backupPath, QString::fromStdString(firstBackup->string()));

            // Moves the clock on between the two applies, so this test does not lean on the
            // numbering of backups that share a time.
            now += 1;
            const auto secondBackup = run(agent, true);
            EXPECT_EQ(configBytes(agent), sample.text);
            EXPECT_EQ(modeOf(config(agent)), 0644);
            ASSERT_TRUE(secondBackup.has_value());
            // The uninstall backs up what it replaces, which is the text with the hooks in it and
            // not the user's first text.
            EXPECT_EQ(readBytes(*secondBackup), installedBytes.toStdString());
            EXPECT_EQ(manifest().entries.size(), 0u);
            // The active flag follows the manifest: with the last entry gone it goes back to
            // false.
            EXPECT_FALSE(hooksActive());
            EXPECT_EQ(modeOf(support()), 0700);
            EXPECT_EQ(modeOf(backups()), 0700);
        }
    }
}

// Covers settings files that are symbolic links into another folder, first with an existing target
// and then with one that is missing. In both cases the link must survive and the target must be
// written.
TEST_F(AgentHooksInstallerTest, LinkedSettingsFileIsRewrittenAtItsTarget) {
    const fs::path dotfiles = dir / "dotfiles";
    fs::create_directories(dotfiles);
    fs::create_directories(config(CodingAgent::claude).parent_path());
    writeBytes(dotfiles / "claude.json", testing::kTypical.toStdString());
    ::chmod((dotfiles / "claude.json").c_str(), 0644);
    // A relative target is resolved from the folder of the link, not from the working directory.
    // From the .claude folder in the home, two steps up lead to `dir` and then into dotfiles.
    fs::create_symlink("../../dotfiles/claude.json", config(CodingAgent::claude));

    const auto backup = run(CodingAgent::claude, false);
    // is_symlink looks at the link itself, so this fails if a new file was moved over the link
    // instead of over its target.
    EXPECT_TRUE(fs::is_symlink(config(CodingAgent::claude)));
    EXPECT_EQ(installer().status(CodingAgent::claude), Status::installed);
    EXPECT_EQ(modeOf(dotfiles / "claude.json"), 0644);
    ASSERT_TRUE(backup.has_value());
    EXPECT_EQ(readBytes(*backup), testing::kTypical.toStdString());
    // Nothing was left beside the target or the link.
    EXPECT_EQ(std::distance(fs::directory_iterator(dotfiles), fs::directory_iterator()), 1);

    run(CodingAgent::claude, true);
    EXPECT_TRUE(fs::is_symlink(config(CodingAgent::claude)));
    EXPECT_EQ(readBytes(dotfiles / "claude.json"), testing::kTypical.toStdString());

    // A link to a file not made yet: the install creates the target, the link stays.
    fs::create_directories(config(CodingAgent::codex).parent_path());
    // This link dangles for now. The status treats it as no file, and the install has to create
    // the target through it.
    fs::create_symlink(dotfiles / "codex.toml", config(CodingAgent::codex));
    EXPECT_EQ(installer().status(CodingAgent::codex), Status::notInstalled);
    run(CodingAgent::codex, false);
    EXPECT_TRUE(fs::is_symlink(config(CodingAgent::codex)));
    EXPECT_EQ(installer().status(CodingAgent::codex), Status::installed);
    // There was no earlier mode to keep, so the new file gets 0600, unlike the rewritten file
    // above, which stays 0644.
    EXPECT_EQ(modeOf(dotfiles / "codex.toml"), 0600);
}

TEST_F(AgentHooksInstallerTest, CodexInstallWithoutFileCreatesItAndUninstallRemovesIt) {
    const Plan install = plan(CodingAgent::codex, false);
    EXPECT_FALSE(install.oldText.has_value());
    // The plan records that the file did not exist. The manifest keeps this record, and the
    // uninstall then removes the file rather than leaving an empty one behind.
    EXPECT_TRUE(install.record.createdFile);
    EXPECT_EQ(replay(install), *install.newText);
    const auto applied = installer().apply(install);
    ASSERT_TRUE(applied.has_value());
    // The result has two levels: the outer value says that the apply succeeded, the inner one
    // whether a backup was made. With no old file there is nothing to back up, and not even the
    // backup folder is created.
    EXPECT_FALSE(applied->has_value());
    EXPECT_FALSE(fs::exists(backups()));
    EXPECT_EQ(modeOf(home / ".codex"), 0700);
    EXPECT_EQ(modeOf(config(CodingAgent::codex)), 0600);
    EXPECT_EQ(configBytes(CodingAgent::codex), *install.newText);
    ASSERT_TRUE(manifest().entry(CodingAgent::codex).has_value());
    EXPECT_FALSE(manifest().entry(CodingAgent::codex)->backupPath.has_value());
    EXPECT_TRUE(manifest().entry(CodingAgent::codex)->record.createdFile);

    // The install created the file: uninstalling backs it up and removes it.
    const Plan uninstall = plan(CodingAgent::codex, true);
    // Missing new text asks for the file to be removed, which is different from new text that is
    // empty.
    EXPECT_FALSE(uninstall.newText.has_value());
    const auto removed = installer().apply(uninstall);
    ASSERT_TRUE(removed.has_value() && removed->has_value());
    EXPECT_EQ(QByteArray::fromStdString(readBytes(**removed)), *install.newText);
    EXPECT_FALSE(fs::exists(config(CodingAgent::codex)));
    EXPECT_TRUE(manifest().isEmpty());
    EXPECT_FALSE(hooksActive());
}

TEST_F(AgentHooksInstallerTest, UninstallWithoutFileOnlyDropsTheEntry) {
    run(CodingAgent::claude, false);
    run(CodingAgent::codex, false);
    // Deleted behind the installer's back, so the manifest still has an entry for Claude while its
    // file is gone.
    fs::remove(config(CodingAgent::claude));

    const Plan uninstall = plan(CodingAgent::claude, true);
    EXPECT_FALSE(uninstall.oldText.has_value());
    EXPECT_FALSE(uninstall.newText.has_value());
    EXPECT_TRUE(uninstall.rows.empty());
    const auto applied = installer().apply(uninstall);
    ASSERT_TRUE(applied.has_value());
    // The apply succeeds without a backup, and the settings file must not come back as a side
    // effect of dropping the entry.
    EXPECT_FALSE(applied->has_value());
    EXPECT_FALSE(fs::exists(config(CodingAgent::claude)));
    EXPECT_FALSE(manifest().entry(CodingAgent::claude).has_value());
    // Codex's entry keeps the hooks active.
    EXPECT_TRUE(manifest().entry(CodingAgent::codex).has_value());
    EXPECT_TRUE(hooksActive());
}

TEST_F(AgentHooksInstallerTest, FileChangedAfterThePreviewIsNotWritten) {
    struct Case {
        const char* name;
        std::optional<QByteArray> before;
        // Runs between planning and applying, in place of another program that edits the file
        // while the preview is open.
        std::function<void()> change;
    };
    const fs::path file = config(CodingAgent::claude);
    // The three rows cover an edit, a creation and a removal. The edit adds a single byte, so a
    // check that ignores white space would miss it.
    const Case cases[] = {
        {"one blank line added", testing::kTypical, [&] { writeBytes(file, testing::kTypical.toStdString() + "\n"); }},
        {"created meanwhile", std::nullopt, [&] { writeConfig(CodingAgent::claude, "{}\n"); }},
        {"removed meanwhile", testing::kTypical, [&] { fs::remove(file); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "data");
        fs::remove_all(file.parent_path());
        if (c.before) {
            writeConfig(CodingAgent::claude, *c.before);
        }
        const Plan install = plan(CodingAgent::claude, false);
        c.change();
        const std::string changed = fs::exists(file) ? readBytes(file) : "<none>";
        const auto applied = installer().apply(install);
        ASSERT_FALSE(applied.has_value());
        EXPECT_EQ(applied.error(), Failure::changedSinceReview());
        EXPECT_EQ(applied.error().description(),
                  QStringLiteral("The file changed since the preview. Review the new changes."));
        EXPECT_EQ(fs::exists(file) ? readBytes(file) : "<none>", changed);
        // The refusal must come before any side effect: no backup, manifest or folder is left
        // behind.
        EXPECT_FALSE(fs::exists(dir / "data"));
    }
}

TEST_F(AgentHooksInstallerTest, MovedHelperIsOutdatedAndReinstallKeepsTheFirstBackup) {
    writeConfig(CodingAgent::claude, testing::kUserHookSameEvent);
    writeConfig(CodingAgent::codex, "model = \"o3\"\n");
    const auto firstBackup = run(CodingAgent::claude, false);
    run(CodingAgent::codex, false);

    // The path has a space in its folder name, so the quoting of the helper path is exercised as
    // well.
    const fs::path moved = dir / "Moved Orbly" / "libexec" / "orbly" / "orbly-hook";
    makeHelper(moved);
    const QString movedPath = QString::fromStdString(moved.string());
    // The hooks are in place but name the old helper. An installer for the moved helper therefore
    // reports outdated and not installed.
    EXPECT_EQ(installer(movedPath).status(CodingAgent::claude), Status::outdated);
    EXPECT_EQ(installer(movedPath).status(CodingAgent::codex), Status::outdated);

    now += 60;
    const auto update = installer(movedPath).planInstall(CodingAgent::claude);
    ASSERT_TRUE(update.has_value());
    EXPECT_EQ(replay(*update), *update->newText);
    const auto secondBackup = installer(movedPath).apply(*update);
    ASSERT_TRUE(secondBackup.has_value() && secondBackup->has_value());
    EXPECT_NE(**secondBackup, *firstBackup);
    EXPECT_EQ(installer(movedPath).status(CodingAgent::claude), Status::installed);
    EXPECT_TRUE(configBytes(CodingAgent::claude).contains(moved.string().c_str()));
    // The update must replace the old entry. If it added a second one beside it, the old helper
    // path would still be found in the file.
    EXPECT_FALSE(configBytes(CodingAgent::claude).contains(helper.string().c_str()));
    const auto entry = manifest().entry(CodingAgent::claude);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->hookPath, movedPath);
    // The manifest keeps pointing at the first backup, which holds the user's own text; the second
    // holds the text of the earlier install. The helper path and the install time do move on with
    // the update.
    EXPECT_EQ(entry->backupPath, QString::fromStdString(firstBackup->string()));
    EXPECT_EQ(entry->installedAt, now);

    // Uninstalling with the new path still restores the file the user had.
    run(CodingAgent::claude, true);
    EXPECT_EQ(configBytes(CodingAgent::claude), testing::kUserHookSameEvent);
}

// `now` stays the same between the two runs, so both backups would get the same name. The second
// gets " 2" before its extension instead of overwriting the first.
TEST_F(AgentHooksInstallerTest, TwoAppliesInOneSecondKeepBothBackups) {
    writeConfig(CodingAgent::claude, testing::kTypical);
    const auto first = run(CodingAgent::claude, false);
    const QByteArray installedBytes = configBytes(CodingAgent::claude);
    const auto second = run(CodingAgent::claude, true);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->filename().string(), "claude-settings 2025-03-01 09.30.00.json");
    EXPECT_EQ(second->filename().string(), "claude-settings 2025-03-01 09.30.00 2.json");
    EXPECT_EQ(readBytes(*first), testing::kTypical.toStdString());
    EXPECT_EQ(readBytes(*second), installedBytes.toStdString());
    EXPECT_EQ(backupFiles(backups()).size(), 2u);
}

TEST_F(AgentHooksInstallerTest, MissingHelperStopsInstallButNotUninstall) {
    writeConfig(CodingAgent::claude, testing::kTypical);
    // Installed with the working helper first, so that there is something to uninstall once the
    // helper is gone.
    run(CodingAgent::claude, false);
    const fs::path notExecutable = dir / "plain" / "orbly-hook";
    fs::create_directories(notExecutable.parent_path());
    writeBytes(notExecutable, "");
    ::chmod(notExecutable.c_str(), 0644);
    // Three ways to lack a helper: no file, a file without execute permission, and a folder. A
    // folder normally carries execute bits, so testing those bits alone would let it through.
    for (const fs::path& missing : {dir / "gone" / "orbly-hook", notExecutable, dir / "plain"}) {
        SCOPED_TRACE(missing.string());
        const auto install = installer(QString::fromStdString(missing.string())).planInstall(CodingAgent::claude);
        ASSERT_FALSE(install.has_value());
        EXPECT_EQ(install.error().description(),
                  QStringLiteral("This copy of Orbly is missing its hook helper. Reinstall Orbly."));
    }
    // Uninstalling needs no working helper, so a user whose copy is damaged can still get the old
    // settings back.
    const AgentHooksInstaller gone = installer(QString::fromStdString((dir / "gone" / "orbly-hook").string()));
    const auto uninstall = gone.planUninstall(CodingAgent::claude);
    ASSERT_TRUE(uninstall.has_value());
    ASSERT_TRUE(gone.apply(*uninstall).has_value());
    EXPECT_EQ(configBytes(CodingAgent::claude), testing::kTypical);
    EXPECT_FALSE(hooksActive());
}

TEST_F(AgentHooksInstallerTest, DiskErrorStopsBeforeTheFileIsWritten) {
    writeConfig(CodingAgent::claude, testing::kTypical);
    // Something that is not a folder where the installer's folder belongs.
    fs::create_directories(support().parent_path());
    // A plain file at this path makes creating the folder fail. Planning is still expected to
    // succeed, and the error appears when the plan is applied.
    writeBytes(support(), "");
    const Plan install = plan(CodingAgent::claude, false);
    const auto applied = installer().apply(install);
    ASSERT_FALSE(applied.has_value());
    EXPECT_EQ(applied.error().kind, Failure::Kind::io);
    EXPECT_FALSE(applied.error().description().isEmpty());
    EXPECT_EQ(configBytes(CodingAgent::claude), testing::kTypical);
    // The flag must not be stored at all after the failure, not even as false.
    EXPECT_FALSE(settings.hasStoredValue(QStringLiteral("agentHooksActive")));
}

TEST_F(AgentHooksInstallerTest, DisplayPathShowsHomeAsTilde) {
    EXPECT_EQ(installer().displayPath(CodingAgent::claude), QStringLiteral("~/.claude/settings.json"));
    EXPECT_EQ(installer().displayPath(CodingAgent::codex), QStringLiteral("~/.codex/config.toml"));
    AgentHooksInstaller::Environment env;
    env.helperPath = helperPath();
    // HOME ends in a slash here. Cutting that longer prefix off the path without care would give
    // "~.claude/settings.json", with the separator lost.
    env.paths = testing::environmentWith({{"HOME", home.string() + "/"}});
    EXPECT_EQ(AgentHooksInstaller(env).displayPath(CodingAgent::claude), QStringLiteral("~/.claude/settings.json"));
}

}  // namespace
}  // namespace orbly
