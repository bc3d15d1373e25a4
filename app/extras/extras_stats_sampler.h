#pragma once

#include "app/extras/extras_overlay.h"
#include "kit/extras/system_stats.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/serial_queue.h"

#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace orbly {

// The kernel's counters as the statistics card reads them. The three quick readings run
// on the main thread; the disk reading may touch the file system and runs on a queue.
class StatsReaders {
public:
    virtual ~StatsReaders() = default;
    virtual std::optional<SystemStats::CPUTicks> cpu() const = 0;
    virtual std::optional<SystemStats::Memory> memory() const = 0;
    virtual std::optional<SystemStats::Network> network() const = 0;
    // Any thread.
    virtual std::optional<SystemStats::Disk> disk() const = 0;
};

// The counters of Linux's /proc and /sys under a root folder ("/" on a real system, a
// folder of fixtures in tests), the disk from statvfs.
class ProcStatsReaders final : public StatsReaders {
public:
    // What statvfs reports, already multiplied by the fragment size.
    struct Volume {
        std::int64_t total = 0;
        std::int64_t available = 0;
    };
    using VolumeQuery = std::function<std::optional<Volume>()>;

    // An empty query asks statvfs("/").
    explicit ProcStatsReaders(QString root = QStringLiteral("/"), VolumeQuery volume = {});

    std::optional<SystemStats::CPUTicks> cpu() const override;
    std::optional<SystemStats::Memory> memory() const override;
    std::optional<SystemStats::Network> network() const override;
    std::optional<SystemStats::Disk> disk() const override;

    // The aggregate "cpu" line of /proc/stat: system takes irq, softirq and steal, idle
    // takes iowait.
    static std::optional<SystemStats::CPUTicks> cpuFromStat(QByteArrayView text);
    // /proc/meminfo: app is what the kernel cannot give back beyond the wired and
    // compressed parts; nothing without MemTotal and MemAvailable.
    static std::optional<SystemStats::Memory> memoryFromMeminfo(QByteArrayView text);
    // None for a total of 0 or less; available clamped to 0…total.
    static std::optional<SystemStats::Disk> diskFromVolume(const Volume& volume);
    static std::optional<Volume> statvfsRoot();

private:
    QString path(const char* relative) const;

    QString root_;
    VolumeQuery volume_;
};

// The live statistics of the statistics card: while running, one sample a second through
// the tracker, the disk at most every 15 s off the main thread. Main thread only.
class ExtrasStatsSampler final : public QObject, public ExtrasOverlay::StatsSampler {
    Q_OBJECT
public:
    // A repeating timer; destroying it stops it.
    class Ticker {
    public:
        virtual ~Ticker() = default;
    };
    using TickerFactory = std::function<std::unique_ptr<Ticker>(double seconds, std::function<void()> tick)>;
    // Runs a task off the main thread.
    using Background = std::function<void(std::function<void()> task)>;

    struct Environment {
        std::shared_ptr<const StatsReaders> readers;
        std::shared_ptr<const Clock> clock;
        // Empty: a coarse Qt timer on the main thread.
        TickerFactory ticker;
        // Empty: a serial queue of its own.
        Background background;
    };

    static constexpr double interval = 1.0;
    static constexpr double diskInterval = 15.0;

    explicit ExtrasStatsSampler(Environment environment, QObject* parent = nullptr);
    ~ExtrasStatsSampler() override;

    void start() override;
    void stop() override;
    // One sample now: the timer's action, also taken by start.
    void sample();

    SystemStats::Glance glance() const override { return glance_; }
    void setPublished(std::function<void(const SystemStats::Glance&)> handler) override {
        published_ = std::move(handler);
    }
    bool isRunning() const { return running_; }

Q_SIGNALS:
    void glanceChanged();

private:
    void publish(SystemStats::Glance glance);
    void readDisk();

    Environment env_;
    SystemStats::Tracker tracker_;
    SystemStats::Glance glance_;
    std::unique_ptr<Ticker> timer_;
    std::optional<SystemStats::Disk> disk_;
    double lastDiskRead_ = 0;
    bool diskRead_ = false;
    bool running_ = false;
    std::function<void(const SystemStats::Glance&)> published_;
    std::shared_ptr<SerialQueue> queue_;
};

}  // namespace orbly
