// The palette's keyboard model and run rule over a context of its own.
#include "app/palette/palette_view_model.h"
#include "app/palette/shortcut_runner.h"
#include "kit/foundation/settings_store.h"
#include "tests/app/palette/palette_fixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace orbly {
namespace {

using testing::PaletteTimers;
using testing::waitFor;
using testing::writeScript;

PaletteContext::Tab tab(NotchTab which, const char* title) {
    return {which, QString::fromLatin1(title), QStringLiteral("symbol")};
}

// Drives the view model without any view. The context is plain data that a test may change, and
// closing, beeping and performing only write to the log, so both the calls and their order can be
// compared.
class PaletteViewModelTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // No test here calls advance(), so the clock stands still and tasks the runner schedules
    // through it stay queued.
    PaletteTimers timers;
    MemorySettingsStore settings;
    PaletteContext context;
    std::vector<std::string> log;
    // Counts how often the model asks for its context, which tells ranking over a held context
    // from reading it again.
    int contextReads = 0;
    std::unique_ptr<AppShortcutRunner> runner;
    std::unique_ptr<PaletteViewModel> model;

    PaletteViewModelTest() {
        // Three rows with nothing typed: clear shelf, open home, open shelf.
        context.tabs = {tab(NotchTab::home, "Home"), tab(NotchTab::shelf, "Shelf")};
        AppShortcutRunner::Environment runnerEnv;
        runnerEnv.folder = dir.path();
        runnerEnv.clock = &timers.clock;
        runnerEnv.scheduler = timers.scheduler();
        runnerEnv.settings = &settings;
        runner = std::make_unique<AppShortcutRunner>(std::move(runnerEnv));
        PaletteViewModel::Environment env;
        // Each call hands out a copy of the test's context with the runner's current shortcuts
        // added. A change to the member therefore reaches the model only when it asks again.
        env.context = [this] {
            ++contextReads;
            PaletteContext now = context;
            now.shortcuts = runner->available();
            return now;
        };
        env.perform = [this](const NotchCommand& command) {
            // Only a command that opens a panel on a given tab is logged with that tab's name.
            // Others leave just "perform".
            const auto* open = command.as<NotchCommand::OpenPanel>();
            log.push_back(open && open->tab ? "perform open " + toString(*open->tab).toStdString() : "perform");
            return true;
        };
        env.close = [this] { log.push_back("close"); };
        env.beep = [this] { log.push_back("beep"); };
        env.runner = runner.get();
        // Built last, because its environment refers to the runner. It is also the last member, so
        // it is destroyed before the runner.
        model = std::make_unique<PaletteViewModel>(std::move(env));
    }
    QStringList ids() const {
        QStringList ids;
        for (const PaletteItem& item : model->items()) {
            ids.append(item.id);
        }
        return ids;
    }
};

TEST_F(PaletteViewModelTest, ArrowsWrapAroundTheClampedHighlight) {
    ASSERT_EQ(ids(), (QStringList{"shelf-clear", "open-home", "open-shelf"}));
    struct Case {
        int from;
        const char* keys;
        int to;
    };
    // With three rows the valid range is 0 to 2. From 1, two steps down go to 2 and then wrap to
    // 0. A selection of 7 counts as 2 before the key applies, so down gives 0 and up gives 1.
    const std::vector<Case> cases = {
        {1, "DD", 0}, {0, "U", 2}, {2, "D", 0}, {0, "DDDD", 1}, {7, "D", 0}, {7, "U", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + " from " + std::to_string(c.from));
        model->setSelection(c.from);
        for (const char* key = c.keys; *key; ++key) {
            *key == 'D' ? model->moveDown() : model->moveUp();
        }
        EXPECT_EQ(model->highlighted(), c.to);
    }
}

TEST_F(PaletteViewModelTest, AShrunkenListHighlightsItsLastRowAndReturnRunsIt) {
    // The last of three rows. After the shelf tab goes, one row is left and this selection points
    // past it, so the highlight falls back to row 0.
    model->setSelection(2);
    context.tabs = {tab(NotchTab::home, "Home")};
    model->refreshContext();
    ASSERT_EQ(ids(), (QStringList{"open-home"}));
    EXPECT_EQ(model->highlighted(), 0);
    model->submit();
    // The order matters: the palette closes before the command is performed.
    EXPECT_EQ(log, (std::vector<std::string>{"close", "perform open home"}));
}

TEST_F(PaletteViewModelTest, TypingRanksWithTheHeldContextAndResetsTheHighlight) {
    // Taken after the constructor, so reads made while building the model do not count.
    const int reads = contextReads;
    model->setSelection(2);
    model->setQuery("she");
    EXPECT_EQ(model->highlighted(), 0);
    EXPECT_EQ(ids().value(0), "open-shelf");
    model->setSelection(1);
    model->setQuery("shel");
    // Checks the stored selection and not just the highlight: with a single row left, clamping
    // alone would also give a highlight of 0.
    EXPECT_EQ(model->selection(), 0);
    EXPECT_EQ(contextReads, reads);
}

TEST_F(PaletteViewModelTest, ReturnOnAnEmptyListBeeps) {
    model->setQuery("zzzzqqq");
    ASSERT_TRUE(model->items().isEmpty());
    // -1 stands for no row. Return then only beeps, and the palette is not closed.
    EXPECT_EQ(model->highlighted(), -1);
    model->submit();
    EXPECT_EQ(log, (std::vector<std::string>{"beep"}));
}

TEST_F(PaletteViewModelTest, PinnedShortcutsShowOnlyForABlankQuery) {
    settings.setValue(AppShortcutRunner::favoritesKey, QStringLiteral("Backup\nDeploy"));
    model->reset();
    const QStringList pinned{"Backup", "Deploy"};
    struct Case {
        const char* query;
        bool shown;
    };
    // A query of spaces and tabs counts as blank, while " x " does not. The last case shows that
    // the chips come back after text was typed.
    for (const Case& c : {Case{"", true}, Case{"b", false}, Case{"  \t", true}, Case{" x ", false}, Case{"", true}}) {
        SCOPED_TRACE(c.query);
        model->setQuery(QString::fromLatin1(c.query));
        EXPECT_EQ(model->pinned(), c.shown ? pinned : QStringList());
    }
}

TEST_F(PaletteViewModelTest, HoverMovesTheHighlight) {
    model->hoverRow(2);
    EXPECT_EQ(model->highlighted(), 2);
    // A row outside the list is ignored and the highlight stays, unlike setSelection(), where a
    // value too large is clamped to the last row.
    model->hoverRow(9);
    EXPECT_EQ(model->highlighted(), 2);
}

TEST_F(PaletteViewModelTest, AShortcutRunsWithThePaletteOpenAnythingElseClosesFirst) {
    const QString go = dir.path() + QStringLiteral("/go");
    // The script loops until the file "go" exists, so the test decides when it ends and can look
    // at the running state without racing it.
    writeScript(dir.path(), "Deploy", QStringLiteral("while [ ! -e '%1' ]; do sleep 0.01; done").arg(go).toUtf8());
    runner->refresh(true);
    ASSERT_TRUE(waitFor([&] { return !runner->isLoading(); }));
    model->setQuery("deploy");
    ASSERT_EQ(ids().value(0), "shortcut:Deploy");
    EXPECT_EQ(model->rows().value(0).toMap().value("shortcut"), "Deploy");
    model->submit();
    // An empty log means that running a shortcut neither closed the palette nor performed a
    // command.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(runner->statusMap().value("Deploy").toMap().value("state"), "running");

    // The script is still running here, and that does not hold back a command from another row.
    model->setQuery("home");
    model->submit();
    EXPECT_EQ(log, (std::vector<std::string>{"close", "perform open home"}));
    // Creating the file lets the script finish. The wait that follows keeps the temporary folder
    // in place until it has.
    QFile(go).open(QIODevice::WriteOnly);
    ASSERT_TRUE(waitFor([&] { return runner->status("Deploy")->state != AppShortcutRunner::Status::State::running; }));
}

TEST_F(PaletteViewModelTest, ANewShortcutListIsRankedWithoutReopening) {
    writeScript(dir.path(), "Zebra", "true");
    model->setQuery("zebra");
    // A new file in the folder is not noticed by itself; the runner has to list again.
    EXPECT_TRUE(model->items().isEmpty());
    runner->refresh(true);
    ASSERT_TRUE(waitFor([&] { return !runner->isLoading(); }));
    // The query was not typed again, so the model must have ranked the new list by itself when the
    // runner reported it.
    EXPECT_EQ(ids().value(0), "shortcut:Zebra");
}

TEST_F(PaletteViewModelTest, ResetEmptiesTheQueryAndAsksForFocus) {
    model->setQuery("home");
    model->setSelection(3);
    const int before = model->focusRequest();
    model->reset();
    EXPECT_EQ(model->query(), "");
    EXPECT_EQ(model->highlighted(), 0);
    // A counter and not a flag, so each reset gives a new value even if focus was asked for
    // before.
    EXPECT_EQ(model->focusRequest(), before + 1);
}

}  // namespace
}  // namespace orbly
