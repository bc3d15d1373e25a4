#pragma once

#include <QList>

#include <cstdint>
#include <optional>

// Successive readings of the machine's counters turned into what the statistics card
// shows. The sampler reads the counters and owns the clock; nothing here reads either.
namespace orbly::SystemStats {

// Cumulative processor ticks of the whole machine since boot.
struct CPUTicks {
    std::uint64_t user = 0;
    std::uint64_t system = 0;
    std::uint64_t idle = 0;
    std::uint64_t nice = 0;

    bool operator==(const CPUTicks&) const = default;
};

// Bytes.
struct Memory {
    std::uint64_t total = 0;
    std::uint64_t app = 0;
    std::uint64_t wired = 0;
    std::uint64_t compressed = 0;

    // App memory is internal less purgeable pages (0 when purgeable is larger); products
    // wrap as unsigned 64-bit arithmetic does.
    static Memory fromPages(std::uint64_t totalBytes, std::uint64_t pageSize, std::uint64_t internalPages,
                            std::uint64_t purgeablePages, std::uint64_t wiredPages, std::uint64_t compressedPages);

    // app + wired + compressed, at most total.
    std::uint64_t used() const;
    // 0 when total is 0.
    double usedFraction() const;

    bool operator==(const Memory&) const = default;
};

// Cumulative bytes over the interfaces the sampler counts.
struct Network {
    std::uint64_t received = 0;
    std::uint64_t sent = 0;

    bool operator==(const Network&) const = default;
};

// Bytes; available never exceeds total.
struct Disk {
    std::uint64_t total = 0;
    std::uint64_t available = 0;

    Disk() = default;
    Disk(std::uint64_t total, std::uint64_t available);

    std::uint64_t used() const;
    // 0 when total is 0.
    double usedFraction() const;

    bool operator==(const Disk&) const = default;
};

// One reading: `time` in seconds on a monotonic clock; a part is absent when it failed or
// was not read at this tick.
struct Sample {
    double time = 0;
    std::optional<CPUTicks> cpu;
    std::optional<Memory> memory;
    std::optional<Network> network;
    std::optional<Disk> disk;

    bool operator==(const Sample&) const = default;
};

struct Glance {
    std::optional<double> cpu;  // 0...1
    QList<double> cpuHistory;   // oldest first, at most Tracker::historyLimit
    std::optional<Memory> memory;
    std::optional<double> download;  // bytes per second
    std::optional<double> upload;
    std::optional<Disk> disk;

    bool operator==(const Glance&) const = default;
};

// The load between two readings, 0...1; nothing when a counter went back or no tick passed.
std::optional<double> cpuUsage(const CPUTicks& previous, const CPUTicks& current);

class Tracker {
public:
    static constexpr qsizetype historyLimit = 30;
    static constexpr double minimumInterval = 0.2;
    static constexpr double maximumGap = 10;

    // Folds the sample in and returns the new glance. Memory and disk readings are taken
    // from every sample; processor load and rates need two samples 0.2 to 10 s apart. A
    // sample closer than 0.2 s to the last is not a new base; a clock step outside 0…10 s
    // clears the rates and keeps the processor value.
    Glance add(const Sample& sample);
    void reset();

    const std::optional<Sample>& last() const { return last_; }
    const Glance& glance() const { return glance_; }

private:
    std::optional<Sample> last_;
    Glance glance_;
};

}  // namespace orbly::SystemStats
