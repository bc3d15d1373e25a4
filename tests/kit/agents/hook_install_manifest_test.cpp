/*
 * Checks AgentHookManifest, which keeps for each coding agent a note of what an install did, and
 * the dated backups of the settings files that go with it. Entries are stored under the agent's
 * name, written as JSON and read back, and a damaged text reads as an empty manifest. writeBackup
 * saves the old settings under a name made of agent, time and zone, and installedEntry merges a
 * new install into the entry before it, so that the first backup is not lost. Two tests join these
 * steps with the Claude and Codex editors to follow a reinstall through to its backup or its
 * uninstall.
 */
#include "kit/agents/hook_install_manifest.h"

#include "kit/agents/claude_settings_editor.h"
#include "kit/agents/codex_config_editor.h"
#include "kit/foundation/iso8601.h"
#include "kit/foundation/json.h"
#include "tests/support/temp_dir.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>

namespace orbly {
namespace {

using Entry = AgentHookManifest::Entry;
using orbly::testing::TempDir;

// Gives seconds as a double, so tests can add fractions to a date.
double at(const char* iso) { return parseIso8601(iso).value(); }

const QString kManifestHookPath = QStringLiteral("/Applications/Orbly.app/Contents/Helpers/orbly-hook");

// The backup is named 09.30.00 although the install is at 08:30 UTC: names use local time, here
// one hour ahead, while installedAt is written in UTC.
Entry sampleEntry() {
    return Entry{kManifestHookPath, HookInstallRecord{false, false, {"PostToolUse", "SessionEnd"}},
                 QStringLiteral("/home/u/.local/share/Orbly/Agent Hooks/Backups/claude-settings 2025-03-01 09.30.00.json"),
                 at("2025-03-01T08:30:00Z")};
}

TEST(AgentHookManifest, EncodesThePrettySortedFormat) {
    AgentHookManifest manifest;
    manifest.setEntry(CodingAgent::claude, sampleEntry());
    const auto bytes = manifest.encode();
    ASSERT_TRUE(bytes);
    // The format is fixed to the byte: keys sorted by name, a blank on both sides of each colon,
    // two blanks per level, slashes not escaped and no line end after the last brace.
    EXPECT_EQ(*bytes, R"({
  "entries" : {
    "claude" : {
      "backupPath" : "/home/u/.local/share/Orbly/Agent Hooks/Backups/claude-settings 2025-03-01 09.30.00.json",
      "hookPath" : "/Applications/Orbly.app/Contents/Helpers/orbly-hook",
      "installedAt" : "2025-03-01T08:30:00Z",
      "record" : {
        "createdEvents" : [
          "PostToolUse",
          "SessionEnd"
        ],
        "createdFile" : false,
        "createdHooksKey" : false
      }
    }
  }
})");
    EXPECT_EQ(AgentHookManifest::decode(bytes), manifest);
}

TEST(AgentHookManifest, RoundTrip) {
    AgentHookManifest manifest;
    Entry codex{"/opt/orbly/libexec/orbly/orbly-hook", HookInstallRecord{true, false, {}}, std::nullopt,
                at("2024-12-31T23:05:09Z")};
    manifest.setEntry(CodingAgent::codex, codex);
    manifest.setEntry(CodingAgent::claude, sampleEntry());
    const auto bytes = manifest.encode();
    ASSERT_TRUE(bytes);
    // Without a backup the key is left out and not written as null. The single backupPath counted
    // next is the one in Claude's entry.
    EXPECT_FALSE(bytes->contains("\"backupPath\" : null"));
    EXPECT_EQ(bytes->count("backupPath"), 1);
    EXPECT_EQ(AgentHookManifest::decode(bytes), manifest);

    // A fraction of a second is dropped.
    Entry fractional = codex;
    fractional.installedAt += 0.75;
    AgentHookManifest withFraction;
    withFraction.setEntry(CodingAgent::codex, fractional);
    const AgentHookManifest decoded = AgentHookManifest::decode(withFraction.encode());
    ASSERT_TRUE(decoded.entry(CodingAgent::codex));
    // 23:05:09.75 comes back as 23:05:09, so an entry with a fraction is not equal to its decoded
    // self. Whoever compares entries after a round trip needs whole seconds.
    EXPECT_EQ(decoded.entry(CodingAgent::codex)->installedAt, codex.installedAt);

    // Keys of other agents survive a round trip; other members are ignored.
    const QByteArray foreign = R"({"entries": {"other": {"hookPath": "/x", "installedAt": "2025-01-01T00:00:00Z",
        "record": {"createdEvents": [], "createdFile": false, "createdHooksKey": true}, "extra": 1}}, "version": 3})";
    const AgentHookManifest other = AgentHookManifest::decode(foreign);
    ASSERT_EQ(other.entries.size(), 1u);
    // HookInstallRecord lists createdFile before createdHooksKey, with the events last, while the
    // JSON sorts by name. The one true value here is createdHooksKey.
    EXPECT_EQ(other.entries.at("other").record, (HookInstallRecord{false, true, {}}));
    EXPECT_EQ(AgentHookManifest::decode(other.encode()), other);

    // A date no ISO 8601 text can hold cannot be written.
    AgentHookManifest farFuture;
    // 1e15 seconds are over 31 million years, far past a four-digit year. One such entry makes the
    // whole encode return nullopt, so callers must check it before they write.
    farFuture.setEntry(CodingAgent::claude, Entry{"/x", {}, std::nullopt, 1e15});
    EXPECT_EQ(farFuture.encode(), std::nullopt);
}

TEST(AgentHookManifest, DamagedManifestsReadAsEmpty) {
    // Decoding is strict about each part: the date must parse, the record needs all its members,
    // and createdEvents may hold only strings. backupPath may be absent, but a number in its place
    // is damage. No error is reported; the caller sees the same empty manifest as before a first
    // install.
    const std::optional<QByteArray> damaged[] = {
        std::nullopt,
        QByteArray(),
        "{}",
        "[]",
        "not json",
        R"({"entries": []})",
        R"({"entries":{"claude":{}}})",
        R"({"entries":{"claude":{"hookPath":"/x","installedAt":"yesterday","record":{"createdEvents":[],"createdFile":false,"createdHooksKey":false}}}})",
        R"({"entries":{"claude":{"hookPath":"/x","installedAt":"2025-01-01T00:00:00Z","record":{"createdEvents":[],"createdFile":false}}}})",
        R"({"entries":{"claude":{"hookPath":"/x","installedAt":"2025-01-01T00:00:00Z","record":{"createdEvents":[1],"createdFile":false,"createdHooksKey":false}}}})",
        R"({"entries":{"claude":{"hookPath":"/x","installedAt":"2025-01-01T00:00:00Z","backupPath":7,"record":{"createdEvents":[],"createdFile":false,"createdHooksKey":false}}}})",
        // One damaged entry spoils the whole manifest.
        R"({"entries":{"claude":{"hookPath":"/x","installedAt":"2025-01-01T00:00:00Z","record":{"createdEvents":[],"createdFile":false,"createdHooksKey":false}},"codex":{}}})",
    };
    for (const auto& bytes : damaged) {
        const AgentHookManifest manifest = AgentHookManifest::decode(bytes);
        EXPECT_TRUE(manifest.isEmpty()) << (bytes ? bytes->toStdString() : "<none>");
    }
}

TEST(AgentHookManifest, SetEntry) {
    AgentHookManifest manifest;
    // Setting nullopt removes an entry. Where there is none, it must not leave an empty one
    // behind.
    manifest.setEntry(CodingAgent::codex, std::nullopt);
    EXPECT_TRUE(manifest.isEmpty());
    manifest.setEntry(CodingAgent::claude, sampleEntry());
    EXPECT_EQ(manifest.entry(CodingAgent::claude), sampleEntry());
    EXPECT_EQ(manifest.entry(CodingAgent::codex), std::nullopt);
    ASSERT_EQ(manifest.entries.count("claude"), 1u);
    manifest.setEntry(CodingAgent::claude, std::nullopt);
    EXPECT_TRUE(manifest.isEmpty());
}

TEST(AgentHookManifest, BackupNamesIgnoreTheLocale) {
    const double date = at("2024-12-31T23:05:09Z");
    // Qt's default locale and the C locale belong to the whole process, so both are noted here and
    // put back after the loop for the tests that follow. The C name is copied into a string
    // because later setlocale calls may overwrite the buffer it points to.
    const QLocale before;
    const std::string cBefore = std::setlocale(LC_ALL, nullptr);
    // Arabic and Persian locales can bring their own digits, which must not get into a file name.
    for (const char* locale : {"ar_EG", "en_US", "fa_IR", "de_DE"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        // If the machine lacks a locale, setlocale returns null and changes nothing; the round
        // then still tests Qt's part.
        std::setlocale(LC_ALL, (std::string(locale) + ".UTF-8").c_str());
        // EXPECT rather than ASSERT matters here, as an early return would skip the restoring of
        // the locales.
        EXPECT_EQ(AgentHookManifest::backupFileName(CodingAgent::codex, date, QTimeZone::utc()),
                  "codex-config 2024-12-31 23.05.09.toml")
            << locale;
    }
    QLocale::setDefault(before);
    std::setlocale(LC_ALL, cBefore.c_str());

    // Fractions are cut off, not rounded: 08:30:00.9 stays at second 00, and the offset of 3600
    // seconds makes it 09.30.00.
    EXPECT_EQ(AgentHookManifest::backupFileName(CodingAgent::claude, at("2025-03-01T08:30:00Z") + 0.9,
                                                QTimeZone(3600)),
              "claude-settings 2025-03-01 09.30.00.json");
    // New York is five hours behind UTC on 1 March, hence 03.30.00. The last argument is the
    // counter, which goes in front of the extension.
    EXPECT_EQ(AgentHookManifest::backupFileName(CodingAgent::claude, at("2025-03-01T08:30:00Z"),
                                                QTimeZone(QByteArrayLiteral("America/New_York")), 3),
              "claude-settings 2025-03-01 03.30.00 3.json");
    // The year is padded to four digits, which keeps names in date order when sorted as text.
    EXPECT_EQ(AgentHookManifest::backupFileName(CodingAgent::claude, at("0999-01-02T03:04:05Z"), QTimeZone::utc()),
              "claude-settings 0999-01-02 03.04.05.json");
}

TEST(AgentHookManifest, BackupsInOneSecondAreAllKept) {
    TempDir folder;
    const double second = at("2025-03-01T08:30:00Z");
    const QTimeZone zone = QTimeZone::utc();
    // All three dates fall into the same second, so the names clash and only the counter separates
    // them: the first has none, the next ones get 2 and 3. An empty settings file gets its backup
    // too.
    const auto first = AgentHookManifest::writeBackup(folder.path(), CodingAgent::claude, second, zone, "{\"a\": 1}\n");
    const auto second2 = AgentHookManifest::writeBackup(folder.path(), CodingAgent::claude, second + 0.5, zone, "{\"a\": 2}\n");
    const auto third = AgentHookManifest::writeBackup(folder.path(), CodingAgent::claude, second, zone, "");
    ASSERT_TRUE(first && second2 && third);
    EXPECT_EQ(first->filename(), "claude-settings 2025-03-01 08.30.00.json");
    EXPECT_EQ(second2->filename(), "claude-settings 2025-03-01 08.30.00 2.json");
    EXPECT_EQ(third->filename(), "claude-settings 2025-03-01 08.30.00 3.json");
    EXPECT_EQ(orbly::testing::readBytes(*first), "{\"a\": 1}\n");
    EXPECT_EQ(orbly::testing::readBytes(*second2), "{\"a\": 2}\n");
    EXPECT_EQ(orbly::testing::readBytes(*third), "");
    // The backup is a copy of the user's settings, so only its owner may read or write it.
    EXPECT_EQ(orbly::testing::modeOf(*first), 0600);
    // No temporary file is left behind.
    EXPECT_EQ(folder.entries().size(), 3u);

    // Same second, but the Codex name is still free, so no counter is added.
    const auto codex = AgentHookManifest::writeBackup(folder.path(), CodingAgent::codex, second, zone, "model = 1\n");
    ASSERT_TRUE(codex);
    EXPECT_EQ(codex->filename(), "codex-config 2025-03-01 08.30.00.toml");
}

TEST(AgentHookManifest, FailedBackupLeavesNothing) {
    TempDir folder;
    FileOps ops = FileOps::system();
    // Only write is replaced and fails as on a full disk; the other calls are the real ones, so a
    // file that was begun does exist and has to be removed.
    ops.write = [](int, const void*, std::size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    const auto result = AgentHookManifest::writeBackup(folder.path(), CodingAgent::claude, 0, QTimeZone::utc(), "{}", ops);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().call, "write");
    // The error number must be taken before the clean-up, whose own calls could change errno.
    EXPECT_EQ(result.error().errnum, ENOSPC);
    EXPECT_TRUE(folder.entries().empty());

    // writeBackup does not create its folder; the caller has to do that first.
    const auto missing = AgentHookManifest::writeBackup(folder / "gone", CodingAgent::claude, 0, QTimeZone::utc(), "{}");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().isMissing());
}

// The installer's order for one agent: read, edit, back up, write, record. Two installs in
// one second must keep the user's original file in a backup, and the manifest must point at
// the backup that was really written.
TEST(AgentHookManifest, ReinstallsKeepTheFirstBackup) {
    TempDir folder;
    const QTimeZone zone = QTimeZone::utc();
    const double now = at("2025-03-01T08:30:00Z");
    const QByteArray original = "{\n  \"model\": \"opus\"\n}\n";
    // A backup of that name exists already (an earlier install and uninstall that second).
    orbly::testing::writeBytes(folder / "claude-settings 2025-03-01 08.30.00.json", "older");

    AgentHookManifest manifest;
    QByteArray settings = original;
    // In round 0 the plain name is taken by "older", so the original goes into the backup with
    // counter 2. In round 1 the settings are already edited and go into the one with counter 3,
    // but the entry must go on pointing at 2.
    for (int run = 0; run < 2; ++run) {
        const auto previous = manifest.entry(CodingAgent::claude);
        const auto edit = ClaudeSettingsEditor::install(settings, kManifestHookPath, previous ? std::optional(previous->record) : std::nullopt);
        ASSERT_TRUE(edit);
        // The backup has to come before settings takes the new text, or it would hold the edited
        // file.
        const auto backup = AgentHookManifest::writeBackup(folder.path(), CodingAgent::claude, now, zone, settings);
        ASSERT_TRUE(backup);
        settings = *edit->newText;
        // The path comes from writeBackup and not from backupFileName, because the name without a
        // counter belongs to the older file.
        manifest.setEntry(CodingAgent::claude,
                          AgentHookManifest::installedEntry(CodingAgent::claude, previous, kManifestHookPath, edit->record,
                                                            QString::fromStdString(backup->string()), now));
        // Stands for saving and loading between two installs: the next round knows only what the
        // JSON carries.
        manifest = AgentHookManifest::decode(manifest.encode());
    }
    const auto entry = manifest.entry(CodingAgent::claude);
    ASSERT_TRUE(entry && entry->backupPath);
    EXPECT_EQ(*entry->backupPath, QString::fromStdString((folder / "claude-settings 2025-03-01 08.30.00 2.json").string()));
    EXPECT_EQ(orbly::testing::readBytes(entry->backupPath->toStdString()), original.toStdString());
    EXPECT_EQ(orbly::testing::readBytes(folder / "claude-settings 2025-03-01 08.30.00.json"), "older");
    // Backup 3 holds the text after round 0 and settings the text after round 1. They are equal
    // only if the second install changes nothing.
    EXPECT_EQ(orbly::testing::readBytes(folder / "claude-settings 2025-03-01 08.30.00 3.json"), settings.toStdString());
}

TEST(AgentHookManifest, InstalledEntry) {
    const double now = at("2025-06-01T10:00:00Z");
    // First install of a file that did not exist: no backup.
    const Entry first = AgentHookManifest::installedEntry(CodingAgent::codex, std::nullopt, "/a/orbly-hook",
                                                          HookInstallRecord{true, false, {}}, std::nullopt, now);
    EXPECT_EQ(first, (Entry{"/a/orbly-hook", HookInstallRecord{true, false, {}}, std::nullopt, now}));
    // A reinstall of Codex keeps createdFile; it takes the backup written now when there was none.
    const Entry second = AgentHookManifest::installedEntry(CodingAgent::codex, first, "/b/orbly-hook",
                                                           HookInstallRecord{false, false, {}}, "/backups/b.toml", now + 5);
    // Hook path and time are those of the new install; from the old entry only createdFile is
    // kept, as it had no backup to pass on.
    EXPECT_EQ(second, (Entry{"/b/orbly-hook", HookInstallRecord{true, false, {}}, "/backups/b.toml", now + 5}));
    const Entry third = AgentHookManifest::installedEntry(CodingAgent::codex, second, "/b/orbly-hook",
                                                          HookInstallRecord{false, false, {}}, "/backups/c.toml", now + 9);
    // The earlier backup wins: the entry already names b.toml, so c.toml is passed over. A later
    // backup would hold text that an install has already edited.
    EXPECT_EQ(third.backupPath, "/backups/b.toml");
    // Claude's editor carries createdFile itself: the record is taken as given.
    const Entry claude = AgentHookManifest::installedEntry(
        CodingAgent::claude, Entry{"/a", HookInstallRecord{true, true, {}}, std::nullopt, now}, "/a",
        HookInstallRecord{false, true, {}}, std::nullopt, now);
    // The old entry says true and the editor false; merging them as for Codex would give true.
    EXPECT_FALSE(claude.record.createdFile);

    // The uninstall after a Codex reinstall deletes the file the first install created.
    const auto created = CodexConfigEditor::install(std::nullopt, "/a/orbly-hook");
    // By now the file exists, so this record says createdFile false. Used alone, it would make
    // uninstall leave an empty file; installedEntry brings back the true of the first install, and
    // the result is nullopt.
    const auto reinstalled = CodexConfigEditor::install(created->newText, "/b/orbly-hook");
    const Entry stored = AgentHookManifest::installedEntry(CodingAgent::codex, first, "/b/orbly-hook",
                                                           reinstalled->record, "/backups/x.toml", now);
    EXPECT_EQ(CodexConfigEditor::uninstall(*reinstalled->newText, stored.record.createdFile)->newText, std::nullopt);
}

}  // namespace
}  // namespace orbly
