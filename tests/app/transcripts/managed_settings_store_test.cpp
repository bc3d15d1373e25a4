/*
 * Checks how the administrator's settings file is laid over the user's store. Reads of the managed
 * key ask the file first, where only true has force; other keys and all writes go to the user's
 * store, whose changes the managed store passes on. The last test checks where the file is looked
 * for.
 */
#include "app/transcripts/managed_settings_store.h"
#include "kit/transcripts/call_transcript_preferences.h"
#include "tests/support/temp_dir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace orbly::testing {
namespace {

const QString& managedKey() {
    return CallTranscriptPreferences::managedDisabledKey;
}

TEST(ManagedSettingsStore, TheAdministratorsTrueWinsAndNothingElseOfTheirs) {
    struct Case {
        const char* name;
        const char* administratorFile;  // null: no file
        std::optional<bool> user;
        bool disabled;
    };
    const std::vector<Case> cases{
        {"no file, nothing set", nullptr, std::nullopt, false},
        {"no file, the user's true", nullptr, true, true},
        {"administrator true over the user's false", R"({"DisableCallTranscripts": true})", false, true},
        {"administrator false leaves the user's true", R"({"DisableCallTranscripts": false})", true, true},
        {"administrator false, user nothing", R"({"DisableCallTranscripts": false})", std::nullopt, false},
        {"a file that does not parse sets nothing", "{nope", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::optional<std::filesystem::path> file;
        if (c.administratorFile) {
            file = dir / "settings.json";
            // The temporary stream is closed at the end of this statement, so the text is on disk
            // before the store below is built.
            std::ofstream(*file) << c.administratorFile;
        }
        MemorySettingsStore user;
        if (c.user) {
            user.setValue(managedKey(), *c.user);
        }
        ManagedSettingsStore store(user, file);
        EXPECT_EQ(CallTranscriptPreferences::isManagedDisabled(store), c.disabled);
    }
}

TEST(ManagedSettingsStore, OnlyManagedKeysComeFromTheAdministrator) {
    TempDir dir;
    // The file also sets a retention of 1 day. That key is not a managed one, so the user's
    // default of a month must win.
    std::ofstream(dir / "settings.json") << R"({"DisableCallTranscripts": true, "callTranscript.retentionDays": 1})";
    MemorySettingsStore user;
    user.registerDefaults(CallTranscriptPreferences::defaults());
    ManagedSettingsStore store(user, dir / "settings.json");
    EXPECT_EQ(CallTranscriptPreferences::retention(store), TranscriptRetention::month);
    EXPECT_TRUE(store.boolValue(CallTranscriptPreferences::offerOnCallStartKey)) << "the user's registered default";
    // The user cannot switch it back.
    store.setValue(managedKey(), false);
    EXPECT_TRUE(CallTranscriptPreferences::isManagedDisabled(store));
}

TEST(ManagedSettingsStore, WritesGoToTheUsersStoreWithOneChangeEach) {
    MemorySettingsStore user;
    ManagedSettingsStore store(user, std::nullopt);
    QSignalSpy changes(&store, &SettingsStore::changed);
    store.setValue(CallTranscriptPreferences::explainerSeenKey, true);
    EXPECT_EQ(user.storedValue(CallTranscriptPreferences::explainerSeenKey), QVariant(true));
    // One write gives one signal, although the user's store and the managed store both take part
    // in it.
    EXPECT_EQ(changes.count(), 1);
    // The user's own changes (the settings file edited) come through.
    user.replaceStoredValues({{managedKey(), true}});
    // The spy keeps counting: one from the write above and one from this replacement.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_TRUE(CallTranscriptPreferences::isManagedDisabled(store));
}

TEST(ManagedSettingsStore, TheAdministratorsFileIsInTheFirstConfigFolder) {
    struct Case {
        const char* dirs;  // null: unset
        const char* path;
    };
    // Unset and empty both fall back to /etc/xdg. Otherwise the first absolute folder counts, so
    // "relative" is passed over and /etc/xdg is taken.
    const std::vector<Case> cases{
        {nullptr, "/etc/xdg/Orbly/settings.json"},
        {"", "/etc/xdg/Orbly/settings.json"},
        {"/opt/policy:/etc/xdg", "/opt/policy/Orbly/settings.json"},
        {"relative:/etc/xdg", "/etc/xdg/Orbly/settings.json"},
    };
    const char* saved = std::getenv("XDG_CONFIG_DIRS");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    const std::optional<std::string> before = saved ? std::optional<std::string>(saved) : std::nullopt;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dirs ? c.dirs : "(unset)");
        if (c.dirs) {
            ::setenv("XDG_CONFIG_DIRS", c.dirs, 1);
        } else {
            ::unsetenv("XDG_CONFIG_DIRS");
        }
        EXPECT_EQ(ManagedSettingsStore::administratorPath(), std::filesystem::path(c.path));
    }
    // The environment belongs to the whole process, so later tests need the old value back. The
    // loop uses EXPECT, not ASSERT, so a mismatch cannot skip this step.
    if (before) {
        ::setenv("XDG_CONFIG_DIRS", before->c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_DIRS");
    }
}

}  // namespace
}  // namespace orbly::testing
