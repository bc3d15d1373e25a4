/*
 * Tests what can be done with transcripts already on disk: pruning by age, closing unfinished
 * ones, summarizing, deleting, copying and shelving. The fixture wires the operations to a real
 * store worker in a temporary folder, with a clock, timers, clipboard, shelf and language model
 * that the test controls. A test writes documents straight to the store, calls an operation, and
 * lets settle run the queues and the event loop before it looks at the model or the disk.
 * Operations answer through those queues, so checks made before settle see the state in between.
 */
#include "app/shell/notch_services.h"
#include "app/shell/notch_view_model.h"
#include "app/transcripts/saved_transcript_operations.h"
#include "app/transcripts/transcript_store_worker.h"
#include "kit/transcripts/call_transcript_preferences.h"
#include "kit/transcripts/transcript_markdown.h"
#include "platform/clipboard/system_clipboard.h"
#include "tests/app/transcripts/transcript_language_model_fake.h"
#include "tests/app/transcripts/transcript_test_support.h"
#include "tests/support/temp_dir.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <fstream>

namespace orbly {
namespace {
namespace saved_test {

namespace fs = std::filesystem;
using testing::documentWith;
using testing::waitFor;
using SummaryState = CallTranscriptModel::SummaryState;

const QString kA = QStringLiteral("0A0A0A0A-0000-4000-8000-00000000000A");
const QString kB = QStringLiteral("0A0A0A0A-0000-4000-8000-00000000000B");
const QString kC = QStringLiteral("0A0A0A0A-0000-4000-8000-00000000000C");
const QDateTime& kNow = testing::kTranscriptStart;
constexpr double kDay = 86400;

// Keeps the paths handed to the shelf, so a test can tell whether a transcript was shelved. It
// reports no items of its own and its save does nothing.
struct RecordingShelf final : ShelfStore {
    std::set<QString> itemPaths() const override { return {}; }
    void save() override {}
    void add(const std::vector<QString>& paths) override { added.insert(added.end(), paths.begin(), paths.end()); }
    std::vector<QString> added;
};

class SavedOperationsTest : public ::testing::Test {
protected:
    // The wall clock starts at kNow, the same moment the tests count document ages from.
    SavedOperationsTest() : clock(0, kNow.toSecsSinceEpoch()) {
        settings.registerDefaults(CallTranscriptPreferences::defaults());
        CallTranscriptModel::Environment env;
        env.clipboard = &clipboard;
        env.shelfBase = shelfBase.path();
        env.fileQueue = fileQueue;
        env.timeZone = QTimeZone::utc();
        env.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        model = std::make_unique<CallTranscriptModel>(std::move(env));

        CallTranscriptSavedOperations::Services services(*model, settings, clock);
        services.store = worker;
        services.schedule = [this](double seconds, std::function<void()> task) {
            // Each requested wait is noted before it goes to the timers, so the long-wait test can
            // check the length of them all afterwards.
            waits.push_back(seconds);
            timers.scheduler()(seconds, std::move(task));
        };
        services.summarizer.model = language;
        // Summary work runs inline on the caller's thread, so settle has no further thread to wait
        // for.
        services.summarizer.background = [](std::function<void()> work) { work(); };
        operations = std::make_unique<CallTranscriptSavedOperations>(std::move(services));
        SavedTranscriptOperations::Host host;
        host.runningID = [this] { return running; };
        host.stopAndDeleteRunning = [this] { ++stopsAndDeletes; };
        // `notch` is read at the time of the call and is null until showShelf builds it.
        host.viewModel = [this]() -> NotchViewModel* { return notch.get(); };
        host.attached = [] { return true; };
        operations->setHost(std::move(host));
    }

    void save(const TranscriptDocument& document) { ASSERT_TRUE(TranscriptStore(root()).save(document)); }
    // Reads the disk through a new store, so the result does not depend on what the model believes
    // is saved.
    bool exists(const QString& id) const { return TranscriptStore(root()).load(id).has_value(); }
    fs::path root() const { return worker->root(); }

    // Lets the worker and the answers it posted run.
    void settle() {
        // One answer may queue more work, such as a reload after a change, so the queues and the
        // event loop are run several times over.
        for (int i = 0; i < 4; ++i) {
            worker->waitUntilIdle();
            fileQueue->waitUntilIdle();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // Time passes on the wall clock and for the scheduled tasks alike.
    void pass(double seconds) {
        // The clock moves before the timers, so a task that fires now reads the new time. The
        // other way round, a retention check would still see the old date and keep the transcript.
        clock.advance(seconds);
        timers.advance(seconds);
        settle();
    }

    void showShelf(bool shown) {
        NotchViewModel::Services services;
        services.shelf = &shelf;
        notch = std::make_unique<NotchViewModel>(services);
        std::vector<NotchTab> visible{NotchTab::home};
        // Home is visible in both cases; the shelf tab alone decides whether shelving is possible.
        if (shown) {
            visible.push_back(NotchTab::shelf);
        }
        notch->setTabs(TabPreferences(visible, NotchTab::home));
    }

    testing::TempDir base;
    testing::TempDir shelfBase;
    // Members are initialized in the order they are declared, so `base` has to stay above the
    // worker that takes its path.
    std::shared_ptr<SerialTranscriptStoreWorker> worker =
        std::make_shared<SerialTranscriptStoreWorker>(TranscriptStore::defaultRoot(base.path()));
    std::shared_ptr<SerialQueue> fileQueue = std::make_shared<SerialQueue>("test.transcript-shelf");
    ManualClock clock;
    testing::TranscriptScheduler timers;
    std::vector<double> waits;
    MemorySettingsStore settings;
    platform::FakeSystemClipboard clipboard;
    RecordingShelf shelf;
    std::unique_ptr<NotchViewModel> notch;
    std::unique_ptr<CallTranscriptModel> model;
    std::shared_ptr<testing::FakeLanguageModel> language = std::make_shared<testing::FakeLanguageModel>();
    // Declared after the model and settings it refers to, so it is destroyed before them.
    std::unique_ptr<CallTranscriptSavedOperations> operations;
    std::optional<QString> running;
    int stopsAndDeletes = 0;
};

TEST_F(SavedOperationsTest, TheRetentionTimerPrunesOneSecondAfterTheEarliestExpiry) {
    // Kept for a month of 30 days, a transcript dated 29 days back has one day left, and its prune
    // is due one second after that.
    save(documentWith(kA, {QStringLiteral("old")}, kNow.addDays(-29)));
    save(documentWith(kB, {QStringLiteral("newer")}, kNow.addDays(-10)));
    operations->refreshRetention();
    settle();
    EXPECT_EQ(model->saved().size(), 2u);
    EXPECT_EQ(model->retention(), TranscriptRetention::month);

    // At one day and half a second the transcript is past its 30 days, but the timer has half a
    // second to go, so the file must still be there. The next half second reaches it.
    pass(kDay + 0.5);
    EXPECT_TRUE(exists(kA));
    pass(0.5);
    EXPECT_FALSE(exists(kA));
    EXPECT_TRUE(exists(kB));
    ASSERT_EQ(model->saved().size(), 1u);
    EXPECT_EQ(model->saved()[0].id, kB);

    // Kept for ever: no wake-up is armed, and nothing goes.
    settings.setValue(CallTranscriptPreferences::retentionDaysKey, 0);
    // Drops the wake-up still armed for the newer transcript, so the check below sees just what
    // the new refresh arms.
    timers.tasks.clear();
    operations->refreshRetention();
    settle();
    EXPECT_TRUE(timers.tasks.empty());
    EXPECT_EQ(model->retention(), TranscriptRetention::never);
    pass(100 * kDay);
    EXPECT_TRUE(exists(kB));
}

TEST_F(SavedOperationsTest, AWaitLongerThanTheSchedulerTakesStillPrunesAtItsDate) {
    settings.setValue(CallTranscriptPreferences::retentionDaysKey, 90);
    save(documentWith(kA, {QStringLiteral("fresh")}, kNow));
    operations->refreshRetention();
    settle();
    // 90 days are 7,776,000 seconds, and with the extra second the prune is due at 7,776,001.
    const double due = 90 * kDay + 1;
    double passed = 0;
    // Goes forward in steps of the longest wait, so each wake-up on the way has to arm the next
    // one without pruning early. The loop stops before a step could reach the last second.
    while (passed + CallTranscriptSavedOperations::longestWait < due - 1) {
        pass(CallTranscriptSavedOperations::longestWait);
        passed += CallTranscriptSavedOperations::longestWait;
        EXPECT_TRUE(exists(kA));
    }
    // Lands exactly on day 90, one second before the prune is due.
    pass(due - 1 - passed);
    EXPECT_TRUE(exists(kA));
    // Counted before the last step, to show that the prune itself asks for no new wait.
    const std::size_t tidiedBefore = waits.size();
    pass(1);
    EXPECT_FALSE(exists(kA));
    EXPECT_TRUE(model->saved().empty());
    for (const double wait : waits) {
        EXPECT_LE(wait, CallTranscriptSavedOperations::longestWait);
    }
    // Pruned once: nothing is left to wake up for.
    EXPECT_EQ(waits.size(), tidiedBefore);
    EXPECT_TRUE(timers.tasks.empty());
}

TEST_F(SavedOperationsTest, TidyingClosesUnfinishedTranscriptsButTheRunningOne) {
    // Without a date documentWith gives a transcript with no end, as if recording had broken off.
    save(documentWith(kA, {QStringLiteral("left open")}));
    save(documentWith(kB, {QStringLiteral("being recorded")}));
    running = kB;
    operations->tidyAfterChange();
    settle();
    // The end is read back from disk, so closing has to be written and not just shown. The
    // transcript named by runningID keeps its open end because it is still being recorded.
    EXPECT_TRUE(TranscriptStore(root()).load(kA)->endedAt);
    EXPECT_FALSE(TranscriptStore(root()).load(kB)->endedAt);
}

TEST_F(SavedOperationsTest, SummariesRunOnceAtATimeAndFailOnUnreadableTranscripts) {
    save(documentWith(kA, {QStringLiteral("We agreed to ship the release on Friday.")}, kNow));
    language->answers = {TranscriptModelNotes{{QStringLiteral("Ship the release on Friday")}, {}, {}}};
    operations->summarize(kA);
    // The second call comes while the first is still running and must be ignored, which is why one
    // session is expected below.
    operations->summarize(kA);
    EXPECT_EQ(model->summaries().value(kA), SummaryState::running);
    settle();
    EXPECT_EQ(model->summaries().value(kA), SummaryState::done);
    EXPECT_EQ(language->sessions.size(), 1u);
    const auto saved = TranscriptStore(root()).load(kA);
    ASSERT_TRUE(saved && saved->summary);
    EXPECT_EQ(saved->summary->overview, QStringList{QStringLiteral("Ship the release on Friday")});
    ASSERT_EQ(model->saved().size(), 1u);
    EXPECT_TRUE(model->saved()[0].hasSummary);

    // Done may run again.
    operations->summarize(kA);
    // The list holds a single answer, which the fake model repeats, so the second run succeeds as
    // well.
    settle();
    EXPECT_EQ(language->sessions.size(), 2u);

    // kB gets a folder with a file that does not parse, while kC has no folder at all. Both must
    // end as failed before the model is asked, so the session count stays at 2.
    const fs::path broken = root() / kB.toStdString();
    fs::create_directories(broken);
    std::ofstream(broken / "transcript.json") << "{ not a transcript";
    for (const QString& id : {kB, kC}) {
        operations->summarize(id);
        settle();
        EXPECT_EQ(model->summaries().value(id), SummaryState::failed);
    }
    EXPECT_EQ(language->sessions.size(), 2u);
}

TEST_F(SavedOperationsTest, DeletingTheRunningTranscriptStopsItInstead) {
    save(documentWith(kA, {QStringLiteral("running")}));
    save(documentWith(kB, {QStringLiteral("saved")}, kNow));
    running = kA;
    operations->deleteTranscript(kA);
    settle();
    EXPECT_EQ(stopsAndDeletes, 1);
    // The file is still there because the host in this test just counts the call. Deleting a
    // running transcript is left to the host, which has to stop the recording first.
    EXPECT_TRUE(exists(kA));

    // Set beforehand to show that deleting a transcript leaves its summary state in the model.
    model->setSummaryState(kB, SummaryState::done);
    operations->deleteTranscript(kB);
    settle();
    EXPECT_EQ(stopsAndDeletes, 1);
    EXPECT_FALSE(exists(kB));
    ASSERT_EQ(model->saved().size(), 1u);
    EXPECT_EQ(model->summaries().value(kB), SummaryState::done);
}

TEST_F(SavedOperationsTest, DeleteAllLogsEmptiesLastSavedAndKeepsSummaryStates) {
    testing::TranscriptLogTrap logs;
    for (const QString& id : {kA, kB, kC}) {
        save(documentWith(id, {QStringLiteral("line")}, kNow));
    }
    // The documents were written behind the model's back, so it lists them only after a reload.
    operations->reloadSaved();
    settle();
    ASSERT_EQ(model->saved().size(), 3u);
    // Gives the model a last-saved entry that points at a transcript about to go, so the check for
    // an empty one means something.
    model->setLastSaved(QStringLiteral("call-1"), kA);
    model->setSummaryState(kA, SummaryState::failed);
    operations->deleteAll();
    settle();
    EXPECT_TRUE(testing::contains(logs.lines, "deleted all transcripts (3)"));
    EXPECT_TRUE(model->lastSaved().isEmpty());
    EXPECT_TRUE(model->saved().empty());
    EXPECT_EQ(model->summaries().value(kA), SummaryState::failed);
}

TEST_F(SavedOperationsTest, CopyingAndShelving) {
    const TranscriptDocument document = documentWith(kA, {QStringLiteral("Let's ship on Friday.")}, kNow);
    save(document);
    // Built from the stored document, so anything that writing and reading change is in the
    // expected text too.
    const QString markdown = model->markdown(*TranscriptStore(root()).load(kA));
    ASSERT_TRUE(markdown.contains(QStringLiteral("Let's ship on Friday.")));

    operations->copyTranscript(kA);
    settle();
    EXPECT_EQ(clipboard.string(), markdown);
    EXPECT_FALSE(model->failure());

    // Overwrites the earlier copy; otherwise the text left from copyTranscript would make the next
    // check pass by itself.
    clipboard.writeText(QStringLiteral("something else"), false);
    showShelf(false);
    operations->addToShelf(kA);
    settle();
    EXPECT_EQ(clipboard.string(), markdown);
    EXPECT_EQ(model->failure(), QStringLiteral("The Shelf is off, so the transcript was copied instead."));
    EXPECT_FALSE(model->failurePermission());
    EXPECT_TRUE(shelf.added.empty());

    model->clearFailure();
    clipboard.writeText(QStringLiteral("something else"), false);
    showShelf(true);
    operations->addToShelf(kA);
    // The shelf gets its file by way of a queue, so this settles until a path arrives instead of
    // trusting one round.
    ASSERT_TRUE(waitFor([this] {
        settle();
        return !shelf.added.empty();
    }));
    EXPECT_FALSE(model->failure());
    // With the shelf on, the clipboard is left alone; copying is the fallback for when it is off.
    EXPECT_EQ(clipboard.string(), QStringLiteral("something else"));
}

}  // namespace saved_test
}  // namespace
}  // namespace orbly
