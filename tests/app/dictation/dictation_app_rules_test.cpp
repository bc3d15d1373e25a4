/*
 * Tests the per-app and per-website dictation rules from the stored settings up to the sheet that
 * adds one. `RulesFixture` covers the model, which loads, sorts, changes and saves rules over a
 * settings store in memory. `ScanFixture` writes desktop entries and a small process tree into a
 * temporary folder and checks which applications are found. `SheetFixture` gives the sheet a fixed
 * application list and records the rules it hands out. Identifiers are compared without regard to
 * case and appear in lower case, which is why entries such as "org.example.Zeta" come back as
 * "org.example.zeta".
 */
#include "app/dictation/dictation_add_app_rule_sheet.h"
#include "app/dictation/dictation_app_rules_model.h"
#include "app/dictation/dictation_app_rules_section_model.h"
#include "app/dictation/dictation_installed_app_scan.h"
#include "kit/dictation/dictation_override_store.h"
#include "kit/foundation/settings_store.h"
#include "platform/observers/app_identity.h"
#include "platform/observers/workspace.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace orbly {
namespace {

using Kind = DictationAppRule::Target::Kind;

DictationAppRule appRule(const char* id, std::optional<DictationMode> mode, std::optional<AppCategory> category = {}) {
    return DictationAppRule(QString::fromLatin1(id), Kind::app, mode, category);
}
DictationAppRule siteRule(const char* host, std::optional<DictationMode> mode, std::optional<AppCategory> category = {}) {
    return DictationAppRule(QString::fromLatin1(host), Kind::website, mode, category);
}

// Gives each rule as its kind and target, such as "app:org.example.two" or "web:a.example.com", so
// that one comparison checks both content and order.
QStringList ids(const QList<DictationAppRule>& rules) {
    QStringList list;
    for (const auto& rule : rules) {
        list << rule.id();
    }
    return list;
}

// The store outlives the models made over it, so a test can call `make` again to see what a fresh
// load finds.
struct RulesFixture : ::testing::Test {
    MemorySettingsStore store;
    platform::FakeInstalledApps apps;
    int writes = 0;

    void SetUp() override {
        apps.apps = {
            {"org.example.Zeta", "zeta", "Zeta", "zeta-icon", false, "/apps/zeta.desktop"},
            {"org.example.Alpha", "alpha", "alpha.app", "", false, "/apps/alpha.desktop"},
            {"org.example.Ten", "ten", "Tool 10", "", false, "/apps/ten.desktop"},
            {"org.example.Two", "two", "Tool 2", "", false, "/apps/two.desktop"},
        };
    }
    void seed(const QList<DictationAppRule>& rules) { DictationAppRules::save(rules, store); }
    std::unique_ptr<DictationAppRulesModel> make() {
        auto model = std::make_unique<DictationAppRulesModel>(store, apps);
        // Connected after the model is built, so neither seeding before `make` nor loading counts.
        // Each `make` adds one more connection and one saving may signal more than one change, so
        // compare `writes` with zero and not with an exact number.
        QObject::connect(&store, &SettingsStore::changed, [this] { ++writes; });
        return model;
    }
};

TEST_F(RulesFixture, LoadsAppsByNameThenSitesByHostWhateverTheStoredOrder) {
    EXPECT_TRUE(make()->rules().isEmpty());

    seed({siteRule("b.example.com", DictationMode::formal), appRule("org.example.Zeta", DictationMode::casual),
          siteRule("a.example.com", DictationMode::plain), appRule("org.example.Ten", DictationMode::plain),
          appRule("com.example.missing", DictationMode::prompt), appRule("org.example.Two", DictationMode::plain),
          appRule("org.example.Alpha", DictationMode::formal)});
    auto model = make();
    // "alpha.app" loses its ending; a missing app sorts by its identifier; 2 before 10.
    EXPECT_EQ(ids(model->rules()),
              (QStringList{"app:org.example.alpha", "app:com.example.missing", "app:org.example.two",
                           "app:org.example.ten", "app:org.example.zeta", "web:a.example.com", "web:b.example.com"}));
    EXPECT_EQ(model->info(model->rules()[0]), (DictationAppInfo{"alpha", QStringLiteral("/apps/alpha.desktop"), ""}));
    EXPECT_EQ(model->info(model->rules()[1]), (DictationAppInfo{"com.example.missing", std::nullopt, ""}));
    // Index 5 is the first website, after five apps; a website has no application info.
    EXPECT_FALSE(model->info(model->rules()[5]));
}

TEST_F(RulesFixture, NoOpChangesSaveNothingWhileRemovingAnUnknownTargetStillSaves) {
    seed({appRule("org.example.zeta", DictationMode::casual)});
    auto model = make();
    const DictationAppRule::Target zeta{Kind::app, "org.example.zeta"};
    const DictationAppRule::Target unknown{Kind::app, "org.example.unknown"};
    // Three changes without effect: the mode it already has, a category that is already unset, and
    // a mode for a target that has no rule. The last one must not create a rule either.
    model->setMode(DictationMode::casual, zeta);
    model->setCategory(std::nullopt, zeta);
    model->setMode(DictationMode::formal, unknown);
    EXPECT_EQ(writes, 0);
    model->remove(unknown);
    EXPECT_GT(writes, 0);
    EXPECT_EQ(model->rules().size(), 1);
}

TEST_F(RulesFixture, AddingAnExistingTargetReplacesItInSortedPlaceAndItsInfo) {
    seed({appRule("org.example.zeta", DictationMode::casual), appRule("org.example.two", DictationMode::plain)});
    auto model = make();
    // The identifier differs from the stored one in case and still meets the same rule. The name
    // given here takes the place of "Zeta", which moves the rule from behind "Tool 2" to the
    // front.
    model->add(appRule("org.example.Zeta", DictationMode::formal), DictationAppInfo{"Aardvark", "/x.desktop", ""});
    EXPECT_EQ(ids(model->rules()), (QStringList{"app:org.example.zeta", "app:org.example.two"}));
    EXPECT_EQ(model->rules()[0].mode, DictationMode::formal);
    EXPECT_EQ(model->info(model->rules()[0])->name, QStringLiteral("Aardvark"));
    // The saved form uses the lower-case identifier as its key, so the old casual entry is
    // overwritten and not joined by a second one.
    EXPECT_EQ(DictationOverrideStore::loadModeOverrides(store).byBundleID.value(QStringLiteral("org.example.zeta")), DictationMode::formal);
}

TEST_F(RulesFixture, ARuleBackOnAutomaticStaysUntilTheNextLoad) {
    seed({appRule("org.example.zeta", DictationMode::casual, AppCategory::chat)});
    auto model = make();
    const DictationAppRule::Target zeta{Kind::app, "org.example.zeta"};
    // Once both choices are taken back the rule says nothing, but its row stays in the open list
    // so that it does not vanish while being edited. Nothing of it remains to be loaded, so a
    // second model starts empty.
    model->setMode(std::nullopt, zeta);
    model->setCategory(std::nullopt, zeta);
    model->setCategory(std::nullopt, zeta);
    EXPECT_EQ(model->rules().size(), 1);
    EXPECT_TRUE(make()->rules().isEmpty());
}

TEST_F(RulesFixture, ARowsAutomaticStyleFollowsItsTypeWhileItsAutomaticTypeStaysDetected) {
    seed({appRule("org.telegram.desktop", DictationMode::plain)});
    auto model = make();
    // Reads the rows anew on each call, so it sees the effect of a change made in between.
    const auto firstOptions = [&](const char* key) {
        return model->rows()[0].toMap()[QString::fromLatin1(key)].toStringList().first();
    };
    EXPECT_EQ(firstOptions("styleOptions"), QStringLiteral("Automatic (Casual)"));
    EXPECT_EQ(firstOptions("typeOptions"), QStringLiteral("Automatic (Chat)"));
    model->setCategoryAt(QStringLiteral("app:org.telegram.desktop"), 2);  // Email
    // The automatic style follows the type chosen by the user, so Email turns Casual into Formal.
    // The automatic type goes on naming what was detected for the app, which is Chat whatever was
    // chosen.
    EXPECT_EQ(firstOptions("styleOptions"), QStringLiteral("Automatic (Formal)"));
    EXPECT_EQ(firstOptions("typeOptions"), QStringLiteral("Automatic (Chat)"));
    EXPECT_EQ(model->rows()[0].toMap()[QStringLiteral("category")].toInt(), 2);
    // The stored mode is still plain, at index 3 of the styles; choosing a type does not touch it.
    EXPECT_EQ(model->rows()[0].toMap()[QStringLiteral("mode")].toInt(), 3);
}

TEST_F(RulesFixture, EqualNamesKeepTheirOrder) {
    apps.apps.push_back({"org.example.Zeta2", "zeta2", "Zeta", "", false, "/apps/zeta2.desktop"});
    auto model = make();
    // Both apps are named "Zeta", so the name cannot order them. The sort has to keep zeta2 in
    // front, as it was passed in, although its identifier is the longer one.
    const auto sorted = model->sorted({appRule("org.example.zeta2", DictationMode::casual),
                                       appRule("org.example.two", DictationMode::plain),
                                       appRule("org.example.zeta", DictationMode::prompt)});
    EXPECT_EQ(ids(sorted), (QStringList{"app:org.example.two", "app:org.example.zeta2", "app:org.example.zeta"}));
}

TEST_F(RulesFixture, RowActionsChangeInPlaceAndRemovingTheLastRuleEmptiesTheStore) {
    seed({appRule("org.example.zeta", DictationMode::casual)});
    auto model = make();
    model->add(siteRule("z.example.com", DictationMode::plain), std::nullopt);
    const DictationAppRule::Target zeta{Kind::app, "org.example.zeta"};
    // Row actions name their rule by its identifier and not by its position, so they still find
    // the right one after the list is sorted again. The website comes after the app, which leaves
    // the app at index 0.
    model->setModeAt(QStringLiteral("app:org.example.zeta"), 1);
    EXPECT_EQ(model->rules()[0].mode, DictationMode::formal);
    model->setCategoryAt(QStringLiteral("app:org.example.zeta"), 2);
    EXPECT_EQ(model->rules()[0].category, AppCategory::email);
    model->removeAt(QStringLiteral("web:z.example.com"));
    EXPECT_EQ(ids(model->rules()), QStringList{"app:org.example.zeta"});
    model->remove(zeta);
    EXPECT_TRUE(model->rules().isEmpty());
    // The key itself is gone from the store, not left behind with an empty value.
    EXPECT_FALSE(store.storedValue(DictationOverrideStore::modeOverridesKey));
}


// Adds the group header, so callers pass just the key lines. The assertion has to sit in a
// function returning void and leaves this helper alone: the calling test goes on, although it is
// marked as failed.
void writeEntry(const QString& folder, const QString& file, const QString& keys) {
    QDir().mkpath(QFileInfo(folder + QLatin1Char('/') + file).path());
    QFile entry(folder + QLatin1Char('/') + file);
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write(QStringLiteral("[Desktop Entry]\n%1").arg(keys).toUtf8());
}

// A user and a system applications folder, and a /proc whose processes run programs.
struct ScanFixture : ::testing::Test {
    testing::TempDir dir;
    QString user = QString::fromStdString((dir / "user/applications").string());
    QString system = QString::fromStdString((dir / "system/applications").string());
    QString proc = QString::fromStdString((dir / "proc").string());
    platform::FakeWorkspace workspace;

    // Nine entries, of which four may be listed. One Editor is shadowed by the user's copy, one
    // Tool 2 differs from the other in case alone, and the app's own entry, the hidden helper and
    // the link are left out: 9 - 5 = 4.
    void SetUp() override {
        QDir().mkpath(system);
        QDir().mkpath(user);
        writeEntry(system, "org.example.Editor.desktop", "Type=Application\nName=Editor\nExec=editor\n");
        writeEntry(user, "org.example.Editor.desktop", "Type=Application\nName=Editor (mine)\nExec=my-editor\n");
        writeEntry(system, "org.example.Tool10.desktop", "Type=Application\nName=Tool 10\nExec=t10\n");
        writeEntry(system, "org.example.Tool2.desktop", "Type=Application\nName=Tool 2\nExec=t2\n");
        writeEntry(system, "ORG.EXAMPLE.TOOL2.desktop", "Type=Application\nName=Tool 2\nExec=t2b\n");
        writeEntry(system, "app.corvana.orbly.desktop", "Type=Application\nName=Orbly\nExec=orbly\n");
        writeEntry(system, "helper.desktop", "Type=Application\nName=Helper\nNoDisplay=true\nExec=helper\n");
        writeEntry(system, "link.desktop", "Type=Link\nName=Link\nURL=https://example.com\n");
        writeEntry(system, "firefox-esr.desktop", "Type=Application\nName=Firefox ESR\nExec=firefox-esr %u\n");
    }
    // Makes `proc/<pid>/exe` a link to the program, as Linux does for a process, and gives that
    // process a window. The program need not exist, since the link's target is what matters. Calls
    // add up, so a test can have several apps running.
    void runs(int pid, const QString& program) {
        QDir().mkpath(proc + QStringLiteral("/%1").arg(pid));
        QFile::link(program, proc + QStringLiteral("/%1/exe").arg(pid));
        auto windows = workspace.windows.value_or(std::vector<platform::WindowInfo>{});
        windows.push_back(platform::WindowInfo{WindowSnapshot{pid, 0, 1, {}}, false});
        workspace.windows = windows;
    }
    // Joins the running apps and the scanned ones, with the running ones in front, and then
    // removes repeats and the app's own entry. The user folder stands before the system folder in
    // both lookups, which lets the user's copy of an entry win.
    std::vector<DictationInstalledApp> scan() {
        platform::AppIdentityResolver resolver({user, system}, proc, QStringLiteral("en_US"), {});
        auto joined = DictationInstalledApps::runningApps(workspace, resolver);
        const auto scanned = DictationInstalledApps::scanApplicationFolders({user, system});
        joined.insert(joined.end(), scanned.begin(), scanned.end());
        return DictationInstalledApps::uniqueSorted(joined, QString::fromLatin1(DictationInstalledApps::ownBundleID));
    }
    static QStringList listed(const std::vector<DictationInstalledApp>& apps) {
        QStringList list;
        for (const auto& app : apps) {
            list << app.name + QLatin1Char('=') + app.id();
        }
        return list;
    }
};

TEST_F(ScanFixture, ListsEachApplicationOnceByNameWithoutOrblyOrHiddenEntries) {
    const auto apps = scan();
    // The user's copy shadows the system one; identifiers differing in case count once;
    // "Tool 2" before "Tool 10"; a known counterpart carries its bundle identifier.
    EXPECT_EQ(listed(apps), (QStringList{"Editor (mine)=org.example.editor", "Firefox ESR=org.mozilla.firefox",
                                         "Tool 2=org.example.tool2", "Tool 10=org.example.tool10"}))
        << listed(apps).join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(apps[0].path, user + QStringLiteral("/org.example.Editor.desktop"));
}

TEST_F(ScanFixture, ARunningAppComesFirstAndAMissingUserFolderChangesNothingElse) {
    // Without the user's copy the system's Editor shows again, under its plain name.
    QDir(user).removeRecursively();
    runs(42, QStringLiteral("/usr/bin/editor"));
    // No entry runs this program, so it adds nothing to the list.
    runs(43, QStringLiteral("/usr/bin/unknown-program"));
    const auto apps = scan();
    ASSERT_FALSE(apps.empty());
    EXPECT_EQ(apps[0].name, QStringLiteral("Editor"));
    EXPECT_EQ(apps[0].path, system + QStringLiteral("/org.example.Editor.desktop"));
    // Editor is both running and installed and still counts once, beside Firefox ESR, Tool 2 and
    // Tool 10.
    EXPECT_EQ(apps.size(), 4u);
}

TEST_F(ScanFixture, AChosenFileIsTakenOnlyWhenItIsAnApplicationThatShows) {
    struct Case {
        const char* file;
        bool taken;
    };
    // One entry that shows, one hidden by NoDisplay, one that is a link and not an application,
    // and one file that does not exist.
    for (const Case c : {Case{"firefox-esr.desktop", true}, Case{"helper.desktop", false}, Case{"link.desktop", false},
                         Case{"missing.desktop", false}}) {
        const auto app = DictationInstalledApps::fromDesktopFile(system + QLatin1Char('/') + QString::fromLatin1(c.file));
        EXPECT_EQ(app.has_value(), c.taken) << c.file;
    }
    EXPECT_EQ(DictationInstalledApps::fromDesktopFile(system + QStringLiteral("/firefox-esr.desktop"))->bundleID,
              QStringLiteral("org.mozilla.firefox"));
}

// The sheet over a fixed list (its scan is the fixture's above).
struct SheetFixture : ::testing::Test {
    platform::FakeWorkspace workspace;
    platform::FakeInstalledApps installed;
    std::optional<QString> chosen;
    QList<std::pair<DictationAppRule, std::optional<DictationAppInfo>>> added;
    int dismissed = 0;

    std::unique_ptr<DictationAddAppRuleSheet> make(DictationAppRuleKind kind) {
        DictationAddAppRuleSheet::Environment env{
            workspace, installed, {}, [this] { return chosen; },
            [this](const DictationAppRule& rule, const std::optional<DictationAppInfo>& info) { added.append({rule, info}); },
            [this] { ++dismissed; }};
        auto sheet = std::make_unique<DictationAddAppRuleSheet>(kind, std::move(env));
        sheet->setApps({{"org.telegram.desktop", "Telegram", "/a/telegram.desktop", "telegram"},
                        {"org.example.Editor", "Editor", "/a/editor.desktop", ""}});
        return sheet;
    }
};

TEST_F(SheetFixture, NothingSelectedAddsNothingAndNamesPlainAndOther) {
    auto sheet = make(DictationAppRuleKind::app);
    EXPECT_FALSE(sheet->canAdd());
    EXPECT_FALSE(sheet->showsHint());
    EXPECT_EQ(sheet->styleOptions().first(), QStringLiteral("Automatic (Plain)"));
    EXPECT_EQ(sheet->typeOptions().first(), QStringLiteral("Automatic (Other)"));
    // `addRule` checks for itself whether a rule can be made, so calling it without a selection is
    // harmless.
    sheet->addRule();
    EXPECT_TRUE(added.isEmpty());
}

TEST_F(SheetFixture, AChatAppNeedsAChoiceAndItsStyleFollowsTheType) {
    auto sheet = make(DictationAppRuleKind::app);
    sheet->setSelection(QStringLiteral("org.telegram.desktop"));
    // A selected app with neither a style nor a type would give a rule that changes nothing, so
    // the sheet shows its hint and refuses to add.
    EXPECT_TRUE(sheet->showsHint());
    EXPECT_FALSE(sheet->canAdd());
    EXPECT_EQ(sheet->styleOptions().first(), QStringLiteral("Automatic (Casual)"));
    EXPECT_EQ(sheet->typeOptions().first(), QStringLiteral("Automatic (Chat)"));
    sheet->setCategory(2);  // Email
    EXPECT_EQ(sheet->styleOptions().first(), QStringLiteral("Automatic (Formal)"));
    EXPECT_EQ(sheet->typeOptions().first(), QStringLiteral("Automatic (Chat)"));
    // The type alone is enough for a rule. The style stays automatic and is handed over as no
    // mode, not as the Formal shown in the list.
    ASSERT_TRUE(sheet->canAdd());
    sheet->addRule();
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0].first.mode, std::nullopt);
    EXPECT_EQ(added[0].first.category, AppCategory::email);
    EXPECT_EQ(added[0].second, (DictationAppInfo{"Telegram", QStringLiteral("/a/telegram.desktop"), "telegram"}));
    EXPECT_EQ(dismissed, 1);
}

TEST_F(SheetFixture, ATypedAddressGivesItsBareHostOrNoRule) {
    struct Case {
        const char* typed;
        std::optional<QString> host;
    };
    for (const Case& c : {Case{"HTTPS://www.Example.com:8080/path", QStringLiteral("example.com")},
                          Case{"intranet", std::nullopt}, Case{"localhost", QStringLiteral("localhost")}}) {
        auto sheet = make(DictationAppRuleKind::website);
        sheet->setHost(QString::fromUtf8(c.typed));
        // A style is chosen so that a missing rule can be blamed on the address alone.
        sheet->setMode(1);
        const auto rule = sheet->proposedRule();
        EXPECT_EQ(rule ? std::optional(rule->target.value) : std::nullopt, c.host) << c.typed;
        sheet->addRule();
    }
    // "intranet" added nothing, which leaves two of the three. A website's rule comes without
    // application info.
    ASSERT_EQ(added.size(), 2);
    EXPECT_FALSE(added[0].second);
}

TEST_F(SheetFixture, SearchTrimsAndMatchesIdentifiersWhileTheChosenFileStaysOnTopOnce) {
    testing::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    writeEntry(folder, "org.example.Editor.desktop", "Type=Application\nName=My Editor\nExec=e\n");
    auto sheet = make(DictationAppRuleKind::app);
    // The query is trimmed and compared without regard to case. "telegram.desk" is not part of the
    // name "Telegram" but of the identifier org.telegram.desktop, so the match shows that
    // identifiers are searched too.
    sheet->setQuery(QStringLiteral("  TELEGRAM.desk \t"));
    ASSERT_EQ(sheet->rows().size(), 1);
    EXPECT_EQ(sheet->rows()[0].toMap()[QStringLiteral("name")], QStringLiteral("Telegram"));

    // The picked file has the identifier of the listed Editor under another name. It goes to the
    // top and is selected although the query does not match it, which makes two rows with
    // Telegram.
    chosen = folder + QStringLiteral("/org.example.Editor.desktop");
    sheet->chooseOtherApp();
    const auto rows = sheet->rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toMap()[QStringLiteral("name")], QStringLiteral("My Editor"));
    EXPECT_EQ(sheet->selection(), QStringLiteral("org.example.editor"));
    sheet->setQuery({});
    // Without a query there are still two rows: the picked "My Editor" stands in for the listed
    // "Editor" and does not appear beside it.
    EXPECT_EQ(sheet->rows().size(), 2);
    // Searching the selected app away keeps it selected.
    sheet->setSelection(QStringLiteral("org.telegram.desktop"));
    sheet->setQuery(QStringLiteral("nothing"));
    sheet->setMode(0);
    sheet->addRule();
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0].first.target.value, QStringLiteral("org.telegram.desktop"));
}

}  // namespace
}  // namespace orbly
