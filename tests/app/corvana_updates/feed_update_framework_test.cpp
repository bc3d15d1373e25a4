/*
 * Runs the updater together with the checker it starts, from a served feed through to window
 * texts, the pending mark and the next timer. A test usually serves a signed feed, calls start(),
 * then fires the recorded timer or calls checkForUpdates(); a scheduled result opens no window,
 * while a user-started one does. The fakes write to logs held by the Fixture, so the outcome is
 * read there once the call returns. The storage pointer is set when the framework maker runs, so
 * tests touch it after start().
 */
#include "corvana/updates/corvana_updater.h"
#include "corvana/updates/feed_update_framework.h"

#include "fakes.h"
#include "test_keys.h"

#include <gtest/gtest.h>

using corvana::FeedUpdateFramework;

namespace {

const QString feedURL = QStringLiteral("https://updates.example.org/orbly/appcast.xml");
const QString signatureURL = QStringLiteral("https://updates.example.org/orbly/appcast.xml.sig");

// Builds a feed with one item. The version is the build number that decides what is newer, while
// display is the text shown to the user, so 201 with 2.0.1 is newer than build 200. Both are
// pasted in unescaped and must hold no XML markup characters.
QByteArray feedWith(const QByteArray& version, const QByteArray& display) {
    return "<?xml version=\"1.0\"?>\n"
           "<rss version=\"2.0\" xmlns:corvana=\"https://corvana.app/xml-namespaces/updates\"><channel>"
           "<title>Orbly</title><item><title>Orbly " + display + "</title>"
           "<corvana:version>" + version + "</corvana:version>"
           "<corvana:shortVersionString>" + display + "</corvana:shortVersionString>"
           "<pubDate>Thu, 17 Dec 2026 10:00:00 +0000</pubDate>"
           "<link>https://corvana.app/orbly/releases/" + display + "</link>"
           "<description>Faster &lt;b&gt;notch&lt;/b&gt;.</description></item></channel></rss>\n";
}

// The real updater over the real checker, with the network, windows, timer and storage
// in the test's hands.
struct Fixture {
    // The logs and maps stand before updater because the fakes inside its framework keep pointers
    // to them; members are destroyed in reverse order, so they outlive it.
    TestKeys keys;
    std::map<QString, corvana::FeedFetcher::Result> responses;
    std::vector<QString> requested;
    WindowLog windows;
    TimerLog timer;
    TimerLog deadline;
    MemoryStorage* storage = nullptr;
    // A fixed clock, so dates can be compared exactly. The framework reads it through a lambda, so
    // a test moves time by assigning here.
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    corvana::CorvanaUpdater updater;
    FeedUpdateFramework* framework = nullptr;

    explicit Fixture(bool automatic = true, std::optional<QDateTime> last = std::nullopt) {
        // Captures this, so a Fixture must stay at its address. The two parameters are captured by
        // value because the maker outlives the constructor call.
        updater.setFrameworkMaker([this, automatic, last](const corvana::FeedURLDelegate& feed,
                                                          corvana::GentleReminderDelegate& ui) {
            FeedUpdateFramework::Options options;
            options.appName = QStringLiteral("Orbly");
            options.shortVersion = QStringLiteral("2.0");
            options.buildVersion = QStringLiteral("200");
            options.publicKey = keys.publicKey;
            auto memory = std::make_unique<MemoryStorage>();
            memory->automatic = automatic;
            memory->last = last;
            storage = memory.get();
            options.storage = std::move(memory);
            options.fetcher = std::make_unique<MapFetcher>(&responses, &requested);
            options.windows = std::make_unique<RecordingWindows>(&windows);
            options.timer = std::make_unique<ManualTimer>(&timer);
            options.deadline = std::make_unique<ManualTimer>(&deadline);
            options.now = [this] { return now; };
            auto made = std::make_unique<FeedUpdateFramework>(feed, ui, std::move(options));
            framework = made.get();
            return made;
        });
    }

    // Serving again replaces both answers. An address with no entry fails with the text 404, which
    // the test that clears the map relies on.
    void serve(const QByteArray& feed, const QByteArray& signature) {
        responses[feedURL] = feed;
        responses[signatureURL] = signature;
    }

    void start() {
        // The key travels twice: here as base64 text in the configuration the updater examines,
        // and in the maker as the raw bytes the checker verifies with.
        updater.start(QUrl(feedURL), {{QStringLiteral("CorvanaUpdatePublicKey"),
                                       QString::fromLatin1(keys.publicKey.toBase64())}});
        ASSERT_TRUE(updater.isRunning()) << updater.disabledReason().value_or(QString()).toStdString();
    }

    void fireSchedule() {
        ASSERT_TRUE(timer.fire) << "no check scheduled";
        // Copied first because the callback arms the timer again, which may replace timer.fire
        // while it is still running.
        const auto fire = timer.fire;
        fire();
    }
};

TEST(FeedUpdateFramework, AScheduledFindOfANewerVersionIsLeftPending) {
    Fixture f;
    const QByteArray feed = feedWith("210", "2.1");
    f.serve(feed, f.keys.signatureText(feed));
    f.start();
    // Never checked and automatic checks on: due at once.
    ASSERT_EQ(f.timer.armed, std::chrono::milliseconds(0));
    f.fireSchedule();
    // Build 210 is above the running build 200, so the find is kept as pending; the mark carries
    // the display version, not the build number.
    EXPECT_EQ(f.updater.pendingUpdateVersion(), QStringLiteral("2.1"));
    EXPECT_EQ(f.updater.updateMenuTitle(), QStringLiteral("Update Available (2.1)…"));
    EXPECT_TRUE(f.windows.shown.empty());
    EXPECT_EQ(f.requested, (std::vector<QString>{feedURL, signatureURL}));
    EXPECT_EQ(f.updater.lastUpdateCheckDate(), f.now);
    EXPECT_TRUE(f.updater.canCheckForUpdates());
    // The next check a day later.
    EXPECT_EQ(f.timer.armed, std::chrono::hours(24));

    // Choosing the entry shows the checker's window, which takes the pending mark away.
    f.updater.checkForUpdates();
    EXPECT_EQ(f.windows.shown, (std::vector<QString>{QStringLiteral("Orbly 2.1 is available")}));
    EXPECT_EQ(f.updater.pendingUpdateVersion(), std::nullopt);
}

TEST(FeedUpdateFramework, AFeedThatIsNotSignedByTheKeyIsAFailedCheck) {
    const QByteArray feed = feedWith("210", "2.1");
    TestKeys other;
    QByteArray changed = feed;
    // The first 2.1 stands in the item's title, which becomes Orbly 3.1. The feed stays
    // well-formed and build 210 stays newer than 200, so only the signature gives a ground for
    // refusing it.
    changed[changed.indexOf("2.1")] = '3';
    const std::vector<std::pair<const char*, std::pair<QByteArray, QByteArray>>> cases = {
        {"one changed byte", {changed, {}}},
        {"another key", {feed, other.signatureText(feed)}},
        {"not base64", {feed, "not a signature"}},
        {"empty signature", {feed, ""}},
    };
    for (const auto& [name, served] : cases) {
        Fixture f;
        // A null signature in the table stands for one made here over the unchanged feed. It can't
        // be made in the table, since each Fixture has its own key pair.
        const QByteArray signature = served.second.isNull() ? f.keys.signatureText(feed) : served.second;
        f.serve(served.first, signature);
        f.start();
        f.fireSchedule();
        EXPECT_EQ(f.updater.pendingUpdateVersion(), std::nullopt) << name;
        EXPECT_TRUE(f.windows.shown.empty()) << name;
        // The failed check still counts for the schedule.
        EXPECT_EQ(f.timer.armed, std::chrono::hours(24)) << name;

        // Asked by the user, the failure is shown with its reason.
        f.updater.checkForUpdates();
        // One window in all, as the scheduled failure before it showed none. The ASSERT also
        // guards the index below.
        ASSERT_EQ(f.windows.shown.size(), 1u) << name;
        EXPECT_EQ(f.windows.shown[0],
                  QStringLiteral("Couldn't check for updates. The update feed's signature is not valid."))
            << name;
    }
}

TEST(FeedUpdateFramework, AUserCheckShowsTheOutcome) {
    Fixture f(false);
    const QByteArray same = feedWith("200", "2.0");
    f.serve(same, f.keys.signatureText(same));
    f.start();
    EXPECT_FALSE(f.timer.armed) << "automatic checks are off";
    f.updater.checkForUpdates();
    EXPECT_EQ(f.windows.shown, (std::vector<QString>{QStringLiteral("Orbly 2.0 is up to date.")}));

    const QByteArray newer = feedWith("201", "2.0.1");
    f.serve(newer, f.keys.signatureText(newer));
    f.updater.checkForUpdates();
    EXPECT_EQ(f.windows.shown.back(), QStringLiteral("Orbly 2.0.1 is available"));
    EXPECT_EQ(f.updater.pendingUpdateVersion(), std::nullopt);

    f.responses.clear();
    f.updater.checkForUpdates();
    EXPECT_EQ(f.windows.shown.back(), QStringLiteral("Couldn't check for updates. 404"));
}

TEST(FeedUpdateFramework, TheScheduleFollowsTheLastCheckAndTheSetting) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    // The last check was one hour ago, so 23 of the 24 hours remain; at the early wake below, two
    // hours have passed and 22 remain. The local now has the same value as the fixture's clock.
    Fixture f(false, now.addSecs(-3600));
    f.start();
    EXPECT_FALSE(f.timer.armed);
    f.updater.setAutomaticallyChecksForUpdates(true);
    EXPECT_TRUE(f.storage->automatic);
    EXPECT_EQ(f.timer.armed, std::chrono::hours(23));
    // Woken before the day is over: waits out the rest instead of checking.
    f.now = now.addSecs(3600);
    f.fireSchedule();
    EXPECT_TRUE(f.requested.empty());
    EXPECT_EQ(f.timer.armed, std::chrono::hours(22));
    f.updater.setAutomaticallyChecksForUpdates(false);
    EXPECT_FALSE(f.timer.armed);
}

TEST(FeedUpdateFramework, NoCheckBeginsWhileOneRuns) {
    Fixture f(false);
    // A fetcher that never answers keeps the check running.
    struct SilentFetcher : corvana::FeedFetcher {
        int* calls;
        explicit SilentFetcher(int* calls) : calls(calls) {}
        // Drops the callback, so the check gets neither an answer nor an error and stays open.
        void fetch(const QUrl&, std::function<void(Result)>) override { ++*calls; }
    };
    int calls = 0;
    // Takes the place of the fixture's maker, so it must be set before start().
    f.updater.setFrameworkMaker([&](const corvana::FeedURLDelegate& feed, corvana::GentleReminderDelegate& ui) {
        FeedUpdateFramework::Options options;
        options.publicKey = f.keys.publicKey;
        options.storage = std::make_unique<MemoryStorage>();
        options.fetcher = std::make_unique<SilentFetcher>(&calls);
        options.windows = std::make_unique<RecordingWindows>(&f.windows);
        options.timer = std::make_unique<ManualTimer>(&f.timer);
        return std::make_unique<FeedUpdateFramework>(feed, ui, std::move(options));
    });
    f.start();
    EXPECT_TRUE(f.updater.canCheckForUpdates());
    f.updater.checkForUpdates();
    EXPECT_FALSE(f.updater.canCheckForUpdates());
    f.updater.checkForUpdates();
    // The one call is the feed request of the first check. A second check would have raised the
    // count, and the signature is not asked for until the feed has come.
    EXPECT_EQ(calls, 1);
}

TEST(FeedUpdateFramework, RefusesToStartWithoutAKeyOrHttps) {
    corvana::FeedURLDelegate feed(QStringLiteral("http://updates.example.org/a.xml"));
    // Stub answers for a framework built without an updater. The framework takes it by reference,
    // so it is declared before the ones that use it.
    struct NoReminders : corvana::GentleReminderDelegate {
        bool supportsGentleScheduledUpdateReminders() const override { return true; }
        bool shouldHandleShowingScheduledUpdate(const corvana::UpdateItem&, bool) const override { return false; }
        void willHandleShowingUpdate(bool, const corvana::UpdateItem&) override {}
        void didGiveUserAttention() override {}
        void willFinishUpdateSession() override {}
    } ui;
    WindowLog windows;
    std::map<QString, corvana::FeedFetcher::Result> responses;
    std::vector<QString> requested;
    const auto make = [&](const corvana::FeedURLDelegate& url, QByteArray key) {
        FeedUpdateFramework::Options options;
        options.publicKey = std::move(key);
        options.storage = std::make_unique<MemoryStorage>();
        options.fetcher = std::make_unique<MapFetcher>(&responses, &requested);
        options.windows = std::make_unique<RecordingWindows>(&windows);
        return std::make_unique<FeedUpdateFramework>(url, ui, std::move(options));
    };
    // start() returns a reason when it refuses and nothing when it runs. Here the key length is
    // right and http is at fault; below, https is right and the key is one byte short of 32.
    EXPECT_TRUE(make(feed, QByteArray(32, 'k'))->start().has_value());
    corvana::FeedURLDelegate https(QStringLiteral("https://updates.example.org/a.xml"));
    EXPECT_TRUE(make(https, QByteArray(31, 'k'))->start().has_value());
    auto good = make(https, QByteArray(32, 'k'));
    EXPECT_FALSE(good->start().has_value());
    good->checkForUpdates();
    // The refused frameworks asked for nothing. With no answer in the map the feed request fails,
    // so no signature is requested.
    EXPECT_EQ(requested, (std::vector<QString>{QStringLiteral("https://updates.example.org/a.xml")}));
}

TEST(FeedUpdateFramework, TheWholeCheckEndsAtItsDeadline) {
    // Answers the feed, then keeps the signature open as a server that sends a byte now and
    // then does: no fetch of its own ever times out.
    struct TricklingFetcher : corvana::FeedFetcher {
        QByteArray feed;
        std::function<void(Result)> pending;
        int cancels = 0;
        // Answers the feed inside the call but holds on to the signature's callback, so the check
        // is stuck halfway with the feed already delivered.
        void fetch(const QUrl& url, std::function<void(Result)> done) override {
            if (url.path().endsWith(QLatin1String(".sig"))) {
                pending = std::move(done);
            } else {
                done(feed);
            }
        }
        // Counts the call and keeps pending, so the test can still deliver a late answer.
        void cancel() override { ++cancels; }
    };
    // The deadline must end both kinds of check, but only the user-started one may show a window.
    for (const bool userStarted : {false, true}) {
        Fixture f;
        TricklingFetcher* fetcher = nullptr;
        f.updater.setFrameworkMaker([&](const corvana::FeedURLDelegate& feed, corvana::GentleReminderDelegate& ui) {
            FeedUpdateFramework::Options options;
            options.appName = QStringLiteral("Orbly");
            options.buildVersion = QStringLiteral("200");
            options.publicKey = f.keys.publicKey;
            auto storage = std::make_unique<MemoryStorage>();
            storage->automatic = true;
            f.storage = storage.get();
            options.storage = std::move(storage);
            auto trickling = std::make_unique<TricklingFetcher>();
            trickling->feed = feedWith("210", "2.1");
            fetcher = trickling.get();
            options.fetcher = std::move(trickling);
            options.windows = std::make_unique<RecordingWindows>(&f.windows);
            options.timer = std::make_unique<ManualTimer>(&f.timer);
            options.deadline = std::make_unique<ManualTimer>(&f.deadline);
            options.now = [&f] { return f.now; };
            return std::make_unique<FeedUpdateFramework>(feed, ui, std::move(options));
        });
        f.start();
        if (userStarted) {
            f.updater.checkForUpdates();
        } else {
            f.fireSchedule();
        }
        ASSERT_TRUE(fetcher->pending) << "the signature was not asked for";
        EXPECT_FALSE(f.updater.canCheckForUpdates());
        ASSERT_EQ(f.deadline.armed, std::chrono::duration_cast<std::chrono::milliseconds>(FeedUpdateFramework::kCheckDeadline));
        const auto expire = f.deadline.fire;
        expire();
        EXPECT_EQ(fetcher->cancels, 1);
        // Checks can begin again, and the schedule goes on.
        EXPECT_TRUE(f.updater.canCheckForUpdates());
        // A check that ran out of time still counts: its time is stored and the next one is due a
        // full 24 hours later, not at once.
        EXPECT_EQ(f.updater.lastUpdateCheckDate(), f.now);
        EXPECT_EQ(f.timer.armed, std::chrono::hours(24));
        const std::vector<QString> failed =
            userStarted ? std::vector<QString>{QStringLiteral("Couldn't check for updates. The update server did not answer in time.")}
                        : std::vector<QString>{};
        EXPECT_EQ(f.windows.shown, failed);
        // The signature arriving after all is no longer read.
        fetcher->pending(f.keys.signatureText(fetcher->feed));
        // The late signature is genuine and build 210 is above 200, so reading it would announce
        // 2.1. The unchanged windows and the empty pending mark show that it was dropped.
        EXPECT_EQ(f.windows.shown, failed);
        EXPECT_EQ(f.updater.pendingUpdateVersion(), std::nullopt);
    }
}

TEST(FeedUpdateFramework, AGenuineFeedOlderThanOneSeenIsNoNews) {
    Fixture f(false);
    f.start();
    const auto checkWith = [&f](const QByteArray& version, const QByteArray& display) {
        const QByteArray feed = feedWith(version, display);
        f.serve(feed, f.keys.signatureText(feed));
        f.updater.checkForUpdates();
        return f.windows.shown.empty() ? QString() : f.windows.shown.back();
    };
    // Build 200 is running, and the highest genuine build read is stored as newestSeen. 215 is
    // above 200 but below 300, so it is refused; 300 again is equal and passes; 310 raises the
    // mark.
    EXPECT_EQ(checkWith("300", "3.0"), QStringLiteral("Orbly 3.0 is available"));
    EXPECT_EQ(f.storage->newestSeen, QStringLiteral("300"));
    // The feed of an earlier day, replayed with its genuine signature.
    EXPECT_EQ(checkWith("215", "2.1.5"),
              QStringLiteral("Couldn't check for updates. The update feed is older than one this computer has already read."));
    EXPECT_EQ(f.storage->newestSeen, QStringLiteral("300"));
    EXPECT_EQ(checkWith("300", "3.0"), QStringLiteral("Orbly 3.0 is available"));
    EXPECT_EQ(checkWith("310", "3.1"), QStringLiteral("Orbly 3.1 is available"));
    EXPECT_EQ(f.storage->newestSeen, QStringLiteral("310"));

    // Scheduled, the old feed announces nothing.
    Fixture scheduled;
    const QByteArray old = feedWith("215", "2.1.5");
    scheduled.serve(old, scheduled.keys.signatureText(old));
    scheduled.start();
    // Set after start(), when the storage pointer is filled in, and before the timer fires, as the
    // check reads it. Without it 215 would become pending, being above 200.
    scheduled.storage->newestSeen = QStringLiteral("300");
    scheduled.fireSchedule();
    EXPECT_EQ(scheduled.updater.pendingUpdateVersion(), std::nullopt);
    EXPECT_TRUE(scheduled.windows.shown.empty());
}

}  // namespace
