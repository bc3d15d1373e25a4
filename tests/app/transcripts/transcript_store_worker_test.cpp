/*
 * Runs the serial store worker against a temporary directory and checks that queued operations
 * take effect in order, that a tidy closes and prunes, and that a final save lands after one still
 * stuck in the queue. Callbacks fill locals without a lock, and waitFor polls those locals while
 * pumping the Qt event loop. The two race tests swap in file operations that park a write, start a
 * thread that releases it after a bound, make the final save on the main thread, then read the
 * file back through a fresh store.
 */
#include "app/transcripts/transcript_store_worker.h"
#include "app/transcripts/transcript_session_recorder.h"
#include "platform/audio/fake_audio_objects.h"
#include "platform/audio/fake_call_audio_streams.h"
#include "tests/app/transcripts/call_transcript_fixture.h"
#include "tests/app/transcripts/transcript_engines.h"
#include "tests/app/transcripts/transcript_test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <cstdio>
#include <unistd.h>

namespace orbly {
namespace {
namespace worker_test {

using testing::documentWith;
using testing::waitFor;
const QDateTime& kStart = testing::kTranscriptStart;

class StoreWorkerTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs against an unusable
    // path.
    void SetUp() override { ASSERT_TRUE(root.isValid()); }
    std::filesystem::path rootPath() const { return root.path().toStdString(); }

    // Deleted with its contents when the fixture goes, which is after the locals of the test body,
    // workers included, have been destroyed.
    QTemporaryDir root;
};

TEST_F(StoreWorkerTest, OperationsRunInTheOrderTheyWereHandedOver) {
    SerialTranscriptStoreWorker worker(rootPath());
    std::vector<std::string> order;
    std::optional<std::expected<TranscriptDocument, TranscriptStore::Error>> loaded;
    worker.save(documentWith(testing::kSessionID, {QStringLiteral("hello")}),
                [&order](std::expected<void, TranscriptStore::Error> saved) {
                    order.push_back(saved ? "saved" : "save failed");
                });
    worker.load(testing::kSessionID, [&](std::expected<TranscriptDocument, TranscriptStore::Error> document) {
        order.push_back("loaded");
        loaded = std::move(document);
    });
    worker.index([&order](TranscriptStoreWorker::Entries entries) { order.push_back("index " + std::to_string(entries.size())); });
    worker.remove(testing::kSessionID, [&order](bool removed) { order.push_back(removed ? "removed" : "kept"); });
    worker.index([&order](TranscriptStoreWorker::Entries entries) { order.push_back("index " + std::to_string(entries.size())); });
    // One entry per callback: save, load, index, remove, index.
    ASSERT_TRUE(waitFor([&order] { return order.size() == 5; }));
    // The two index answers show that each saw the work queued before it: one entry after the
    // save, none after the remove.
    EXPECT_EQ(order, (std::vector<std::string>{"saved", "loaded", "index 1", "removed", "index 0"}));
    // The outer optional says the callback ran, the inner expected that the load succeeded; both
    // must hold before the double dereference below.
    ASSERT_TRUE(loaded && loaded->has_value());
    EXPECT_EQ((*loaded)->turns.size(), 1u);
}

TEST_F(StoreWorkerTest, TidyClosesOthersPrunesAndAnswersTheIndex) {
    const QString running = QStringLiteral("0A0A0A0A-0000-4000-8000-000000000001");
    const QString unfinished = QStringLiteral("0A0A0A0A-0000-4000-8000-000000000002");
    const QString expired = QStringLiteral("0A0A0A0A-0000-4000-8000-000000000003");
    // Writes the same root without the worker, so all three files are on disk before the worker
    // exists.
    TranscriptStore direct(rootPath());
    ASSERT_TRUE(direct.save(documentWith(running, {QStringLiteral("a")})));
    ASSERT_TRUE(direct.save(documentWith(unfinished, {QStringLiteral("b")})));
    auto old = documentWith(expired, {QStringLiteral("c")}, kStart.addDays(-40));
    // documentWith starts every session at kStart, so the start has to be moved back as well as
    // the end.
    old.startedAt = kStart.addDays(-40);
    ASSERT_TRUE(direct.save(old));

    SerialTranscriptStoreWorker worker(rootPath());
    std::optional<TranscriptStoreWorker::Entries> entries;
    // With "now" an hour after kStart, the expired document is 40 days and an hour old, past any
    // month, while the other two are an hour old.
    worker.tidy(running, TranscriptRetention::month, kStart.addSecs(3600),
                [&entries](TranscriptStoreWorker::Entries answer) { entries = std::move(answer); });
    ASSERT_TRUE(waitFor([&entries] { return entries.has_value(); }));
    ASSERT_EQ(entries->size(), 2u);
    // The running session is passed by ID so that it stays open, while the unfinished one gains an
    // end.
    EXPECT_FALSE(direct.load(running)->endedAt);
    EXPECT_TRUE(direct.load(unfinished)->endedAt);
    EXPECT_FALSE(direct.load(expired).has_value());
}

// Holds the first write made while `hold` is set until `releaseAfter` lets it go: at once
// when a save on another thread got past it (one that did not wait its turn), else after
// the bound. Nothing asserts how long that took.
class HeldWrite {
public:
    // The lambdas capture this, so the object must outlive the worker using them; both tests
    // declare it first.
    FileOps ops() {
        FileOps ops = FileOps::system();
        ops.write = [this](int fd, const void* data, std::size_t size) {
            {
                std::unique_lock lock(mutex_);
                // held_ is not reset, so one write is parked at most and later ones pass straight
                // through even while hold stays set.
                if (hold && !held_) {
                    held_ = true;
                    heldThread_ = std::this_thread::get_id();
                    changed_.notify_all();
                    // Waiting gives up the mutex, which lets another thread write and rename in
                    // the meantime.
                    changed_.wait(lock, [this] { return released_; });
                }
            }
            return ::write(fd, data, size);
        };
        // A save that got past the held one is whole once its file took the name.
        ops.rename = [this](const char* from, const char* to) {
            // The rename comes before the flag: by the time the parked write is let go, the
            // overtaking file is in place, and the older save then finishes last and shows up in
            // the assertions.
            const int result = ::rename(from, to);
            std::lock_guard lock(mutex_);
            if (held_ && !released_ && std::this_thread::get_id() != heldThread_) {
                overtaken_ = true;
                changed_.notify_all();
            }
            return result;
        };
        return ops;
    }
    void waitUntilHeld() {
        std::unique_lock lock(mutex_);
        // The predicate also covers a write that was parked before this call. There is no timeout,
        // so hold must be set before the write expected to stop here.
        changed_.wait(lock, [this] { return held_; });
    }
    // On a thread of its own while the test's main thread saves.
    std::thread releaseAfter(std::chrono::milliseconds bound) {
        // The caller has to join this thread before the object goes away, since it uses the mutex
        // and flags.
        return std::thread([this, bound] {
            std::unique_lock lock(mutex_);
            // The result is ignored because an overtaking save and an expired bound both end in
            // release.
            changed_.wait_for(lock, bound, [this] { return overtaken_; });
            released_ = true;
            changed_.notify_all();
        });
    }

    // Atomic because a test may set it from the main thread while the worker's thread reads it.
    std::atomic<bool> hold{false};

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // These three flags are guarded by mutex_ and go from false to true once, so one object serves
    // one race.
    bool held_ = false;
    bool released_ = false;
    bool overtaken_ = false;
    std::thread::id heldThread_;
};

// When the final save waits its turn, nothing overtakes and the whole bound elapses. Too short a
// bound could release the parked write before an overtaking save had finished its rename.
constexpr std::chrono::milliseconds kOvertakeBound{1000};

// The teardown's save comes after what was queued before it, even a save that is only
// waiting its turn: the file ends as the teardown wrote it.
TEST_F(StoreWorkerTest, SaveAfterQueuedHasTheLastWord) {
    HeldWrite writes;
    writes.hold = true;
    SerialTranscriptStoreWorker worker(rootPath(), SystemClock::shared(), writes.ops());
    worker.save(documentWith(testing::kSessionID, {QStringLiteral("one")}), {});
    writes.waitUntilHeld();
    // Must start before the next save: that call blocks the main thread behind the parked write,
    // and nothing else would release it.
    std::thread releaser = writes.releaseAfter(kOvertakeBound);
    const auto finalDocument =
        documentWith(testing::kSessionID, {QStringLiteral("one"), QStringLiteral("two")}, kStart.addSecs(90));
    const auto saved = worker.saveAfterQueued(finalDocument);
    // Joined before the assertion, since a failed ASSERT returns and destroying a joinable thread
    // terminates the process.
    releaser.join();
    ASSERT_TRUE(saved.has_value());
    worker.waitUntilIdle();
    const auto onDisk = TranscriptStore(rootPath()).load(testing::kSessionID);
    ASSERT_TRUE(onDisk.has_value());
    // The queued document has one turn and no end, so two turns and an end at 90 seconds can come
    // only from the final one.
    EXPECT_EQ(onDisk->turns.size(), 2u);
    EXPECT_EQ(onDisk->endedAt, kStart.addSecs(90));
}

// The recorder's abandon after a checkpoint the worker has not written yet.
TEST_F(StoreWorkerTest, AbandonAfterAQueuedCheckpointLeavesItsTurnsAndEnd) {
    HeldWrite writes;
    auto worker = std::make_shared<SerialTranscriptStoreWorker>(rootPath(), SystemClock::shared(), writes.ops());
    // Wall time starts at kStart, so advancing by 120 later gives an end of kStart plus 120
    // seconds.
    ManualClock clock(0, kStart.toSecsSinceEpoch());
    testing::TranscriptScheduler timers;
    platform::FakeAudioObjects objects;
    testing::SinkEngine* call = nullptr;
    TranscriptSessionRecorder::Environment env;
    env.store = worker;
    env.calendar = Calendar();
    int side = 0;
    env.makeEngine = [&call, &side](DictationPurpose) -> std::unique_ptr<DictationEngine> {
        auto engine = std::make_unique<testing::SinkEngine>();
        // The first engine made is remembered as the call side. The pointer is borrowed; ownership
        // leaves with the return.
        if (side++ == 0) {
            call = engine.get();
        }
        return engine;
    };
    env.makeCapture = [&objects] {
        auto streams = std::make_unique<platform::FakeCallAudioStreams>();
        streams->inputs = {{10, 300, 1}};
        return std::make_unique<CallAudioCapture>(std::move(streams), objects, 4242);
    };
    env.requestMicrophone = [](std::function<void(bool)> done) { done(true); };
    env.clock = &clock;
    env.schedule = timers.scheduler();
    TranscriptSessionRecorder recorder(testing::makeSession(), env);
    bool started = false;
    recorder.start([&started](std::expected<void, CallTranscriptFailure> result) { started = result.has_value(); });
    ASSERT_TRUE(waitFor([&started] { return started; }));
    // Drains whatever starting has queued, so the write parked later is the checkpoint's.
    worker->waitUntilIdle();

    call->say(QStringLiteral("first line"), true, 0.0, 1.0);
    ASSERT_TRUE(waitFor([&recorder] { return recorder.assembler().turns().size() == 1; }));
    // The checkpoint is handed over and held up in the worker.
    writes.hold = true;
    timers.advance(TranscriptSessionRecorder::checkpointDelay);
    writes.waitUntilHeld();
    // Spoken once the checkpoint's write is already parked, so that write can't contain this turn.
    call->say(QStringLiteral("second line"), true, 1.0, 2.0);
    ASSERT_TRUE(waitFor([&recorder] { return recorder.assembler().turns().size() == 2; }));
    clock.advance(120);
    std::thread releaser = writes.releaseAfter(kOvertakeBound);
    recorder.abandon();
    releaser.join();
    worker->waitUntilIdle();

    const auto saved = TranscriptStore(rootPath()).load(testing::kSessionID);
    ASSERT_TRUE(saved.has_value());
    // A checkpoint landing last would leave one turn here.
    EXPECT_EQ(saved->turns.size(), 2u);
    ASSERT_TRUE(saved->endedAt);
    EXPECT_EQ(*saved->endedAt, kStart.addSecs(120));
}

}  // namespace worker_test
}  // namespace
}  // namespace orbly
