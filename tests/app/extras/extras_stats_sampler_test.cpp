/*
 * Checks the statistics sampler and its Linux readers against files in a temporary folder. A test
 * changes those files and calls tick(), which moves a manual clock and fires the recorded
 * callback, then compares the resulting glance. Processor load and network rates are differences
 * between two samples, so they need a start and a later tick. The disk figure takes another path:
 * a queued task reads it, and it reaches the glance once drain() has run the queue and processed
 * events. The reader tests at the end go without a sampler.
 */
#include "app/extras/extras_stats_sampler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace orbly {
namespace {

using SystemStats::Disk;
using SystemStats::Memory;

constexpr std::uint64_t kKiB = 1024;

// A /proc and /sys tree in a temporary folder.
struct FakeRoot {
    QTemporaryDir dir;

    // Creates the folders on the way and truncates, so a second call replaces what the sampler
    // reads next. A failed ASSERT_TRUE returns from this helper alone, and the test carries on.
    void write(const QString& relative, const QByteArray& text) {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // user nice system idle iowait irq softirq steal
    void stat(int user, int nice, int system, int idle, int iowait = 0, int irq = 0, int softirq = 0, int steal = 0) {
        // The cpu0 line carries other numbers than the aggregate, so a reader that takes the wrong
        // line gives a wrong load.
        write(QStringLiteral("proc/stat"),
              QStringLiteral("cpu  %1 %2 %3 %4 %5 %6 %7 %8 0 0\ncpu0 1 1 1 1 1 1 1 1 0 0\nintr 5\n")
                  .arg(user).arg(nice).arg(system).arg(idle).arg(iowait).arg(irq).arg(softirq).arg(steal)
                  .toLatin1());
    }
    void meminfo(const QByteArray& text) { write(QStringLiteral("proc/meminfo"), text); }
    // The kernel gives the flags as hexadecimal text, and 0x8 is the loopback bit: 0x9 and 0x49
    // have it, 0x1003 and 0x1091 don't.
    void interface(const char* name, const char* flags) {
        write(QStringLiteral("sys/class/net/%1/flags").arg(QLatin1String(name)), QByteArray(flags) + '\n');
    }
    // name, received, sent
    void netdev(const std::vector<std::tuple<const char*, long long, long long>>& rows) {
        QByteArray text =
            "Inter-|   Receive                                                |  Transmit\n"
            " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls "
            "carrier compressed\n";
        for (const auto& [name, received, sent] : rows) {
            text += QStringLiteral("%1: %2 10 0 0 0 0 0 0 %3 10 0 0 0 0 0 0\n")
                        .arg(QString::fromLatin1(name).rightJustified(6))
                        .arg(received)
                        .arg(sent)
                        .toLatin1();
        }
        write(QStringLiteral("proc/net/dev"), text);
    }
};

// The sampler over a fake root and volume, a manual clock, a recorded timer and a queue
// the test drains.
struct SamplerFixture {
    SamplerFixture() {
        root.stat(100, 0, 50, 850);
        root.meminfo("MemTotal:       16000 kB\nMemAvailable:    6000 kB\n");
        root.interface("lo", "0x9");
        root.interface("eth0", "0x1003");
        root.interface("tun0", "0x1091");
        root.netdev({{"lo", 1000, 1000}, {"eth0", 5000, 2000}, {"tun0", 700, 300}});
        ExtrasStatsSampler::Environment env;
        env.readers = std::make_shared<ProcStatsReaders>(root.dir.path(), [this] {
            ++volumeQueries;
            return volume;
        });
        env.clock = clock;
        env.ticker = [this](double seconds, std::function<void()> tick) -> std::unique_ptr<ExtrasStatsSampler::Ticker> {
            intervals.push_back(seconds);
            return std::make_unique<Ticker>(*this, std::move(tick));
        };
        env.background = [this](std::function<void()> task) { queued.push_back(std::move(task)); };
        sampler = std::make_unique<ExtrasStatsSampler>(std::move(env));
    }

    // Stands for a running timer as long as it lives: the constructor hands the callback to the
    // fixture, the destructor lowers liveTimers. The callback stays in ticks after that, so
    // liveTimers, not ticks, tells whether a timer runs.
    struct Ticker final : ExtrasStatsSampler::Ticker {
        Ticker(SamplerFixture& owner, std::function<void()> tick) : owner(owner) {
            owner.ticks = std::move(tick);
            ++owner.liveTimers;
        }
        ~Ticker() override { --owner.liveTimers; }
        SamplerFixture& owner;
    };

    // Time passes and the timer fires.
    void tick(double seconds = 1) {
        // The clock moves first, because the rates depend on the time that passed between two
        // samples.
        clock->advance(seconds);
        ASSERT_TRUE(ticks);
        ticks();
    }
    // The disk reads on the queue, and its result comes back to the main thread.
    void drain() {
        // The tasks are moved out first, so one that queues more can't disturb the loop; such new
        // work waits for the next drain(). processEvents() then delivers the results posted to
        // this thread.
        auto tasks = std::move(queued);
        queued.clear();
        for (auto& task : tasks) {
            task();
        }
        QCoreApplication::processEvents();
    }

    FakeRoot root;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(500);
    std::optional<ProcStatsReaders::Volume> volume = ProcStatsReaders::Volume{1'000'000, 250'000};
    int volumeQueries = 0;
    std::vector<double> intervals;
    int liveTimers = 0;
    std::function<void()> ticks;
    std::vector<std::function<void()>> queued;
    // Declared last and so destroyed first, while the counters and the queue that its callbacks
    // and its Ticker refer to still exist.
    std::unique_ptr<ExtrasStatsSampler> sampler;
};

class ExtrasStatsSamplerTest : public ::testing::Test, public SamplerFixture {};

TEST_F(ExtrasStatsSamplerTest, StartingTwiceKeepsOneTimerAndStoppingClearsTheGlance) {
    sampler->start();
    sampler->start();
    EXPECT_EQ(intervals, std::vector<double>{1.0});
    EXPECT_EQ(liveTimers, 1);
    drain();
    root.stat(160, 0, 70, 1770);
    tick();
    ASSERT_TRUE(sampler->glance().cpu);

    sampler->stop();
    EXPECT_EQ(liveTimers, 0);
    EXPECT_FALSE(sampler->isRunning());
    EXPECT_EQ(sampler->glance(), SystemStats::Glance{});

    // Reopened, it starts without the old rates.
    sampler->start();
    // The counters from before stop() must be forgotten, or this new first sample would be
    // compared with them and give a load at once.
    EXPECT_FALSE(sampler->glance().cpu);
    EXPECT_FALSE(sampler->glance().download);
    EXPECT_TRUE(sampler->glance().cpuHistory.isEmpty());
}

TEST_F(ExtrasStatsSamplerTest, TheFirstSampleHasNoLoadOrRatesTheSecondHasThem) {
    sampler->start();
    const SystemStats::Glance first = sampler->glance();
    EXPECT_FALSE(first.cpu);
    EXPECT_FALSE(first.download);
    EXPECT_FALSE(first.upload);
    EXPECT_EQ(first.memory, (Memory{16000 * kKiB, 10000 * kKiB, 0, 0}));

    // 80 busy ticks (system takes irq and steal) of 1060 (idle takes iowait).
    root.stat(160, 0, 60, 1730, 100, 5, 0, 5);
    // Received grows by 1000 on eth0 and 1000 on tun0, sent by 500 and 100, over one second: 2000
    // and 600 bytes per second. The jump of 899,000 on lo would stand out if it were counted.
    root.netdev({{"lo", 900000, 900000}, {"eth0", 6000, 2500}, {"tun0", 1700, 400}});
    tick();
    const SystemStats::Glance second = sampler->glance();
    ASSERT_TRUE(second.cpu);
    EXPECT_DOUBLE_EQ(*second.cpu, 80.0 / 1060.0);
    EXPECT_EQ(second.cpuHistory.size(), 1);
    // eth0 and tun0 count, lo never does.
    EXPECT_EQ(second.download, 2000.0);
    EXPECT_EQ(second.upload, 600.0);
}

TEST_F(ExtrasStatsSamplerTest, TheDiskArrivesBeforeTheNextTickAndIsReadEveryFifteenSeconds) {
    sampler->start();
    EXPECT_FALSE(sampler->glance().disk);
    EXPECT_EQ(volumeQueries, 0);  // off the main thread
    drain();
    EXPECT_EQ(volumeQueries, 1);
    EXPECT_EQ(sampler->glance().disk, Disk(1'000'000, 250'000));

    volume = ProcStatsReaders::Volume{1'000'000, 100'000};
    // Fourteen ticks end one second short of the interval, so the changed volume isn't seen yet.
    // Draining in each round shows that no reading was queued, not just that one was left waiting.
    for (int second = 1; second < 15; ++second) {
        tick();
        drain();
    }
    EXPECT_EQ(volumeQueries, 1);
    EXPECT_EQ(sampler->glance().disk, Disk(1'000'000, 250'000));
    tick();
    drain();
    EXPECT_EQ(volumeQueries, 2);
    EXPECT_EQ(sampler->glance().disk, Disk(1'000'000, 100'000));
}

TEST_F(ExtrasStatsSamplerTest, ADiskReadingThatEndsAfterStopIsDroppedUnlessStartedAgain) {
    // stop() doesn't take back the task that start() queued, so drain() completes a reading for a
    // sampler that no longer runs.
    sampler->start();
    sampler->stop();
    drain();
    EXPECT_FALSE(sampler->glance().disk);

    sampler->start();
    sampler->stop();
    sampler->start();
    // Two readings were under way; the run that is going takes them.
    drain();
    EXPECT_EQ(sampler->glance().disk, Disk(1'000'000, 250'000));
}

TEST_F(ExtrasStatsSamplerTest, AFailedReadingLeavesItsPartAsItWas) {
    sampler->start();
    drain();
    const auto memory = sampler->glance().memory;
    ASSERT_TRUE(memory);
    root.meminfo("garbage\n");
    QFile::remove(root.dir.filePath(QStringLiteral("proc/stat")));
    volume.reset();
    // Fifteen seconds make the disk due in this same tick; after one second it wouldn't be read,
    // and its check below would prove nothing.
    tick(15);
    drain();
    EXPECT_EQ(sampler->glance().memory, memory);
    EXPECT_EQ(sampler->glance().disk, Disk(1'000'000, 250'000));
    // Load needs two good samples, and the second one failed.
    EXPECT_FALSE(sampler->glance().cpu);
}

TEST(ProcStatsReadersTest, DiskFiguresFromTheVolume) {
    const struct {
        const char* name;
        std::int64_t total;
        std::int64_t available;
        std::optional<Disk> disk;
    } cases[] = {
        {"plain", 1000, 400, Disk(1000, 400)},
        {"available above total shows total", 1000, 5000, Disk(1000, 1000)},
        {"negative available shows 0", 1000, -10, Disk(1000, 0)},
        {"no total", 0, 0, std::nullopt},
        {"negative total", -1, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProcStatsReaders::diskFromVolume({c.total, c.available}), c.disk) << c.name;
    }
}

TEST(ProcStatsReadersTest, MemoryFromMeminfo) {
    // These four add up to 100 kB, the third figure of the results below. The second figure is
    // what is in use without the kernel and zswap parts: 8000 - 3000 - 100 - 400 = 4500. With 7950
    // available, 50 - 100 has to stop at 0, since unsigned values would wrap. MemFree and Zswapped
    // don't enter the sums.
    const QByteArray kernel = "Unevictable:        10 kB\nSUnreclaim:        20 kB\nKernelStack:        30 kB\n"
                              "PageTables:         40 kB\n";
    const struct {
        const char* name;
        QByteArray text;
        std::optional<Memory> memory;
    } cases[] = {
        {"without zswap", "MemTotal:   8000 kB\nMemFree: 1 kB\nMemAvailable:  3000 kB\n" + kernel,
         Memory{8000 * kKiB, 4900 * kKiB, 100 * kKiB, 0}},
        {"with zswap", "MemTotal:   8000 kB\nMemAvailable:  3000 kB\nZswap:   400 kB\nZswapped: 2000 kB\n" + kernel,
         Memory{8000 * kKiB, 4500 * kKiB, 100 * kKiB, 400 * kKiB}},
        {"available above total", "MemTotal:   8000 kB\nMemAvailable:  9000 kB\n" + kernel,
         Memory{8000 * kKiB, 0, 100 * kKiB, 0}},
        {"wired above what is in use", "MemTotal:   8000 kB\nMemAvailable:  7950 kB\n" + kernel,
         Memory{8000 * kKiB, 0, 100 * kKiB, 0}},
        {"no MemAvailable", "MemTotal:   8000 kB\nMemFree:  3000 kB\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProcStatsReaders::memoryFromMeminfo(c.text), c.memory) << c.name;
    }
}

TEST(ProcStatsReadersTest, TicksFromTheAggregateCpuLine) {
    // The aggregate line is found by its exact label, even after cpu0. Irq, softirq and steal join
    // system (30 + 6 + 7 + 8 = 51) and iowait joins idle (450). The two guest columns of 100 are
    // left out, as Linux already counts guest time in user and nice.
    const auto ticks = ProcStatsReaders::cpuFromStat("cpu0 9 9 9 9\ncpu  10 2 30 400 50 6 7 8 100 100\n");
    ASSERT_TRUE(ticks);
    EXPECT_EQ(*ticks, (SystemStats::CPUTicks{10, 30 + 6 + 7 + 8, 400 + 50, 2}));
    EXPECT_FALSE(ProcStatsReaders::cpuFromStat("cpu0 1 2 3 4\n"));
    EXPECT_FALSE(ProcStatsReaders::cpuFromStat("cpu  1 x 3 4\n"));
}

TEST(ProcStatsReadersTest, NetworkSkipsLoopbackByItsFlagsNotItsName) {
    FakeRoot root;
    // A loopback under another name, and an interface whose flags are gone.
    root.interface("lo", "0x9");
    root.interface("lo2", "0x49");
    root.interface("wlan0", "0x1003");
    // gone0 has traffic but no flags file, as when an interface disappears between two reads, and
    // is left out of the sums.
    root.netdev({{"lo", 1, 1}, {"lo2", 10, 10}, {"wlan0", 100, 200}, {"gone0", 1000, 1000}});
    const auto network = ProcStatsReaders(root.dir.path()).network();
    ASSERT_TRUE(network);
    EXPECT_EQ(network->received, 100u);
    EXPECT_EQ(network->sent, 200u);
}

}  // namespace
}  // namespace orbly
