/*
 * Turns successive samples into a glance of processor load, memory, disk and network rates.
 * Tracker::add compares a sample with the stored base: ticks and network bytes are cumulative and
 * need two readings, while memory and disk are taken as they come. Between calls the tracker holds
 * that base sample and the last glance, which also carries the load history.
 */
#include "kit/extras/system_stats.h"

#include <algorithm>

namespace orbly::SystemStats {

namespace {

// Bytes per second between two cumulative counters; nothing when the counter went back.
std::optional<double> rate(std::uint64_t previous, std::uint64_t current, double seconds) {
    // The subtraction is unsigned: without this test a restarted counter would wrap into a huge
    // rate.
    if (current < previous) {
        return std::nullopt;
    }
    return static_cast<double>(current - previous) / seconds;
}

}  // namespace

Memory Memory::fromPages(std::uint64_t totalBytes, std::uint64_t pageSize, std::uint64_t internalPages,
                         std::uint64_t purgeablePages, std::uint64_t wiredPages, std::uint64_t compressedPages) {
    const std::uint64_t appPages = internalPages > purgeablePages ? internalPages - purgeablePages : 0;
    return Memory{totalBytes, appPages * pageSize, wiredPages * pageSize, compressedPages * pageSize};
}

std::uint64_t Memory::used() const {
    // Summed with a cap at each step so that no sum wraps.
    std::uint64_t sum = std::min(app, total);
    // With total 100, app 70, wired 50 and compressed 10, the three steps add 70, 30 and 0.
    sum += std::min(wired, total - sum);
    sum += std::min(compressed, total - sum);
    return sum;
}

double Memory::usedFraction() const {
    return total == 0 ? 0 : static_cast<double>(used()) / static_cast<double>(total);
}

Disk::Disk(std::uint64_t total, std::uint64_t available) : total(total), available(std::min(available, total)) {}

std::uint64_t Disk::used() const {
    // The fields are public, so the cap is applied again to keep the subtraction from wrapping.
    return total - std::min(available, total);
}

double Disk::usedFraction() const {
    return total == 0 ? 0 : static_cast<double>(used()) / static_cast<double>(total);
}

std::optional<double> cpuUsage(const CPUTicks& previous, const CPUTicks& current) {
    if (current.user < previous.user || current.system < previous.system || current.idle < previous.idle ||
        current.nice < previous.nice) {
        return std::nullopt;
    }
    // Nice ticks count as busy: 20 user, 10 system, 0 nice and 70 idle ticks give 30 / 100 = 0.3.
    const std::uint64_t busy =
        (current.user - previous.user) + (current.system - previous.system) + (current.nice - previous.nice);
    const std::uint64_t total = busy + (current.idle - previous.idle);
    if (total == 0) {
        return std::nullopt;
    }
    return std::min(1.0, static_cast<double>(busy) / static_cast<double>(total));
}

Glance Tracker::add(const Sample& sample) {
    // Starts from the last glance, so parts the sample lacks keep their earlier values.
    Glance next = glance_;
    if (sample.memory) {
        next.memory = sample.memory;
    }
    if (sample.disk) {
        next.disk = sample.disk;
    }
    if (!last_) {
        last_ = sample;
        glance_ = next;
        return glance_;
    }
    const double dt = sample.time - last_->time;
    // last_ stays as it is, so quick samples add up: with a base at 0 s, one at 0.1 s is passed
    // over and one at 0.3 s is measured over the full 0.3 s.
    if (dt >= 0 && dt < minimumInterval) {
        glance_ = next;
        return glance_;
    }
    if (dt > 0 && dt <= maximumGap) {
        if (last_->cpu && sample.cpu) {
            if (const std::optional<double> load = cpuUsage(*last_->cpu, *sample.cpu)) {
                next.cpu = load;
                next.cpuHistory.append(*load);
                if (next.cpuHistory.size() > historyLimit) {
                    next.cpuHistory.remove(0, next.cpuHistory.size() - historyLimit);
                }
            }
        }
        if (last_->network && sample.network) {
            next.download = rate(last_->network->received, sample.network->received, dt);
            next.upload = rate(last_->network->sent, sample.network->sent, dt);
        }
    } else {
        // The clock jumped or sampling paused: no rate over that step.
        next.download.reset();
        next.upload.reset();
    }
    // The base is replaced whole, absent parts included: after a sample without ticks the next one
    // has no pair to compare, and the load stays as it was.
    last_ = sample;
    glance_ = next;
    return glance_;
}

void Tracker::reset() {
    last_.reset();
    glance_ = Glance{};
}

}  // namespace orbly::SystemStats
