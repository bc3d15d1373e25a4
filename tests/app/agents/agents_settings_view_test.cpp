/*
 * Tests the settings section and its plan sheet as they are drawn and clicked, with the real model
 * and installer behind them. load() builds the model and then the view over it; a test clicks,
 * presses keys or changes files, lets the window settle and reads items by object name. Clicks run
 * from view to model to file, and the checks look at both ends, the texts on screen and the status
 * in the model. Where a test changes files behind the model and then reads the rows, it calls
 * refresh() in between.
 */
#include "app/agents/agents_settings_model.h"

#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_theme_store.h"
#include "kit/agents/codex_config_editor.h"
#include "tests/app/agents/agent_hooks_installer_fixture.h"
#include "tests/kit/agents/settings_corpus.h"
#include "platform/observers/app_identity.h"
#include "tests/support/desktop_entry_fixture.h"
#include "tests/support/qml_test_helper.h"

#include <QColor>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace orbly {
namespace {

namespace fs = std::filesystem;
using testing::writeBytes;

const QUrl kSection(QStringLiteral("qrc:/Orbly/App/agents/qml/AgentsSettingsSection.qml"));

// The section over real files in a temporary home, offscreen; the sheet lies on the
// window's overlay, so look-ups walk the whole window.
class AgentsSettingsViewTest : public testing::AgentHooksFixture {
protected:
    // The override replaces the base set-up, so it has to call it. The theme goes onto the engine
    // before load() puts QML into it.
    void SetUp() override {
        AgentHooksFixture::SetUp();
        corvana::CorvanaThemeStore::attach(fixture.engine(), theme);
    }

    // Left to the tests and not done in SetUp(), so they can write the config files the section
    // starts from. The model has to exist first, because the view gets it as a property on
    // loading.
    void load() {
        AgentsSettingsModel::Environment env;
        env.settings = &settings;
        env.installer = installer().environment();
        env.openUrl = [this](const QUrl& url) {
            opened.append(url);
            return true;
        };
        // The test's own resolver, so an entry installed on the machine can't change what the
        // section shows.
        env.installedApps = apps.get();
        model = std::make_unique<AgentsSettingsModel>(std::move(env));
        corvana::prepareEngine(fixture.engine());
        ASSERT_TRUE(fixture.load(kSection, {{QStringLiteral("model"), QVariant::fromValue<QObject*>(model.get())},
                                            {QStringLiteral("width"), 560}}))
            << fixture.errors().toStdString();
        // Clicks are sent in window coordinates, so rows and sheet have to lie inside the window.
        fixture.window()->resize(600, 900);
        fixture.settle(20);
    }

    // Follows childItems(), the visual tree, which can differ from the QObject owners. Matches
    // come parent first and in child order, and diffRows() relies on that to list the rows as they
    // stand. Hidden items are left out, so an empty result can mean hidden or absent.
    QList<QQuickItem*> all(const QString& name, QQuickItem* under = nullptr) const {
        QList<QQuickItem*> found;
        // A std::function captured by reference lets the lambda call itself.
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->objectName() == name && item->isVisible()) {
                found << item;
            }
            for (QQuickItem* child : item->childItems()) {
                walk(child);
            }
        };
        walk(under ? under : fixture.window()->contentItem());
        return found;
    }
    QQuickItem* item(const QString& name, QQuickItem* under = nullptr) const {
        const auto found = all(name, under);
        return found.isEmpty() ? nullptr : found.first();
    }
    QString text(const QString& name, QQuickItem* under = nullptr) const {
        QQuickItem* found = item(name, under);
        return found ? found->property("text").toString() : QStringLiteral("<none>");
    }
    QQuickItem* row(CodingAgent agent) const {
        return item(QStringLiteral("agentRow_") + QString::fromLatin1(toString(agent).data()));
    }
    // "title" or "title (disabled)" for each button of the agent's row.
    QStringList buttons(CodingAgent agent) const {
        QStringList titles;
        for (QQuickItem* button : all(QStringLiteral("agentButton_install"), row(agent)) +
                                      all(QStringLiteral("agentButton_uninstall"), row(agent))) {
            titles << button->property("text").toString() + (button->isEnabled() ? "" : " (disabled)");
        }
        // Sorted, so the expected lists don't depend on the layout: "Uninstall…" comes before
        // "Update…" by its second letter.
        titles.sort();
        return titles;
    }
    // A null target fails the test but ends just this function, so the caller goes on. The
    // settling at the end lets the view react before the next check.
    void click(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(fixture.window(), Qt::LeftButton, {}, centre.toPoint());
        fixture.settle(20);
    }
    void clickButton(CodingAgent agent, const char* action) {
        click(item(QStringLiteral("agentButton_") + QString::fromLatin1(action), row(agent)));
    }
    // Not a plain read: it runs events first, so a sheet that is opening or closing can get there.
    // A loader without an item counts as not shown.
    bool sheetShown() {
        fixture.settle(20);
        QObject* popup = fixture.find(QStringLiteral("sheetLoader"));
        QObject* loaded = popup ? popup->property("item").value<QObject*>() : nullptr;
        return loaded && loaded->property("opened").toBool();
    }
    // What the diff shows, one string per row: "⋯ n unchanged lines", or number, marker and
    // text joined by "|".
    QStringList diffRows() const {
        // The first child of each loader is the row itself, either a folded row or a line with
        // three parts. An added first line reads "1|+|text"; an unchanged one reads "||text", as
        // its number and marker are empty. Loaders with no child yet are skipped.
        QStringList rows;
        for (QQuickItem* loader : all(QStringLiteral("diffRow"))) {
            QQuickItem* shown = loader->childItems().value(0);
            if (!shown) {
                continue;
            }
            if (shown->objectName() == QLatin1String("foldedRow")) {
                rows << shown->property("text").toString();
            } else {
                rows << text(QStringLiteral("lineNumber"), shown) + "|" + text(QStringLiteral("lineMarker"), shown) + "|" +
                            text(QStringLiteral("lineText"), shown);
            }
        }
        return rows;
    }

    // settings and dir belong to the base class, which is built first, so the initializers here
    // can use them.
    corvana::CorvanaThemeStore theme{settings};
    // The desktop entries of a folder of the test's own.
    QString appsRoot = QString::fromStdString((dir / "share").string());
    // Looks for entries in the applications folder under appsRoot. The model is given a plain
    // pointer to it, so it is declared before the model and outlives it.
    std::unique_ptr<platform::AppIdentityResolver> apps = std::make_unique<platform::AppIdentityResolver>(
        QStringList{appsRoot + QStringLiteral("/applications")}, QStringLiteral("/proc"), QStringLiteral("en_US"),
        QStringList{});
    std::unique_ptr<AgentsSettingsModel> model;
    QList<QUrl> opened;
    // Declared last so that it is destroyed first, while the model and theme its view uses still
    // exist.
    test::QmlFixture fixture;
};

// Takes the rows through their states. In the blocked and unreadable ones the install button stays
// but is disabled, and the help text says more than the status: it names the file to look at or to
// fix. The toggle is enabled for installed and for outdated hooks alike.
TEST_F(AgentsSettingsViewTest, RowsShowEachStatusWithItsTextsAndButtons) {
    struct Case {
        const char* name;
        CodingAgent agent;
        std::function<void()> setUp;
        QString status;
        QString help;
        QStringList buttons;
        bool toggleEnabled;
    };
    // A hook path other than the installer's own: the notify line still counts as Orbly's, but as
    // outdated, so the row offers Update as well as Uninstall.
    const QString other = QStringLiteral("/opt/Old Orbly/orbly-hook");
    const Case cases[] = {
        {"Claude Code, not installed", CodingAgent::claude, [] {}, "Approvals, activity and finished alerts",
         "Approvals, activity and finished alerts", {"Install Hooks…"}, false},
        {"Codex, not installed", CodingAgent::codex, [] {}, "Finished alerts", "Finished alerts", {"Install Hooks…"},
         false},
        {"installed", CodingAgent::claude,
         [&] { ASSERT_TRUE(installer().apply(*installer().planInstall(CodingAgent::claude))); },
         "Installed in ~/.claude/settings.json", "Installed in ~/.claude/settings.json", {"Uninstall…"}, true},
        {"outdated", CodingAgent::codex,
         [&] { writeConfig(CodingAgent::codex, CodexConfigEditor::notifyLine(other).toUtf8() + "\n"); },
         "Orbly moved since the hooks were installed", "Orbly moved since the hooks were installed",
         {"Uninstall…", "Update…"}, true},
        {"blocked", CodingAgent::codex, [&] { writeConfig(CodingAgent::codex, "notify = [\"say\", \"done\"]\n"); },
         "Codex already runs another notify program",
         "Orbly won't replace the notify program set in ~/.codex/config.toml.", {"Install Hooks… (disabled)"}, false},
        {"unreadable", CodingAgent::claude, [&] { writeConfig(CodingAgent::claude, "{"); },
         "~/.claude/settings.json can't be read safely",
         "Fix ~/.claude/settings.json (it must be valid) and reopen Settings.", {"Install Hooks… (disabled)"}, false},
    };
    // Loaded once; the cases then change the files under the live view.
    load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty home. Hooks left by the case before would show in the row
        // or keep the toggle, which both agents share, enabled.
        fs::remove_all(home);
        fs::remove_all(dir / "data");
        fs::create_directories(home);
        c.setUp();
        // The files changed behind the model, so it has to read them again before the rows can
        // follow.
        model->refresh();
        fixture.settle(20);
        // Has to hold before the look-ups below: a null row passed to them means the whole window,
        // and they could then find the other agent's items.
        ASSERT_NE(row(c.agent), nullptr);
        EXPECT_EQ(text(QStringLiteral("agentName"), row(c.agent)),
                  c.agent == CodingAgent::claude ? QStringLiteral("Claude Code") : QStringLiteral("Codex"));
        EXPECT_EQ(text(QStringLiteral("agentStatus"), row(c.agent)), c.status);
        EXPECT_EQ(item(QStringLiteral("agentStatus"), row(c.agent))->property("helpText").toString(), c.help);
        EXPECT_EQ(buttons(c.agent), c.buttons);
        EXPECT_EQ(item(QStringLiteral("showWorkingToggle"))->isEnabled(), c.toggleEnabled);
    }
    EXPECT_EQ(item(QStringLiteral("sectionHeader"))->property("title").toString(), QStringLiteral("Coding Agents"));
    EXPECT_EQ(text(QStringLiteral("sectionFooter")),
              QStringLiteral("Answer permission requests from the notch; hooks only talk to this computer."));
    EXPECT_EQ(text(QStringLiteral("showWorkingToggle")), QStringLiteral("Show while agents are working"));
}

TEST_F(AgentsSettingsViewTest, FailedPlanShowsItsTextInRedUnderTheRows) {
    // A top-level array is valid JSON but not the layout the installer edits, so planning gives a
    // text of its own, unlike the broken "{" above.
    writeConfig(CodingAgent::claude, "[]");
    load();
    // Checked before planning, to show that the text comes from the failed plan and not from
    // loading the section.
    EXPECT_EQ(item(QStringLiteral("planError")), nullptr);
    model->startPlanning(CodingAgent::claude, true);
    fixture.settle(20);
    QQuickItem* error = item(QStringLiteral("planError"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->property("text").toString(),
              QStringLiteral("settings.json has an unexpected layout. Orbly won't rewrite it."));
    EXPECT_EQ(error->property("color").value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(sheetShown());
}

TEST_F(AgentsSettingsViewTest, InstallSheetShowsTheFoldedDiffAndAppliesWithReturn) {
    // A line with markup shows as it is written.
    writeConfig(CodingAgent::codex, "a = \"<b>1</b>\"\nb = 2\nc = 3\n");
    load();
    clickButton(CodingAgent::codex, "install");
    ASSERT_TRUE(sheetShown());
    EXPECT_EQ(text(QStringLiteral("sheetTitle")), QStringLiteral("Install Codex Hooks"));
    EXPECT_EQ(text(QStringLiteral("sheetPath")), QStringLiteral("~/.codex/config.toml"));
    EXPECT_EQ(text(QStringLiteral("sheetExplanation")),
              QStringLiteral("A backup of the current file is saved first. Applies to new sessions."));
    const QString notify = CodexConfigEditor::notifyLine(QString::fromStdString(helper.string()));
    EXPECT_EQ(diffRows(), (QStringList{"1|+|" + notify, "||a = \"<b>1</b>\"", "||b = 2", "⋯ 1 unchanged line"}));
    // Index 1 is the line with the tags, right after the added one. The text property gives back
    // the source in either format, so the format needs its own check.
    QQuickItem* markup = all(QStringLiteral("lineText"))[1];
    EXPECT_EQ(markup->property("textFormat").toInt(), int(Qt::PlainText));
    // No backup exists before the first install, so there is no button for them; the uninstall
    // sheet below has it.
    EXPECT_EQ(item(QStringLiteral("showBackupsButton")), nullptr);
    EXPECT_EQ(text(QStringLiteral("primaryButton")), QStringLiteral("Install"));
    EXPECT_FALSE(item(QStringLiteral("noChanges")));

    // Return has to work as soon as the sheet is open, without a click into it. sheetShown() then
    // runs events, so the sheet has time to close before the status is read.
    QTest::keyClick(fixture.window(), Qt::Key_Return);
    EXPECT_FALSE(sheetShown());
    EXPECT_EQ(model->status(CodingAgent::codex), AgentHooksInstaller::Status::installed);
    EXPECT_TRUE(item(QStringLiteral("showWorkingToggle"))->isEnabled());

    // Uninstalling shows the removal with its number and a minus sign; a backup now exists.
    clickButton(CodingAgent::codex, "uninstall");
    ASSERT_TRUE(sheetShown());
    EXPECT_EQ(text(QStringLiteral("sheetTitle")), QStringLiteral("Uninstall Codex Hooks"));
    EXPECT_EQ(text(QStringLiteral("sheetExplanation")),
              QStringLiteral("Only Orbly's entries are removed. A backup is saved first."));
    // value(0) gives an empty string when there are no rows, so the check fails cleanly. The
    // marker is the real minus sign U+2212, not a hyphen.
    EXPECT_EQ(diffRows().value(0), "1|\u2212|" + notify);
    ASSERT_NE(item(QStringLiteral("showBackupsButton")), nullptr);
    click(item(QStringLiteral("showBackupsButton")));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(backups().string()))});
    // Escape is Cancel: nothing written.
    QTest::keyClick(fixture.window(), Qt::Key_Escape);
    EXPECT_FALSE(sheetShown());
    EXPECT_EQ(model->status(CodingAgent::codex), AgentHooksInstaller::Status::installed);
}

// The explanation depends on where the file came from. A missing one will be created, and one that
// Orbly created is removed whole, while the user's own file in the test above loses just Orbly's
// entries.
TEST_F(AgentsSettingsViewTest, ExplanationsForCreatedAndMissingFiles) {
    load();
    clickButton(CodingAgent::codex, "install");
    ASSERT_TRUE(sheetShown());
    EXPECT_EQ(text(QStringLiteral("sheetExplanation")),
              QStringLiteral("The file doesn't exist yet and will be created. Applies to new sessions."));
    click(item(QStringLiteral("primaryButton")));
    ASSERT_FALSE(sheetShown());

    clickButton(CodingAgent::codex, "uninstall");
    ASSERT_TRUE(sheetShown());
    EXPECT_EQ(text(QStringLiteral("sheetExplanation")),
              QStringLiteral("Orbly created this file, so it will be removed. A backup is saved first."));
    click(item(QStringLiteral("cancelButton")));
    ASSERT_FALSE(sheetShown());

    // Uninstalling when the file is gone: nothing to show and nothing to apply.
    fs::remove(config(CodingAgent::codex));
    // Asked of the model directly and without a refresh() after the removal; the plan itself finds
    // that the file is gone.
    model->startPlanning(CodingAgent::codex, true);
    ASSERT_TRUE(sheetShown());
    EXPECT_EQ(text(QStringLiteral("noChanges")), QStringLiteral("No changes"));
    EXPECT_TRUE(diffRows().isEmpty());
    EXPECT_EQ(text(QStringLiteral("primaryButton")), QStringLiteral("Uninstall"));
    // The button keeps its title but is disabled, since old and new state are the same and there
    // is nothing to write.
    EXPECT_FALSE(item(QStringLiteral("primaryButton"))->isEnabled());
}

TEST_F(AgentsSettingsViewTest, ChangedFileTurnsTheButtonIntoReviewAgain) {
    writeConfig(CodingAgent::claude, testing::kTypical);
    load();
    clickButton(CodingAgent::claude, "install");
    ASSERT_TRUE(sheetShown());
    // Kept as a string, because the sheet it comes from has been replaced by the time the ids are
    // compared.
    const QString firstId = model->planSheet()->planId();
    // Written while the sheet is open, so the file no longer matches the plan and the next click
    // has to report that and not apply.
    writeBytes(config(CodingAgent::claude), testing::kTypical.toStdString() + "\n");
    click(item(QStringLiteral("primaryButton")));
    ASSERT_TRUE(sheetShown());
    EXPECT_EQ(text(QStringLiteral("sheetError")), QStringLiteral("The file changed since the preview. Review the new changes."));
    EXPECT_EQ(item(QStringLiteral("sheetError"))->property("color").value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(text(QStringLiteral("primaryButton")), QStringLiteral("Review Again"));

    // The sheet closes and a new plan of the file as it is now opens in its place.
    click(item(QStringLiteral("primaryButton")));
    // The new plan arrives through the event loop, so this polls. The null check comes first
    // because no sheet is open in between, and the id check keeps the old sheet from passing as
    // the new one.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return model->planSheet() && model->planSheet()->planId() != firstId && sheetShown(); }));
    EXPECT_EQ(item(QStringLiteral("sheetError")), nullptr);
    EXPECT_EQ(text(QStringLiteral("primaryButton")), QStringLiteral("Install"));
    // The file has not changed since the second plan, so this time the same button applies it.
    click(item(QStringLiteral("primaryButton")));
    EXPECT_FALSE(sheetShown());
    EXPECT_EQ(model->status(CodingAgent::claude), AgentHooksInstaller::Status::installed);
}

// The button follows the desktop entry both ways, from absent to present and back, and a click has
// to run the entry's command.
TEST_F(AgentsSettingsViewTest, RunnockIsOfferedOnlyWhileItsEntryIsInstalledAndOpensIt) {
    load();
    EXPECT_EQ(item(QStringLiteral("runnockButton")), nullptr) << "no Runnock entry, no button";

    // Installed while the app runs: the section shows it once it is on screen again.
    testing::MarkerDesktopEntry entry(appsRoot, QStringLiteral("app.corvana.runnock"), QStringLiteral("Runnock"));
    // Makes the model look for the entry again, so the button can appear without loading the view
    // anew.
    model->refresh();
    fixture.settle(20);
    QQuickItem* button = item(QStringLiteral("runnockButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Manage Sessions in Runnock…"));
    click(button);
    // The command runs on its own after the click, so its marker has to be waited for. An empty
    // list means that none came.
    const QStringList lines = entry.waitForMarker();
    ASSERT_FALSE(lines.isEmpty()) << "the entry's Exec did not run";
    EXPECT_EQ(lines.front(), entry.marker());

    // Removed by hand while entry is still in scope, so the button's disappearance can be checked
    // within the test.
    QFile::remove(entry.applications() + QStringLiteral("/app.corvana.runnock.desktop"));
    model->refresh();
    fixture.settle(20);
    EXPECT_EQ(item(QStringLiteral("runnockButton")), nullptr);
}

}  // namespace
}  // namespace orbly
