/*
 * Tests InotifyDownloadsMonitor at two levels. The scheduling tests give it a manual clock and a
 * lister that blocks, so they decide when each scan ends and what it finds, and then check the
 * number of scans, the two timers and the published changes. The folder tests write real files and
 * wait for the events to come round as changes. Scan results are applied on the main thread, so a
 * test has to wait with waitUntil before it looks at them.
 */
#include "app/activities/inotify_downloads_monitor.h"
#include "kit/foundation/clock.h"
#include "tests/platform/input/x11_wait.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace orbly::testing {
namespace {

// A lister that hands out listings the test queues, each only once the test releases it.
class BlockingLister {
public:
    // Counts the call before it blocks, so a test can tell that a scan has begun while its listing
    // is still held back. Each return uses up one release and takes the oldest queued listing.
    QList<DownloadEntry> list() {
        std::unique_lock lock(mutex_);
        ++calls_;
        changed_.notify_all();
        // released_ is a count, not a flag, so a release made before the call is not lost: two
        // releases in advance let two calls through without waiting.
        changed_.wait(lock, [&] { return released_ > 0; });
        --released_;
        QList<DownloadEntry> entries = listings_.empty() ? QList<DownloadEntry>{} : listings_.front();
        if (!listings_.empty()) {
            listings_.erase(listings_.begin());
        }
        return entries;
    }
    void release(QList<DownloadEntry> listing = {}) {
        std::lock_guard lock(mutex_);
        listings_.push_back(std::move(listing));
        ++released_;
        changed_.notify_all();
    }
    int calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<QList<DownloadEntry>> listings_;
    int released_ = 0;
    int calls_ = 0;
};

// The monitor's scheduling over a manual clock and a lister the test controls.
class DownloadsSchedulingTest : public ::testing::Test {
protected:
    DownloadsSchedulingTest() {
        InotifyDownloadsMonitor::Options options;
        // The clock is shared with the monitor, so advance moves the monitor's time too. Qt's
        // timers do not follow it, which is why the tests call flushBatch and publish themselves.
        options.clock = clock;
        options.folder = [this] { return QString::fromStdString(dir.path().string()); };
        options.lister = [this](const QString&) { return lister.list(); };
        monitor = std::make_unique<InotifyDownloadsMonitor>(options);
        monitor->onChange = [this](const std::optional<DownloadActivity>& activity) { changes.push_back(activity); };
    }
    // The body runs before the members are destroyed, so the releases are in place when the
    // monitor goes. Spare ones only raise the count.
    ~DownloadsSchedulingTest() override {
        // Unblocks a listing still waiting, so the queue can end.
        for (int i = 0; i < 4; ++i) {
            lister.release();
        }
    }
    // Lets scan number n (counting from 1) finish with the listing.
    void finishScan(int n, QList<DownloadEntry> listing = {}) {
        // Both counts run over the monitor's whole life, so n is not relative to the last call. A
        // failed ASSERT leaves only this helper: the failure is recorded and the test body goes
        // on.
        ASSERT_TRUE(waitUntil([&] { return lister.calls() >= n; }));
        lister.release(std::move(listing));
        // Its result is applied on the main thread.
        ASSERT_TRUE(waitUntil([&] { return monitor->scansFinished() >= n; }));
    }

    TempDir dir;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(100.0, 1e9 + 100.0);
    BlockingLister lister;
    std::vector<std::optional<DownloadActivity>> changes;
    // Declared last and so destroyed first, while the lister and the list of changes that its
    // callbacks use still exist.
    std::unique_ptr<InotifyDownloadsMonitor> monitor;
};

TEST_F(DownloadsSchedulingTest, StartOnceScansOnceAndPublishesEvenNothing) {
    monitor->start();
    monitor->start();
    EXPECT_TRUE(monitor->hasWatch());
    EXPECT_EQ(monitor->watchCount(), 1);
    EXPECT_EQ(monitor->scansStarted(), 1);
    finishScan(1);
    ASSERT_EQ(changes.size(), 1u);
    // The first scan publishes even an empty result; the stops below add nothing, as no download
    // was showing.
    EXPECT_EQ(changes[0], std::nullopt);
    monitor->stop();
    monitor->stop();
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(DownloadsSchedulingTest, EventsAreBatchedAsANoDeferStream) {
    monitor->start();
    finishScan(1);
    // After quiet, the first event asks at once.
    monitor->eventsArrived();
    EXPECT_EQ(monitor->scansStarted(), 2);
    finishScan(2);
    // A burst right after it is gathered for the rest of 0.3 s after that delivery.
    clock->advance(0.1);
    monitor->eventsArrived();
    monitor->eventsArrived();
    EXPECT_EQ(monitor->scansStarted(), 2);
    ASSERT_TRUE(monitor->batchTimer().isActive());
    // The last delivery was at 100.0 and the clock is at 100.1, so 0.2 s of the 0.3 s remain.
    EXPECT_NEAR(monitor->batchTimer().interval(), 200, 1);
    monitor->flushBatch();
    EXPECT_EQ(monitor->scansStarted(), 3);
    finishScan(3);
    EXPECT_FALSE(monitor->batchTimer().isActive());
}

TEST_F(DownloadsSchedulingTest, BatchesDuringAScanOweExactlyOneMore) {
    monitor->start();
    // The events are a second apart, well beyond the 0.3 s window, so each is a batch of its own.
    // Scan 1 is still blocked, and the three together ask for just one scan after it.
    for (int i = 0; i < 3; ++i) {
        clock->advance(1);
        monitor->eventsArrived();
    }
    EXPECT_EQ(monitor->scansStarted(), 1);
    finishScan(1);
    EXPECT_EQ(monitor->scansStarted(), 2);
    finishScan(2);
    EXPECT_EQ(monitor->scansStarted(), 2);
}

TEST_F(DownloadsSchedulingTest, AScanFromBeforeARestartIsDropped) {
    monitor->start();
    ASSERT_TRUE(waitUntil([&] { return lister.calls() == 1; }));
    monitor->stop();
    monitor->start();
    // The old listing would show a fresh download.
    lister.release({{QStringLiteral("old.zip.part"), 500, clock->now() - 978307200.0}});
    ASSERT_TRUE(waitUntil([&] { return lister.calls() == 2; }));
    lister.release();
    // The dropped scan does not count as finished, so the count reaches 1 with the second listing.
    // Running the event loop once more gives a late result the chance to show itself.
    ASSERT_TRUE(waitUntil([&] { return monitor->scansFinished() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(monitor->scansFinished(), 1);
    for (const auto& change : changes) {
        EXPECT_EQ(change, std::nullopt);
    }
}

TEST_F(DownloadsSchedulingTest, AStalledDownloadLeavesThirtySecondsAfterItsLastGrowth) {
    // Entry times are the clock's time less 978307200, so t0 is the present moment on the scale
    // the listings use.
    const double t0 = clock->now() - 978307200.0;
    monitor->start();
    finishScan(1);
    monitor->eventsArrived();
    finishScan(2, {{QStringLiteral("x.zip.crdownload"), 100, t0}});
    clock->advance(1);
    monitor->eventsArrived();
    finishScan(3, {{QStringLiteral("x.zip.crdownload"), 200, t0 + 1}});
    ASSERT_FALSE(changes.empty());
    ASSERT_TRUE(changes.back().has_value());
    EXPECT_EQ(changes.back()->name, QStringLiteral("x.zip"));
    EXPECT_EQ(changes.back()->bytes, 200);
    ASSERT_TRUE(monitor->stallTimer().isActive());
    // The last growth is at t0 + 1, which is now: the full 30 s remain, and the timer adds 50 ms
    // to end up past the deadline.
    EXPECT_NEAR(monitor->stallTimer().interval(), 30050, 1);

    // Close to the deadline the timer still waits at least 0.1 s.
    clock->advance(29.98);
    monitor->publish();
    ASSERT_TRUE(changes.back().has_value());
    ASSERT_TRUE(monitor->stallTimer().isActive());
    // 0.02 s remain, which with the 50 ms makes 70 ms; the lower limit raises it to 100.
    EXPECT_EQ(monitor->stallTimer().interval(), 100);

    clock->advance(0.12);
    monitor->publish();
    // 29.98 + 0.12 = 30.1 s have passed since the last growth, so publishing alone, without a new
    // scan, drops the download.
    EXPECT_EQ(changes.back(), std::nullopt);
    EXPECT_FALSE(monitor->stallTimer().isActive());
}

// The real backend on a folder of the test's own: inotify, the queue and the listing.
class DownloadsFolderTest : public ::testing::Test {
protected:
    DownloadsFolderTest() {
        InotifyDownloadsMonitor::Options options;
        options.folder = [this] { return folder; };
        monitor = std::make_unique<InotifyDownloadsMonitor>(options);
        monitor->onChange = [this](const std::optional<DownloadActivity>& activity) { changes.push_back(activity); };
        monitor->onFinished = [this](const QUrl& url, std::int64_t bytes) { finished.push_back({url, bytes}); };
    }
    // Creates the file if needed and closes it on return, so each chunk is written out before the
    // test goes on.
    void append(const QString& name, int bytes) {
        QFile file(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(QByteArray(bytes, 'x'));
    }
    // Asks for at least that many bytes, because a scan may already see a later chunk. It is also
    // false before the first change and while nothing is showing.
    bool showing(const QString& name, std::int64_t atLeast) {
        return !changes.empty() && changes.back() && changes.back()->name == name && changes.back()->bytes >= atLeast;
    }

    TempDir dir;
    QString folder = QString::fromStdString(dir.path().string());
    std::vector<std::optional<DownloadActivity>> changes;
    std::vector<std::pair<QUrl, std::int64_t>> finished;
    std::unique_ptr<InotifyDownloadsMonitor> monitor;
};

TEST_F(DownloadsFolderTest, AGrowingDownloadShowsAndItsRenameFinishesIt) {
    // A leftover partial file from long ago never shows while it stays as it is.
    append(QStringLiteral("old.iso.part"), 10);
    const QByteArray old = QFile::encodeName(folder + QStringLiteral("/old.iso.part"));
    // Both times are set back to 2001. This has to happen before the start, because the append has
    // just given the file a fresh time.
    const utimbuf longAgo{1000000000, 1000000000};
    ASSERT_EQ(utime(old.constData(), &longAgo), 0);

    monitor->start();
    ASSERT_TRUE(waitUntil([&] { return !changes.empty(); }));
    EXPECT_EQ(changes.back(), std::nullopt);

    append(QStringLiteral("x.zip.crdownload"), 1000);
    ASSERT_TRUE(waitUntil([&] { return showing(QStringLiteral("x.zip"), 1000); }));
    append(QStringLiteral("x.zip.crdownload"), 1000);
    ASSERT_TRUE(waitUntil([&] { return showing(QStringLiteral("x.zip"), 2000); }));
    for (const auto& change : changes) {
        EXPECT_TRUE(!change || change->name == QLatin1String("x.zip"));
    }

    ASSERT_TRUE(QDir(folder).rename(QStringLiteral("x.zip.crdownload"), QStringLiteral("x.zip")));
    // Waits for both the finished call and the empty change, so the test does not depend on which
    // comes first.
    ASSERT_TRUE(waitUntil([&] { return !finished.empty() && changes.back() == std::nullopt; }));
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].first, QUrl::fromLocalFile(folder + QStringLiteral("/x.zip")));
    EXPECT_EQ(finished[0].second, 2000);

    // The leftover shows once it grows again.
    append(QStringLiteral("old.iso.part"), 10);
    ASSERT_TRUE(waitUntil([&] { return showing(QStringLiteral("old.iso"), 20); }));
}

TEST_F(DownloadsFolderTest, ADownloadAppendedEveryHalfSecondShowsGrowingBytes) {
    monitor->start();
    ASSERT_TRUE(waitUntil([&] { return !changes.empty(); }));
    // A browser's pace: a chunk every 0.5 s, from the event loop the monitor runs on.
    int appended = 0;
    QTimer writer;
    writer.setInterval(500);
    QObject::connect(&writer, &QTimer::timeout, [&] {
        // The timer keeps firing until it is stopped; the limit holds the file at 6 × 1000 bytes,
        // the total waited for below.
        if (appended < 6) {
            append(QStringLiteral("x.zip.crdownload"), 1000);
            ++appended;
        }
    });
    writer.start();
    ASSERT_TRUE(waitUntil([&] { return appended == 6 && showing(QStringLiteral("x.zip"), 6000); }));
    writer.stop();
    std::vector<std::int64_t> shown;
    for (const auto& change : changes) {
        if (change) {
            EXPECT_EQ(change->name, QStringLiteral("x.zip"));
            // Changes in a row with the same size count once, so two entries in shown mean that an
            // intermediate size was seen and not just the total.
            if (shown.empty() || shown.back() != change->bytes) {
                shown.push_back(change->bytes);
            }
        }
    }
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_GE(shown.size(), 2u);
    EXPECT_TRUE(finished.empty());
}

TEST_F(DownloadsFolderTest, ABundleScansAsOneEntryAndItsGrowthKeepsItShowing) {
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("movie.mp4.download")));
    append(QStringLiteral("movie.mp4.download/data"), 3000);
    append(QStringLiteral("movie.mp4.download/Info.plist"), 200);
    append(QStringLiteral("notes.txt"), 5);
    const QList<DownloadEntry> entries = InotifyDownloadsMonitor::listFolder(folder);
    // The bundle and notes.txt; the two files inside the bundle are not entries but add up to its
    // size, 3000 + 200.
    ASSERT_EQ(entries.size(), 2);
    const auto bundle = std::find_if(entries.begin(), entries.end(), [](const DownloadEntry& entry) {
        return entry.name == QLatin1String("movie.mp4.download");
    });
    ASSERT_NE(bundle, entries.end());
    EXPECT_EQ(bundle->size, 3200);

    monitor->start();
    ASSERT_TRUE(waitUntil([&] { return !changes.empty(); }));
    // The bundle gets a watch of its own, so growth inside it is seen.
    ASSERT_TRUE(waitUntil([&] { return monitor->watchCount() == 2; }));
    // Written only once the second watch exists, since inotify reports nothing from before a watch
    // was added. The total becomes 3200 + 4000.
    append(QStringLiteral("movie.mp4.download/data"), 4000);
    ASSERT_TRUE(waitUntil([&] { return showing(QStringLiteral("movie.mp4"), 7200); }));
}

TEST(InotifyDownloadsMonitor, AMissingFolderLeavesItStopped) {
    InotifyDownloadsMonitor::Options options;
    options.folder = [] { return QStringLiteral("/nonexistent/Downloads"); };
    InotifyDownloadsMonitor monitor(options);
    int changes = 0;
    monitor.onChange = [&](const std::optional<DownloadActivity>&) { ++changes; };
    monitor.start();
    EXPECT_FALSE(monitor.isRunning());
    monitor.stop();
    EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace orbly::testing
