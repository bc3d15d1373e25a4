/*
 * Tests the provider that runs a helper process and turns its output lines into now-playing
 * records. The fixture replaces process launching, delayed work, background work and time with
 * fakes, so each test decides when output arrives, when a process exits and when a restart fires.
 * Output goes through the launch's callback and the background queue to onChange, which collects
 * the published lists. An exit goes through the ended callback to the fake schedule, whose newest
 * entry holds the restart delay. Commands take a separate path, as one-shot runs that need a live
 * stream process.
 */
#include "app/home/media_remote_adapter_provider.h"

#include "kit/foundation/clock.h"
#include "now_playing_fixture.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace orbly {
namespace {

using testing::ManualBackground;
using testing::track;

// Stream processes the test ends, one-shot runs it records.
class FakeLauncher final : public AdapterLauncher {
public:
    // Holds the callbacks given to startStream, so a test can play the part of the process. A copy
    // stays usable after the provider has moved on to another launch, which is how late output and
    // late exits are produced.
    struct Launch {
        QString program;
        QStringList arguments;
        std::function<void(QByteArray)> output;
        std::function<void(bool)> ended;
        // Shared with the stream handle, so copies of the launch also see the flag turn true when
        // the provider destroys the handle.
        std::shared_ptr<bool> dropped = std::make_shared<bool>(false);
    };
    class Handle final : public Stream {
    public:
        explicit Handle(std::shared_ptr<bool> dropped) : dropped_(std::move(dropped)) {}
        ~Handle() override { *dropped_ = true; }

    private:
        std::shared_ptr<bool> dropped_;
    };

    std::unique_ptr<Stream> startStream(const QString& program, const QStringList& arguments,
                                        std::function<void(QByteArray)> output,
                                        std::function<void(bool)> ended) override {
        // Recorded before the canStart check, so a refused start still counts as a launch in the
        // tests.
        launches.push_back({program, arguments, std::move(output), std::move(ended)});
        if (!canStart) {
            return nullptr;
        }
        return std::make_unique<Handle>(launches.back().dropped);
    }
    bool startOneShot(const QString& program, const QStringList& arguments) override {
        oneShots.push_back(arguments);
        // Succeeds just for the helper's file name, so a command sent through some other program
        // would make send's result wrong in the tests.
        return program.endsWith(QLatin1String("orbly-nowplaying-helper"));
    }

    bool canStart = true;
    std::vector<Launch> launches;
    std::vector<QStringList> oneShots;
};

// Delayed work the test fires by hand.
struct FakeSchedule {
    struct Entry {
        double seconds;
        std::function<void()> task;
        bool cancelled = false;
    };
    // Shared pointers let the cancel function returned to the provider mark its entry even after
    // the vector has grown and moved its elements.
    std::vector<std::shared_ptr<Entry>> entries;

    MediaRemoteAdapterProvider::Schedule function() {
        return [this](double seconds, std::function<void()> task) -> std::function<void()> {
            auto entry = std::make_shared<Entry>(Entry{seconds, std::move(task)});
            entries.push_back(entry);
            return [entry] { entry->cancelled = true; };
        };
    }
    void fireLast() {
        // Holds its own reference because the task may start a process that fails and schedule
        // another restart, which grows entries while the task is still running.
        auto entry = entries.back();
        // A cancelled entry does nothing when fired, as with a real timer.
        if (!entry->cancelled) {
            entry->task();
        }
    }
};

class AdapterProviderTest : public ::testing::Test {
protected:
    // The helper must exist and be executable before make is called, since make checks it. The
    // launcher's raw pointer is taken before ownership moves to the provider, so it may be used
    // only while the provider lives.
    AdapterProviderTest() {
        helper = dir.filePath(QStringLiteral("orbly-nowplaying-helper"));
        QFile file(helper);
        file.open(QIODevice::WriteOnly);
        file.close();
        ::chmod(QFile::encodeName(helper).constData(), 0700);
        auto fake = std::make_unique<FakeLauncher>();
        launcher = fake.get();
        provider = MediaRemoteAdapterProvider::make(helper, clock, std::move(fake), schedule.function(),
                                                    background.executor());
        provider->onChange = [this](const std::vector<NowPlayingInfo>& list) { published.push_back(list); };
    }

    // Refers into a vector that the next launch may reallocate. Tests that need a launch after a
    // restart copy it with auto.
    FakeLauncher::Launch& current() { return launcher->launches.back(); }
    // One read of the stream process's output, parsed and delivered.
    void read(const QByteArray& chunk) {
        current().output(chunk);
        background.runAll();
    }
    // The current process exits; its restart delay, or none when it is left alone.
    std::optional<double> exitNow() {
        // A restart is recognised by a new schedule entry, so an older entry's delay is not
        // mistaken for this exit's.
        const auto scheduled = schedule.entries.size();
        current().ended(true);
        if (schedule.entries.size() == scheduled) {
            return std::nullopt;
        }
        return schedule.entries.back()->seconds;
    }

    QTemporaryDir dir;
    QString helper;
    ManualClock clock{1000, 1'800'000'000};
    // The function handed to the provider keeps a pointer to this object, so it is declared before
    // provider and destroyed after it.
    FakeSchedule schedule;
    ManualBackground background;
    FakeLauncher* launcher = nullptr;
    std::unique_ptr<MediaRemoteAdapterProvider> provider;
    std::vector<std::vector<NowPlayingInfo>> published;
};

// Besides a file without its execute bit and a missing path, a directory is refused too, although
// directories usually carry execute bits.
TEST_F(AdapterProviderTest, IsMadeOnlyForAnExecutableHelper) {
    EXPECT_EQ(provider->name(), "MediaRemoteAdapter");
    EXPECT_TRUE(provider->usesPrivateAPI());
    ::chmod(QFile::encodeName(helper).constData(), 0600);
    EXPECT_FALSE(MediaRemoteAdapterProvider::make(helper, clock));
    EXPECT_FALSE(MediaRemoteAdapterProvider::make(dir.path(), clock));
    EXPECT_FALSE(MediaRemoteAdapterProvider::make(dir.filePath("missing"), clock));
}

TEST_F(AdapterProviderTest, RunsTheStreamCommandLine) {
    provider->start();
    // The second start while running must not launch a second process.
    provider->start();
    ASSERT_EQ(launcher->launches.size(), 1u);
    EXPECT_EQ(current().program, helper);
    EXPECT_EQ(current().arguments, (QStringList{"stream", "--micros", "--debounce=40"}));
}

TEST_F(AdapterProviderTest, RestartsWithBackoff) {
    struct Case {
        const char* name;
        // Seconds each run lasts before it exits; the expected restart delay after it.
        std::vector<std::pair<double, std::optional<double>>> runs;
    };
    // Delays double from 1 to 32 seconds, and the seventh short run in a row gets no restart. A
    // run of 30 seconds or more begins the series anew: after 29 and 29 the delays are 1 and 2,
    // and a run of 30 then gives 1 where a further short run would give 4.
    const Case cases[] = {
        {"always exiting",
         {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {0, 32}, {0, std::nullopt}}},
        {"a stable run, then failures", {{40, 1}, {0, 2}, {0, 4}}},
        {"short runs below the stable time", {{29, 1}, {29, 2}, {30, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the failure count left by the previous case, including the one that ended in
        // giving up. In the first pass it is called on a provider that was never started.
        provider->stop();
        provider->start();
        for (const auto& [seconds, delay] : c.runs) {
            clock.advance(seconds);
            const auto got = exitNow();
            EXPECT_EQ(got, delay);
            if (!got) {
                break;
            }
            // The waiting time passes before the launch, so it must not count towards the next
            // run's length.
            clock.advance(*got);
            const auto launches = launcher->launches.size();
            schedule.fireLast();
            ASSERT_EQ(launcher->launches.size(), launches + 1);
        }
    }
    // Given up: nothing waits, and stop then start begins a new series.
    EXPECT_FALSE(provider->hasPendingRestart());
    provider->stop();
    provider->start();
    // The last case ended with one failure counted, so without the reset by stop this delay would
    // be 2.
    EXPECT_EQ(exitNow(), 1.0);
}

// A null stream takes the first delay of 1 second, and the process that then starts and exits at
// once gets 2: both failures belong to one series.
TEST_F(AdapterProviderTest, AFailedLaunchCountsAsAShortRun) {
    launcher->canStart = false;
    provider->start();
    ASSERT_EQ(schedule.entries.size(), 1u);
    EXPECT_EQ(schedule.entries.back()->seconds, 1.0);
    EXPECT_FALSE(provider->hasProcess());
    launcher->canStart = true;
    schedule.fireLast();
    EXPECT_TRUE(provider->hasProcess());
    EXPECT_EQ(exitNow(), 2.0);
}

TEST_F(AdapterProviderTest, StopCancelsAPendingRestartAndIgnoresALateEnd) {
    provider->start();
    read(R"({"type":"data","diff":false,"payload":{"title":"Hoppípolla","playing":true}})" "\n");
    ASSERT_EQ(published.size(), 1u);
    // Copied before the exit so that its ended callback can be called a second time after stop.
    auto first = current();
    EXPECT_EQ(exitNow(), 1.0);
    // When the process exits, the session it had published is withdrawn with an empty list.
    EXPECT_EQ(published.back(), std::vector<NowPlayingInfo>{});
    provider->stop();
    EXPECT_TRUE(schedule.entries.back()->cancelled);
    EXPECT_FALSE(provider->hasPendingRestart());

    // A running process is dropped (asked to terminate) by stop; its late end and
    // output change nothing.
    provider->start();
    auto second = current();
    provider->stop();
    EXPECT_TRUE(*second.dropped);
    const auto publishedBefore = published.size();
    const auto scheduled = schedule.entries.size();
    // The queue is run as well, so that parsing already handed to the background would show up as
    // a publish if it were not discarded.
    second.output(R"({"title":"Late"})" "\n");
    background.runAll();
    second.ended(true);
    first.ended(true);
    EXPECT_EQ(published.size(), publishedBefore);
    EXPECT_EQ(schedule.entries.size(), scheduled);
    EXPECT_FALSE(provider->isRunning());
}

// The newline stands outside each raw string because \n inside one would be a backslash and a
// letter, and the line would never be complete.
TEST_F(AdapterProviderTest, PublishesOncePerReadThatChangesTheRecord) {
    provider->start();
    // Two lines in one read, only the second changing the record.
    read(R"({"type":"data","diff":true,"payload":{}})" "\n"
         R"({"type":"data","diff":true,"payload":{"title":"Glósóli","playing":true,"bundleIdentifier":"vlc"}})" "\n");
    ASSERT_EQ(published.size(), 1u);
    ASSERT_EQ(published[0].size(), 1u);
    EXPECT_EQ(published[0][0].title, "Glósóli");
    EXPECT_EQ(published[0][0].source, NowPlayingInfo::Source::adapter);
    EXPECT_EQ(published[0][0].bundleID, QStringLiteral("vlc"));

    // A line cut across two reads publishes when it is whole.
    read(R"({"type":"data","diff":true,"payload":{"ar)");
    EXPECT_EQ(published.size(), 1u);
    // A diff changes just the fields it names, so the artist is added to the session already
    // published.
    read(R"(tist":"Sigur Rós"}})" "\n");
    ASSERT_EQ(published.size(), 2u);
    EXPECT_EQ(published[1][0].artist, "Sigur Rós");

    // An empty title removes the session; its repeat and rejected lines publish nothing.
    read(R"({"type":"data","diff":true,"payload":{"title":""}})" "\n");
    ASSERT_EQ(published.size(), 3u);
    EXPECT_TRUE(published[2].empty());
    read(R"({"type":"data","diff":true,"payload":{"title":""}})" "\n" "not json\n[1]\n");
    EXPECT_EQ(published.size(), 3u);
}

TEST_F(AdapterProviderTest, OutputOfAnEndedLaunchIsDropped) {
    provider->start();
    auto old = current();
    exitNow();
    schedule.fireLast();
    old.output(R"({"title":"Old"})" "\n");
    background.runAll();
    // The first launch exited without having published, so its end adds no empty list either.
    EXPECT_TRUE(published.empty());
    // These lines carry a bare record without the type and payload wrapper, and it is accepted as
    // well.
    read(R"({"title":"New"})" "\n");
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0][0].title, "New");
}

TEST_F(AdapterProviderTest, SendsCommandsAsOneShotRuns) {
    struct Case {
        const char* name;
        NowPlayingCommand command;
        NowPlayingInfo info;
        std::optional<QStringList> run;
    };
    // Positions become whole microseconds. Seeking by -10 from 5 gives -5, which is raised to 0;
    // 500 in a track of 200 seconds is lowered to 199.5, sent as 199500000. 1e300 has no duration
    // to limit it and its microseconds exceed any 64-bit integer, so nothing is sent.
    const Case cases[] = {
        {"toggle", NowPlayingCommand::togglePlayPause(), track("A"), QStringList{"send", "2"}},
        {"next", NowPlayingCommand::nextTrack(), track("A"), QStringList{"send", "4"}},
        {"previous", NowPlayingCommand::previousTrack(), track("A"), QStringList{"send", "5"}},
        {"seek back past the start", NowPlayingCommand::seek(-10), track("A", true, 5), QStringList{"seek", "0"}},
        {"position past the end", NowPlayingCommand::setPosition(500), track("A", true, 5, 200),
         QStringList{"seek", "199500000"}},
        {"seek without elapsed time", NowPlayingCommand::seek(10), track("A", true, std::nullopt), std::nullopt},
        {"position not finite", NowPlayingCommand::setPosition(std::numeric_limits<double>::infinity()), track("A"),
         std::nullopt},
        {"position beyond microseconds", NowPlayingCommand::setPosition(1e300), track("A", true, 0, std::nullopt),
         std::nullopt},
    };
    provider->start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        launcher->oneShots.clear();
        // The return value must agree with whether a one-shot run was made.
        EXPECT_EQ(provider->send(c.command, c.info), c.run.has_value());
        if (c.run) {
            EXPECT_EQ(launcher->oneShots, std::vector<QStringList>{*c.run});
        } else {
            EXPECT_TRUE(launcher->oneShots.empty());
        }
    }
}

// Covers both states without a process: before the first start, and after an exit while the
// restart is still waiting.
TEST_F(AdapterProviderTest, SendsNothingWithoutAStreamProcess) {
    EXPECT_FALSE(provider->send(NowPlayingCommand::togglePlayPause(), track("A")));
    provider->start();
    exitNow();
    EXPECT_FALSE(provider->send(NowPlayingCommand::togglePlayPause(), track("A")));
    EXPECT_TRUE(launcher->oneShots.empty());
}

}  // namespace
}  // namespace orbly
