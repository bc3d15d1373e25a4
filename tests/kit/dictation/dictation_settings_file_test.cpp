// The dictation settings, rules and overrides through the real settings file.
#include "kit/dictation/dictation_app_categories.h"
#include "kit/dictation/dictation_app_rules.h"
#include "kit/dictation/dictation_override_store.h"
#include "kit/dictation/dictation_settings.h"

#include "kit/foundation/json.h"
#include "platform/settings/file_settings_store.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace orbly {
namespace {

using namespace Qt::StringLiterals;
using orbly::testing::readBytes;
using orbly::testing::TempDir;
using orbly::testing::writeBytes;
using Kind = DictationAppRule::Target::Kind;

// Points XDG_CONFIG_HOME at a temporary folder for the test's lifetime.
class ConfigHome {
public:
    ConfigHome() {
        if (const char* saved = std::getenv("XDG_CONFIG_HOME")) {
            // The value is copied into a string because the pointer from getenv may no longer be
            // valid after setenv changes the variable.
            saved_ = saved;
        }
        ::setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
    }
    ~ConfigHome() {
        // A variable that was unset is removed again rather than set to an empty text, since
        // getenv tells the two apart.
        if (saved_) {
            ::setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
    }
    const TempDir& dir() const { return dir_; }

private:
    // The folder outlives the destructor body, so the variable has stopped pointing at it by the
    // time it is destroyed.
    TempDir dir_;
    std::optional<std::string> saved_;
};

nlohmann::json fileMembers(const std::filesystem::path& path) {
    // A parse failure is recorded but does not end the test. The empty object lets the caller's
    // lookups go on and fail as ordinary expectations.
    auto parsed = parseJson(readBytes(path));
    EXPECT_TRUE(parsed.has_value());
    return parsed ? *parsed : nlohmann::json::object();
}

TEST(DictationSettingsFile, AHandWrittenFileLoadsAndRulesSaveBackIntoIt) {
    ConfigHome home;
    // The path depends on XDG_CONFIG_HOME, so home must exist before this call. The assertion
    // below stops the test before it could write anywhere else.
    const auto path = platform::FileSettingsStore::defaultPath();
    ASSERT_EQ(path, home.dir() / "Orbly" / "settings.json");
    std::filesystem::create_directories(path.parent_path());

    // The style overrides use the binary form here: JSON, base64-encoded, under a "$data" member.
    // Their identifiers have mixed case to show that loading lower-cases them.
    const QByteArray overrides =
        R"({"byBundleID":{"COM.Apple.Mail":"formal"},"byWebHost":{"WWW.GitHub.com":"prompt"}})";
    writeBytes(path, R"({
  "orbly.dictation.categoryOverrides" : {
    " Com.Example.Editor " : "code",
    "example.org" : "spreadsheet",
    "com.number" : 3
  },
  "orbly.dictation.modeOverrides" : {
    "$data" : ")" + overrides.toBase64().toStdString() + R"("
  },
  "orbly.dictation.shortcut" : "",
  "orbly.dictation.trigger" : "rightOption",
  "orbly.dictation.voiceNotes" : true
})");

    const auto noApps = [](const QString&) { return false; };
    {
        // The store lives in its own block, so it is gone before the file is inspected and the
        // next store has to read everything from disk.
        platform::FileSettingsStore store(path);
        store.registerDefaults(DictationSettings::registrationDefaults());

        const DictationSettings settings = DictationSettings::load(store);
        EXPECT_EQ(settings.trigger, DictationTriggerKey::rightOption);
        // An empty text means the shortcut was cleared, so the registered default does not come
        // back. Language and retention are absent from the file and do take their defaults.
        EXPECT_EQ(settings.shortcut, std::nullopt);
        EXPECT_EQ(settings.language, DictationLanguageChoice::followKeyboard());
        EXPECT_EQ(settings.historyRetention, DictationHistoryRetention::week);
        // With the right option key as trigger there is no key combination to extend, yet holding
        // shift still marks a voice note, because voice notes are on and shift is the default
        // modifier.
        EXPECT_EQ(settings.voiceNoteShortcut(), std::nullopt);
        EXPECT_TRUE(settings.isVoiceNoteModifierHeld(HotKeyModifiers::shift));

        EXPECT_EQ(DictationOverrideStore::loadModeOverrides(store),
                  DictationModeOverrides({{u"com.apple.mail"_s, DictationMode::formal}},
                                         {{u"github.com"_s, DictationMode::prompt}}));
        const auto categories = DictationOverrideStore::loadCategoryOverrides(store);
        // One entry of three survives. Its identifier is trimmed and lower-cased, while the
        // unknown category "spreadsheet" and the number 3 are dropped without affecting it.
        EXPECT_EQ(categories, (DictationCategoryOverrides{{u"com.example.editor"_s, AppCategory::code}}));
        EXPECT_EQ(DictationAppCategories::context(u"com.example.Editor"_s, std::nullopt, std::nullopt,
                                                  std::nullopt, categories)
                      .category,
                  AppCategory::code);

        // Rules are assembled from both override settings and come back ordered by identifier,
        // apps and websites mixed.
        QList<DictationAppRule> rules = DictationAppRules::load(store, noApps);
        EXPECT_EQ(rules, (QList<DictationAppRule>{
                             DictationAppRule(u"com.apple.mail"_s, Kind::app, DictationMode::formal, std::nullopt),
                             DictationAppRule(u"com.example.editor"_s, Kind::app, std::nullopt, AppCategory::code),
                             DictationAppRule(u"github.com"_s, Kind::website, DictationMode::prompt, std::nullopt),
                         }));

        rules = DictationAppRules::upsert(
            DictationAppRule(u"docs.example.org"_s, Kind::website, DictationMode::plain, AppCategory::docs), rules);
        // A rule with both a mode and a category is split on saving: docs.example.org appears in
        // both settings checked below.
        DictationAppRules::save(rules, store);
        ASSERT_TRUE(store.flush());
    }

    // The style overrides are stored as text now; the other settings stay as written.
    nlohmann::json members = fileMembers(path);
    EXPECT_EQ(members["orbly.dictation.modeOverrides"],
              R"({"byBundleID":{"com.apple.mail":"formal"},"byWebHost":{"docs.example.org":"plain","github.com":"prompt"}})");
    EXPECT_EQ(members["orbly.dictation.categoryOverrides"],
              (nlohmann::json{{"com.example.editor", "code"}, {"docs.example.org", "docs"}}));
    EXPECT_EQ(members["orbly.dictation.trigger"], "rightOption");
    EXPECT_EQ(members["orbly.dictation.shortcut"], "");

    {
        platform::FileSettingsStore store(path);
        const QList<DictationAppRule> reread = DictationAppRules::load(store, noApps);
        // The size is asserted before indexing. The new rule sits at position 2 because "docs"
        // sorts between "com" and "github".
        ASSERT_EQ(reread.size(), 4);
        EXPECT_EQ(reread[2], DictationAppRule(u"docs.example.org"_s, Kind::website, DictationMode::plain,
                                              AppCategory::docs));
        // Saving an empty list removes both keys instead of leaving empty values, and the trigger
        // in the same file must survive that.
        DictationAppRules::save({}, store);
        ASSERT_TRUE(store.flush());
    }
    members = fileMembers(path);
    EXPECT_FALSE(members.contains("orbly.dictation.modeOverrides"));
    EXPECT_FALSE(members.contains("orbly.dictation.categoryOverrides"));
    EXPECT_EQ(members["orbly.dictation.trigger"], "rightOption");
}

}  // namespace
}  // namespace orbly
