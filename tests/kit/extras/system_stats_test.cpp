/*
 * Checks how raw system counters become the figures shown to a user. Static calculations turn two
 * CPU readings or a set of page counts into loads and sizes. The tracker takes samples in time
 * order, keeps one as the base for the next rates, and carries earlier figures forward when a
 * sample lacks them. Formatting then turns numbers into text for a given locale, with fixed
 * answers for absent, negative and non-finite input.
 */
#include "kit/extras/stats_format.h"
#include "kit/extras/system_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace orbly {
namespace {

using SystemStats::CPUTicks;
using SystemStats::Disk;
using SystemStats::Memory;
using SystemStats::Network;
using SystemStats::Sample;
using SystemStats::Tracker;

// NaN makes both x < low and x > high false, so a plain range check lets it through. That is why
// it has its own case in the clock, byte and percent tests.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The fields are user, system, idle and nice. The first pair gains 30 + 20 busy ticks and 50 idle
// ones, so 50 / 100 is 0.5. Equal readings leave nothing to divide by and give no value, as does a
// counter that fell, here idle from 850 to 849.
TEST(SystemStats, CpuUsageBetweenTwoReadings) {
    const CPUTicks before{100, 50, 850, 0};
    EXPECT_EQ(SystemStats::cpuUsage(before, {130, 70, 900, 0}), 0.5);
    EXPECT_EQ(SystemStats::cpuUsage(before, {110, 50, 850, 10}), 1.0);  // nice counts as busy
    EXPECT_EQ(SystemStats::cpuUsage(before, before), std::nullopt);
    EXPECT_EQ(SystemStats::cpuUsage(before, {130, 70, 849, 0}), std::nullopt);
}

TEST(SystemStats, MemoryAndDiskFigures) {
    // The first two arguments are total bytes and page size. App memory is internal minus
    // purgeable pages, (500 - 100) * 10 = 4000, and the last two counts give 2000 and 3000. The
    // sum of 9000 out of 16000 is 0.5625.
    const Memory memory = Memory::fromPages(16000, 10, 500, 100, 200, 300);
    EXPECT_EQ(memory, (Memory{16000, 4000, 2000, 3000}));
    EXPECT_EQ(memory.used(), 9000u);
    EXPECT_DOUBLE_EQ(memory.usedFraction(), 0.5625);
    // 5 - 9 in unsigned arithmetic would wrap to a huge number, so the difference has to stop at
    // 0.
    EXPECT_EQ(Memory::fromPages(1000, 10, 5, 9, 0, 0).app, 0u);  // more purgeable than internal
    EXPECT_EQ((Memory{1000, 800, 300, 0}).used(), 1000u);       // at most the total
    const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ((Memory{1000, huge, huge, huge}).used(), 1000u);  // no wrap
    EXPECT_EQ((Memory{0, 5, 5, 5}).usedFraction(), 0);

    // More space available than the disk holds is cut to the total, which keeps used() at 0
    // instead of wrapping.
    const Disk disk(1000, 4000);
    EXPECT_EQ(disk.available, 1000u);
    EXPECT_EQ(disk.used(), 0u);
    EXPECT_DOUBLE_EQ(Disk(1000, 250).usedFraction(), 0.75);
    EXPECT_EQ(Disk(0, 0).usedFraction(), 0);
}

// Builds a sample without memory and disk readings. Tests that need them set the fields
// afterwards.
Sample at(double time, std::optional<CPUTicks> cpu = std::nullopt, std::optional<Network> network = std::nullopt) {
    return Sample{time, cpu, std::nullopt, network, std::nullopt};
}

// Walks one tracker through a first sample, one that comes too soon, a regular one, one with a
// fallen counter and one without counters. Each step relies on the state left by the one before,
// so the order matters.
TEST(SystemStatsTracker, RatesNeedTwoSamplesApart) {
    Tracker tracker;
    const Memory memory{8, 1, 1, 1};
    const Disk disk(100, 40);
    Sample first = at(100, CPUTicks{100, 50, 850, 0}, Network{1'000'000, 500});
    first.memory = memory;
    EXPECT_EQ(tracker.add(first), (SystemStats::Glance{std::nullopt, {}, memory, std::nullopt, std::nullopt, std::nullopt}));

    // 0.1 s later: memory and disk only; the first sample stays the base.
    Sample close = at(100.1, CPUTicks{1000, 1000, 1000, 0}, Network{9'000'000, 9'000'000});
    close.disk = disk;
    const auto afterClose = tracker.add(close);
    EXPECT_EQ(afterClose.disk, disk);
    EXPECT_EQ(afterClose.memory, memory);
    EXPECT_EQ(afterClose.cpu, std::nullopt);
    EXPECT_EQ(afterClose.download, std::nullopt);
    // Had the close sample become the base, the next counters would lie below it and no rates
    // could be formed.
    EXPECT_EQ(tracker.last(), first);

    // 0.5 s after the first, measured against it.
    const auto regular = tracker.add(at(100.5, CPUTicks{130, 70, 900, 0}, Network{2'250'000, 1000}));
    EXPECT_EQ(regular.cpu, 0.5);
    EXPECT_EQ(regular.cpuHistory, QList<double>{0.5});
    // (2,250,000 - 1,000,000) bytes over 0.5 s. The upload is 500 bytes over the same time, hence
    // 1000 per second.
    EXPECT_EQ(regular.download, 2'500'000);
    EXPECT_EQ(regular.upload, 1000);
    EXPECT_EQ(regular.memory, memory);  // earlier readings stand
    EXPECT_EQ(regular.disk, disk);

    // A counter that went back leaves only that rate absent; no counters keep the rates.
    const auto wrapped = tracker.add(at(101.5, std::nullopt, Network{1000, 2000}));
    EXPECT_EQ(wrapped.download, std::nullopt);
    EXPECT_EQ(wrapped.upload, 1000);
    EXPECT_EQ(wrapped.cpu, 0.5);
    const auto quiet = tracker.add(at(102.5));
    EXPECT_EQ(quiet.upload, 1000);
    EXPECT_EQ(tracker.glance(), quiet);
}

// Each step adds four ticks, of which step % 4 are busy, so neighbouring loads differ and a shift
// by one entry shows. 31 loads are produced and 30 kept: the first left is step 2 with 2 / 4, the
// last step 31 with 3 / 4.
TEST(SystemStatsTracker, HistoryKeepsTheLastThirty) {
    Tracker tracker;
    tracker.add(at(0, CPUTicks{0, 0, 0, 0}));
    for (int step = 1; step <= 31; ++step) {
        // Step n is n % 4 quarters busy.
        const auto busy = static_cast<std::uint64_t>(step % 4);
        // Counters are cumulative, so each reading builds on the last accepted one. The steps are
        // 1 s apart, which lets each sample become the new base.
        const CPUTicks previous = tracker.last()->cpu.value();
        tracker.add(at(step, CPUTicks{previous.user + busy, previous.system, previous.idle + 4 - busy, 0}));
    }
    const QList<double> history = tracker.glance().cpuHistory;
    ASSERT_EQ(history.size(), 30);
    EXPECT_EQ(history.first(), 0.5);  // step 2: the first step was dropped
    EXPECT_EQ(history.last(), 0.75);  // step 31
}

// After a jump the elapsed time cannot be used, so both network rates are cleared and the last
// load stands. The jump's own counters would also give 0.5, so only the history size of 1 shows
// that no new load was recorded.
TEST(SystemStatsTracker, ClockJumpsClearRatesButKeepTheLoad) {
    const struct {
        const char* name;
        double time;
    } jumps[] = {{"12 s gap", 13}, {"backwards", 0.5}, {"not a number", kNaN}};
    for (const auto& jump : jumps) {
        Tracker tracker;
        tracker.add(at(0, CPUTicks{0, 0, 10, 0}, Network{0, 0}));
        tracker.add(at(1, CPUTicks{5, 0, 15, 0}, Network{100, 100}));
        ASSERT_EQ(tracker.glance().download, 100);
        const auto glance = tracker.add(at(jump.time, CPUTicks{10, 0, 20, 0}, Network{200, 200}));
        EXPECT_EQ(glance.download, std::nullopt) << jump.name;
        EXPECT_EQ(glance.upload, std::nullopt) << jump.name;
        EXPECT_EQ(glance.cpu, 0.5) << jump.name;
        EXPECT_EQ(glance.cpuHistory.size(), 1) << jump.name;
        // The sample after the jump is the new base.
        EXPECT_EQ(tracker.last()->network, (Network{200, 200})) << jump.name;
    }

    Tracker tracker;
    tracker.add(at(0, CPUTicks{0, 0, 10, 0}));
    tracker.add(at(1, CPUTicks{5, 0, 15, 0}));
    tracker.reset();
    EXPECT_EQ(tracker.glance(), SystemStats::Glance{});
    EXPECT_EQ(tracker.last(), std::nullopt);
}

// Values under 100 in their unit keep one decimal, dropped when it is zero, and larger ones are
// whole. 99,960 is 99.96 KB, which rounds up to 100 and so loses its decimal. Binary mode divides
// by 1024 but keeps the same unit names: 1536 becomes 1.5 KB.
TEST(StatsFormat, BytesAndRatesInEnglish) {
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    const struct {
        double value;
        bool binary;
        const char16_t* text;
    } cases[] = {
        {0, false, u"0 B"},
        {999, false, u"999 B"},
        {1000, false, u"1 KB"},
        {1536, true, u"1.5 KB"},
        {1250, false, u"1.2 KB"},  // half to even
        {1350, false, u"1.4 KB"},
        {99'960, false, u"100 KB"},
        {150'000'000, false, u"150 MB"},
        {123'456'789, false, u"123 MB"},
        {12'345'678, false, u"12.3 MB"},
        {5e18, false, u"5,000 PB"},  // past the petabyte range, with the locale's grouping
        {-5, false, u"0 B"},
        {kNaN, false, u"0 B"},
        {std::numeric_limits<double>::infinity(), false, u"0 B"},
        {512.7, false, u"513 B"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatsFormat::bytes(c.value, c.binary, american), QString::fromUtf16(c.text)) << c.value;
    }
    EXPECT_EQ(StatsFormat::rate(2'500'000, american), u"2.5 MB/s");
    // An absent rate reads as a dash, so it cannot be mistaken for a measured 0 B/s.
    EXPECT_EQ(StatsFormat::rate(std::nullopt, american), u"\u2014");
}

// Fractions are held to 0 to 1 before formatting, and NaN counts as 0. German puts a no-break
// space before the percent sign and uses a decimal comma, while the byte units stay the same.
TEST(StatsFormat, PercentClampsAndFollowsTheLocale) {
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct {
        double fraction;
        QLocale locale;
        const char16_t* text;
    } cases[] = {
        {0.423, american, u"42%"},
        {1.7, american, u"100%"},
        {-0.2, american, u"0%"},
        {kNaN, american, u"0%"},
        {0.423, german, u"42\u00A0%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatsFormat::percent(c.fraction, c.locale), QString::fromUtf16(c.text)) << c.fraction;
    }
    EXPECT_EQ(StatsFormat::bytes(1536, true, german), u"1,5 KB");
    EXPECT_EQ(StatsFormat::rate(2'500'000, german), u"2,5 MB/s");
}

}  // namespace
}  // namespace orbly
