/*
 * Tests the settings model and its plan sheet without any QML, on config files in the fixture's
 * folders. startPlanning() either opens a sheet that holds a plan or leaves an error text on the
 * model; the sheet's primary() then applies the plan and closes, or stays open with an error of
 * its own. The tests walk that path and read status, titles and settings after the steps. A fresh
 * review brings a new sheet object, so code that keeps a pointer to the old one must expect it to
 * be replaced.
 */
#include "app/agents/agents_settings_model.h"

#include "kit/agents/codex_config_editor.h"
#include "tests/app/agents/agent_hooks_installer_fixture.h"
#include "tests/kit/agents/settings_corpus.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace orbly {
namespace {

namespace fs = std::filesystem;
using Status = AgentHooksInstaller::Status;
using testing::writeBytes;

class AgentsSettingsModelTest : public testing::AgentHooksFixture {
protected:
    // Built on the first call, so a test can put its config files in place before the first
    // refresh().
    AgentsSettingsModel& model() {
        if (!model_) {
            AgentsSettingsModel::Environment env;
            env.settings = &settings;
            env.installer = installer().environment();
            env.openUrl = [this](const QUrl& url) {
                opened.append(url);
                return true;
            };
            model_ = std::make_unique<AgentsSettingsModel>(std::move(env));
            model_->refresh();
        }
        return *model_;
    }
    // Asked for anew each time, as it is null while no sheet is open and changes when another plan
    // replaces the old one.
    AgentHookPlanSheetModel* sheet() { return model().planSheet(); }

    // Declared before model_, whose openUrl callback appends to it, so it outlives the model.
    QList<QUrl> opened;
    std::unique_ptr<AgentsSettingsModel> model_;
};

// A refused plan leaves a text and no sheet. The next plan that succeeds clears the text, even
// though it is for the other agent.
TEST_F(AgentsSettingsModelTest, PlanningFailureIsShownUntilTheNextPlan) {
    writeConfig(CodingAgent::codex, "notify = [\"say\"]\n");
    model().startPlanning(QStringLiteral("codex"), false);
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(model().planError(), QStringLiteral("Codex already runs another notify program. Orbly won't replace it."));
    EXPECT_EQ(model().status(CodingAgent::codex), Status::blocked);

    model().startPlanning(QStringLiteral("claude"), false);
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(model().planError(), QString());
}

TEST_F(AgentsSettingsModelTest, ApplyingClosesTheSheetAndRefreshes) {
    // The toggle stays disabled until hooks are installed; the install below enables it.
    EXPECT_FALSE(model().showWorkingEnabled());
    model().startPlanning(CodingAgent::claude, false);
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->primaryTitle(), QStringLiteral("Install"));
    EXPECT_FALSE(sheet()->showBackups());
    // Applying finishes inside this call: the sheet is gone and the status is up to date on
    // return, so no events need to run.
    sheet()->primary();
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(model().status(CodingAgent::claude), Status::installed);
    EXPECT_TRUE(model().showWorkingEnabled());
    EXPECT_TRUE(hooksActive());

    // The toggle writes the default the overlay reads; absent means shown.
    EXPECT_TRUE(model().showWorking());
    model().setShowWorking(false);
    EXPECT_EQ(settings.value(QStringLiteral("agentShowWorking")), QVariant(false));
    EXPECT_FALSE(model().showWorking());

    // The uninstall backs up, so the sheet after it offers the backups.
    model().startPlanning(CodingAgent::claude, true);
    sheet()->primary();
    model().startPlanning(CodingAgent::claude, false);
    ASSERT_TRUE(sheet()->showBackups());
    sheet()->openBackups();
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(backups().string()))});
}

TEST_F(AgentsSettingsModelTest, ChangedFileAsksForAFreshReview) {
    writeConfig(CodingAgent::claude, testing::kTypical);
    model().startPlanning(CodingAgent::claude, false);
    // The model lets go of this sheet further down. A QPointer turns null if the object is
    // deleted, where a plain pointer would dangle.
    QPointer<AgentHookPlanSheetModel> first = sheet();
    // One more line feed is enough to count as a change since the preview. The same sheet then
    // stays open, with the error and a button that asks for a new plan.
    writeBytes(config(CodingAgent::claude), testing::kTypical.toStdString() + "\n");
    first->primary();
    ASSERT_EQ(sheet(), first.data());
    EXPECT_EQ(first->error(), QStringLiteral("The file changed since the preview. Review the new changes."));
    EXPECT_TRUE(first->needsReview());
    EXPECT_EQ(first->primaryTitle(), QStringLiteral("Review Again"));
    EXPECT_TRUE(first->primaryEnabled());

    // The button now starts a new review. The old sheet closes at once, but the new plan comes
    // through the event loop, so there is no sheet until processEvents() has run.
    first->primary();
    EXPECT_EQ(sheet(), nullptr);
    QCoreApplication::processEvents();
    ASSERT_NE(sheet(), nullptr);
    EXPECT_NE(sheet()->planId(), first->planId());
    EXPECT_FALSE(sheet()->plan().isUninstall);
    EXPECT_EQ(sheet()->error(), QString());
    EXPECT_FALSE(sheet()->needsReview());
    // The new plan starts from the file as it is now, extra line feed included.
    EXPECT_EQ(sheet()->plan().oldText, testing::kTypical + "\n");
    // Another failure leaves the apply button for another try.
    fs::create_directories(support().parent_path());
    // A plain file at the support() path makes the apply fail for a reason other than a changed
    // file, so the error is set while needsReview() stays false.
    writeBytes(support(), "");
    sheet()->primary();
    ASSERT_NE(sheet(), nullptr);
    EXPECT_FALSE(sheet()->error().isEmpty());
    EXPECT_FALSE(sheet()->needsReview());
    EXPECT_EQ(sheet()->primaryTitle(), QStringLiteral("Install"));
    EXPECT_TRUE(sheet()->primaryEnabled());
}

TEST_F(AgentsSettingsModelTest, PlanWithoutChangesCannotBeAppliedUnlessAFinalLineFeedDiffers) {
    const AgentHooksInstaller owner = installer();
    struct Case {
        const char* name;
        std::optional<QByteArray> oldText;
        std::optional<QByteArray> newText;
        bool enabled;
    };
    // The button goes by bytes, the rows by lines. "{}\n" against "{}" gives no rows but still
    // enables the button; a button tied to the rows would refuse that change.
    const Case cases[] = {
        {"both absent", std::nullopt, std::nullopt, false},
        {"same bytes", QByteArray("{}\n"), QByteArray("{}\n"), false},
        {"only the final line feed", QByteArray("{}\n"), QByteArray("{}"), true},
        {"a change", QByteArray("a\n"), QByteArray("b\n"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Put together by hand, so cases such as two absent texts need no files.
        AgentHooksInstaller::Plan plan;
        plan.oldText = c.oldText;
        plan.newText = c.newText;
        plan.rows = AgentHooksInstaller::rowsFor(c.oldText, c.newText);
        const AgentHookPlanSheetModel sheet(owner, plan, {});
        EXPECT_EQ(sheet.primaryEnabled(), c.enabled);
        EXPECT_EQ(sheet.hasRows(), std::string(c.name) == "a change");
    }
}

}  // namespace
}  // namespace orbly
