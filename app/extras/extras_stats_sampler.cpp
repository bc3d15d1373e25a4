/*
 * Turns the kernel's text counters into readings and publishes them as one glance a second while
 * running. A sample reads processor, memory and network on the calling thread, adds the last known
 * disk figures and passes them through the tracker, whose result is published. The disk takes a
 * slower path: it is read by the background runner, posted back to the main thread and merged into
 * the current glance there. The parsers give nothing when a required figure is missing and cap
 * sums instead of letting them wrap. Stopping clears the tracker, the disk figures and the glance,
 * so the next run starts from nothing.
 */
#include "app/extras/extras_stats_sampler.h"

#include "kit/foundation/main_thread.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <sys/statvfs.h>

#include <algorithm>
#include <limits>

namespace orbly {

namespace {

constexpr std::uint64_t kLoopbackFlag = 0x8;  // IFF_LOOPBACK

std::optional<QByteArray> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // /proc files report size 0: read until the end.
    return file.readAll();
}

// Gives nothing for text that is empty, malformed or too large, so callers can tell a bad counter
// from a real 0. Base 0 lets the prefix choose the base: "0x1003" reads as 4099.
std::optional<std::uint64_t> unsignedNumber(QByteArrayView text, int base = 10) {
    bool ok = false;
    const qulonglong value = text.trimmed().toULongLong(&ok, base);
    return ok ? std::optional<std::uint64_t>(value) : std::nullopt;
}

// Splits at runs of spaces and tabs and yields no empty fields: "cpu  10 20" gives "cpu", "10" and
// "20". The views point into the caller's bytes, which must outlive them.
QList<QByteArrayView> fields(QByteArrayView line) {
    QList<QByteArrayView> result;
    qsizetype index = 0;
    while (index < line.size()) {
        while (index < line.size() && (line[index] == ' ' || line[index] == '\t')) {
            ++index;
        }
        const qsizetype start = index;
        while (index < line.size() && line[index] != ' ' && line[index] != '\t') {
            ++index;
        }
        if (index > start) {
            result.append(line.sliced(start, index - start));
        }
    }
    return result;
}

// The views share the caller's buffer. Empty lines in the middle are kept, a last line without a
// newline counts, and a final newline adds no extra line.
QList<QByteArrayView> lines(QByteArrayView text) {
    QList<QByteArrayView> result;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0) {
            end = text.size();
        }
        result.append(text.sliced(start, end - start));
        start = end + 1;
    }
    return result;
}

// a + b, capped instead of wrapping.
std::uint64_t sum(std::uint64_t a, std::uint64_t b) {
    // The test subtracts because max - a cannot wrap, while testing a + b itself would come too
    // late.
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// /proc/meminfo counts in units of 1024 bytes. A count too large for the product gives the
// maximum.
std::uint64_t kibibytes(std::uint64_t count) {
    return count > std::numeric_limits<std::uint64_t>::max() / 1024 ? std::numeric_limits<std::uint64_t>::max()
                                                                       : count * 1024;
}

class QtTicker final : public ExtrasStatsSampler::Ticker {
public:
    QtTicker(double seconds, std::function<void()> tick) {
        // A coarse timer may fire 5 % late, which lets the system bundle wake-ups.
        timer_.setTimerType(Qt::CoarseTimer);
        timer_.setInterval(static_cast<int>(seconds * 1000));
        // The timer is its own context object, so the connection ends with it and no tick comes
        // after the ticker is destroyed.
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(tick));
        timer_.start();
    }

private:
    QTimer timer_;
};

}  // namespace

ProcStatsReaders::ProcStatsReaders(QString root, VolumeQuery volume)
    : root_(std::move(root)), volume_(std::move(volume)) {}

// The relative path must not begin with a slash: QDir::filePath returns an absolute path
// unchanged, and root_ would be ignored.
QString ProcStatsReaders::path(const char* relative) const {
    return QDir(root_).filePath(QString::fromLatin1(relative));
}

std::optional<SystemStats::CPUTicks> ProcStatsReaders::cpuFromStat(QByteArrayView text) {
    for (QByteArrayView line : lines(text)) {
        const QList<QByteArrayView> parts = fields(line);
        // The exact comparison passes over the lines of single cores, such as "cpu0".
        if (parts.isEmpty() || parts[0] != "cpu") {
            continue;
        }
        // user nice system idle iowait irq softirq steal; older kernels stop earlier.
        std::uint64_t value[8] = {};
        // The label and the first four counters are required; later ones that are absent stay 0.
        if (parts.size() < 5) {
            return std::nullopt;
        }
        // Stops after eight counters: the guest times that may follow are already contained in
        // user and nice.
        for (qsizetype i = 0; i < 8 && i + 1 < parts.size(); ++i) {
            const auto number = unsignedNumber(parts[i + 1]);
            if (!number) {
                return std::nullopt;
            }
            value[i] = *number;
        }
        SystemStats::CPUTicks ticks;
        ticks.user = value[0];
        ticks.nice = value[1];
        // "cpu 100 5 30 800 20 1 2 3" gives system 30 + 1 + 2 + 3 = 36 and idle 800 + 20 = 820.
        ticks.system = sum(sum(sum(value[2], value[5]), value[6]), value[7]);
        ticks.idle = sum(value[3], value[4]);
        return ticks;
    }
    return std::nullopt;
}

std::optional<SystemStats::Memory> ProcStatsReaders::memoryFromMeminfo(QByteArrayView text) {
    std::optional<std::uint64_t> total, available;
    // These start at 0 rather than empty: a kernel that lacks one of their lines still gives a
    // reading.
    std::uint64_t wired = 0, compressed = 0;
    for (QByteArrayView line : lines(text)) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            continue;
        }
        const QByteArrayView key = line.first(colon);
        const QList<QByteArrayView> rest = fields(line.sliced(colon + 1));
        if (rest.isEmpty()) {
            continue;
        }
        const std::optional<std::uint64_t> value = unsignedNumber(rest[0]);
        if (!value) {
            continue;
        }
        const std::uint64_t bytes = kibibytes(*value);
        if (key == "MemTotal") {
            total = bytes;
        } else if (key == "MemAvailable") {
            available = bytes;
        } else if (key == "Unevictable" || key == "SUnreclaim" || key == "KernelStack" || key == "PageTables") {
            // Several lines add up to this one figure, in whatever order they come.
            wired = sum(wired, bytes);
        } else if (key == "Zswap") {
            compressed = bytes;
        }
    }
    if (!total || !available) {
        return std::nullopt;
    }
    // What the kernel cannot give back, less the parts shown as wired and compressed.
    std::uint64_t app = *total > *available ? *total - *available : 0;
    // The figures are unsigned, so each subtraction stops at 0 instead of wrapping. With total
    // 16000, available 9000, wired 1500 and compressed 500, app goes from 7000 to 5500 to 5000.
    app = app > wired ? app - wired : 0;
    app = app > compressed ? app - compressed : 0;
    return SystemStats::Memory{*total, app, wired, compressed};
}

std::optional<SystemStats::Disk> ProcStatsReaders::diskFromVolume(const Volume& volume) {
    if (volume.total <= 0) {
        return std::nullopt;
    }
    const auto total = static_cast<std::uint64_t>(volume.total);
    // A negative figure must become 0 before the cast, which would turn it into a huge number.
    const auto available = static_cast<std::uint64_t>(std::max<std::int64_t>(volume.available, 0));
    return SystemStats::Disk(total, std::min(available, total));
}

std::optional<ProcStatsReaders::Volume> ProcStatsReaders::statvfsRoot() {
    struct statvfs figures {};
    if (::statvfs("/", &figures) != 0) {
        return std::nullopt;
    }
    // The product of two 64-bit counts fits in 128 bits, so it is computed exactly first and then
    // cut to what Volume can hold.
    static constexpr auto kMax = static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max());
    const auto clamp = [](unsigned __int128 value) {
        return static_cast<std::int64_t>(std::min(value, kMax));
    };
    // f_bavail counts the blocks open to ordinary users, so blocks reserved for the superuser show
    // up as used.
    return Volume{clamp(static_cast<unsigned __int128>(figures.f_blocks) * figures.f_frsize),
                  clamp(static_cast<unsigned __int128>(figures.f_bavail) * figures.f_frsize)};
}

std::optional<SystemStats::CPUTicks> ProcStatsReaders::cpu() const {
    const auto text = readFile(path("proc/stat"));
    return text ? cpuFromStat(*text) : std::nullopt;
}

std::optional<SystemStats::Memory> ProcStatsReaders::memory() const {
    const auto text = readFile(path("proc/meminfo"));
    return text ? memoryFromMeminfo(*text) : std::nullopt;
}

// Adds up all interfaces that pass the checks below. Without the file there is no reading; with a
// file but no usable interface the totals are 0.
std::optional<SystemStats::Network> ProcStatsReaders::network() const {
    const auto text = readFile(path("proc/net/dev"));
    if (!text) {
        return std::nullopt;
    }
    SystemStats::Network total;
    for (QByteArrayView line : lines(*text)) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            continue;  // the two header lines
        }
        const QByteArray name = line.first(colon).trimmed().toByteArray();
        const QList<QByteArrayView> counters = fields(line.sliced(colon + 1));
        // The name becomes part of a path below, so it must not contain a slash. Received bytes
        // are counter 0 and sent bytes counter 8, hence at least nine.
        if (name.isEmpty() || name.contains('/') || counters.size() < 9) {
            continue;
        }
        // An interface whose flags cannot be read might be the loopback: left out.
        const auto flags =
            readFile(QDir(path("sys/class/net")).filePath(QString::fromLatin1(name) + QStringLiteral("/flags")));
        // The file holds a hexadecimal number with its prefix, which base 0 accepts. "0x9" has the
        // loopback bit set and is skipped, "0x1003" does not and is counted.
        const auto flagBits = flags ? unsignedNumber(flags->trimmed(), 0) : std::nullopt;
        if (!flagBits || (*flagBits & kLoopbackFlag) != 0) {
            continue;
        }
        const auto received = unsignedNumber(counters[0]);
        const auto sent = unsignedNumber(counters[8]);
        // An interface counts with both directions or not at all.
        if (!received || !sent) {
            continue;
        }
        total.received = sum(total.received, *received);
        total.sent = sum(total.sent, *sent);
    }
    return total;
}

std::optional<SystemStats::Disk> ProcStatsReaders::disk() const {
    const std::optional<Volume> volume = volume_ ? volume_() : statvfsRoot();
    return volume ? diskFromVolume(*volume) : std::nullopt;
}

ExtrasStatsSampler::ExtrasStatsSampler(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {
    // Each empty member of the environment gets its working default here, so the other methods
    // call them without checking.
    if (!env_.readers) {
        env_.readers = std::make_shared<ProcStatsReaders>();
    }
    if (!env_.clock) {
        env_.clock = SystemClock::shared();
    }
    if (!env_.ticker) {
        env_.ticker = [](double seconds, std::function<void()> tick) -> std::unique_ptr<Ticker> {
            return std::make_unique<QtTicker>(seconds, std::move(tick));
        };
    }
    if (!env_.background) {
        queue_ = std::make_shared<SerialQueue>("app.corvana.orbly.extras.disk");
        // The function holds its own reference to the queue, so the queue lives as long as any
        // copy of the function.
        env_.background = [queue = queue_](std::function<void()> task) { queue->async(std::move(task)); };
    }
}

ExtrasStatsSampler::~ExtrasStatsSampler() = default;

void ExtrasStatsSampler::start() {
    if (running_) {
        return;
    }
    // Set before the first sample, because a disk result that arrives while this is false is
    // dropped.
    running_ = true;
    tracker_.reset();
    diskRead_ = false;  // the first sample asks for the disk
    sample();
    const QPointer<ExtrasStatsSampler> self(this);
    // The first tick comes one interval after the sample above. The guard covers a ticker that
    // calls once more after the sampler is gone.
    timer_ = env_.ticker(interval, [self] {
        if (self) {
            self->sample();
        }
    });
}

void ExtrasStatsSampler::stop() {
    timer_.reset();
    // Taken before the state is cleared. A second stop in a row finds nothing to clear and
    // publishes nothing.
    const bool wasShowing = running_ || glance_ != SystemStats::Glance{};
    running_ = false;
    tracker_.reset();
    disk_.reset();
    if (wasShowing) {
        publish(SystemStats::Glance{});
    }
}

void ExtrasStatsSampler::sample() {
    const double now = env_.clock->uptime();
    // The time noted is that of the request, not of the answer, so a slow or failed reading is not
    // asked for again every second. After a request at 100 s the next comes at 115 s or later.
    if (!diskRead_ || now - lastDiskRead_ >= diskInterval) {
        diskRead_ = true;
        lastDiskRead_ = now;
        readDisk();
    }
    SystemStats::Sample sample;
    sample.time = now;
    sample.cpu = env_.readers->cpu();
    sample.memory = env_.readers->memory();
    sample.network = env_.readers->network();
    // Holds the last answer, or nothing until the first one arrives.
    sample.disk = disk_;
    publish(tracker_.add(sample));
}

void ExtrasStatsSampler::readDisk() {
    const QPointer<QObject> self(this);
    // The task shares ownership of the readers, so they stay valid if the sampler is destroyed
    // meanwhile. The sampler itself is touched only back on the main thread.
    env_.background([self, readers = env_.readers] {
        const std::optional<SystemStats::Disk> disk = readers->disk();
        // After a failed reading the previous figures stay on show.
        if (!disk) {
            return;
        }
        postToMainThread(self, [self, disk] {
            auto* sampler = static_cast<ExtrasStatsSampler*>(self.data());
            // A reading that outlived its run is dropped; a new run takes it.
            if (!sampler || !sampler->running_) {
                return;
            }
            sampler->disk_ = disk;
            // Merging into the current glance shows the disk at once, without feeding the tracker
            // an extra sample; disk_ carries the figures into the later ones.
            SystemStats::Glance glance = sampler->glance_;
            glance.disk = disk;
            sampler->publish(std::move(glance));
        });
    });
}

void ExtrasStatsSampler::publish(SystemStats::Glance glance) {
    // Stored before anyone is told, so a listener that calls glance() gets the new value. Equal
    // glances are announced too.
    glance_ = std::move(glance);
    Q_EMIT glanceChanged();
    if (published_) {
        published_(glance_);
    }
}

}  // namespace orbly
