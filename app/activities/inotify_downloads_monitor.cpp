/*
 * Turns inotify activity in a folder into download reports. Events serve only as a hint:
 * readEvents throws their content away, eventsArrived batches them, scheduleScan lists the folder
 * on the queue, and applyScan feeds the listing to the tracker on the main thread. publish then
 * reports the current activity if it changed and arms the stall timer, which leads back to
 * publish. Each stop of a running monitor raises generation_, so that a listing begun earlier
 * cannot reach a later run.
 */
#include "app/activities/inotify_downloads_monitor.h"

#include "kit/foundation/clock.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/main_thread.h"
#include "kit/foundation/serial_queue.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QUrl>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

namespace orbly {

namespace {

constexpr std::uint32_t watchedEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO |
                                        IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

// The fallback lies so far back that any real child time wins the std::max in listFolder.
double modifiedOf(const QFileInfo& info) {
    const QDateTime modified = info.lastModified();
    return modified.isValid() ? secondsSinceReferenceDate(modified.toMSecsSinceEpoch() / 1000.0)
                              : -63113904000.0;  // the distant past
}

}  // namespace

InotifyDownloadsMonitor::InotifyDownloadsMonitor(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    // Missing options are filled in here, so the rest of the code uses clock, folder and lister
    // without checking them.
    if (!options_.clock) {
        options_.clock = SystemClock::shared();
    }
    if (!options_.folder) {
        options_.folder = [] { return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation); };
    }
    if (!options_.lister) {
        options_.lister = &InotifyDownloadsMonitor::listFolder;
    }
    queue_ = std::make_shared<SerialQueue>("app.corvana.orbly.downloads");
    batchTimer_.setSingleShot(true);
    batchTimer_.setTimerType(Qt::PreciseTimer);
    connect(&batchTimer_, &QTimer::timeout, this, &InotifyDownloadsMonitor::flushBatch);
    stallTimer_.setSingleShot(true);
    // Late by at most 1 s: a precise timer keeps well within it.
    stallTimer_.setTimerType(Qt::PreciseTimer);
    connect(&stallTimer_, &QTimer::timeout, this, &InotifyDownloadsMonitor::publish);
}

InotifyDownloadsMonitor::~InotifyDownloadsMonitor() {
    // The owner is going away: nobody to hand the last none to.
    onChange = [](const std::optional<DownloadActivity>&) {};
    stop();
}

double InotifyDownloadsMonitor::now() const {
    return secondsSinceReferenceDate(options_.clock->now());
}

void InotifyDownloadsMonitor::start() {
    if (running_) {
        return;
    }
    const QString named = options_.folder();
    // canonicalFilePath resolves links and answers an empty string for a path that does not exist,
    // so the check below covers an unnamed, a missing and a non-directory folder.
    const QString folder = named.isEmpty() ? QString() : QFileInfo(named).canonicalFilePath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        qCInfo(lcActivities) << "No Downloads folder to watch:" << named;
        return;
    }
    folder_ = folder;
    running_ = true;
    tracker_ = DownloadTracker(stallTimeout);
    // A new run starts without history: the first publish reports even when there is no activity,
    // and the first events ask for a scan without waiting.
    everPublished_ = false;
    lastPublished_.reset();
    lastDelivery_.reset();

    // Non-blocking because readEvents reads until nothing is left, which would otherwise hang the
    // main thread.
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ >= 0) {
        const int wd = inotify_add_watch(inotify_, QFile::encodeName(folder_).constData(), watchedEvents);
        if (wd >= 0) {
            watches_[wd] = QString();
            notifier_ = std::make_unique<QSocketNotifier>(inotify_, QSocketNotifier::Read);
            connect(notifier_.get(), &QSocketNotifier::activated, this, &InotifyDownloadsMonitor::readEvents);
        } else {
            // Runs without events: scans still happen at start.
            ::close(inotify_);
            inotify_ = -1;
        }
    }
    // The watch is set before the scan, so a file that appears between the two still raises an
    // event.
    scheduleScan();
}

void InotifyDownloadsMonitor::stop() {
    if (!running_) {
        return;
    }
    running_ = false;
    // Makes a listing still on the queue stale, even if start is called again before it returns.
    ++generation_;
    // The notifier must go before the descriptor it watches is closed.
    notifier_.reset();
    if (inotify_ >= 0) {
        ::close(inotify_);
        inotify_ = -1;
    }
    watches_.clear();
    batchTimer_.stop();
    stallTimer_.stop();
    scanPending_ = false;
    rescanNeeded_ = false;
    tracker_ = DownloadTracker(stallTimeout);
    folder_.clear();
    // With running_ false this reports no activity, unless that was already the last report.
    publish();
}

void InotifyDownloadsMonitor::readEvents() {
    // Draining is still needed although the bytes are ignored: the notifier would keep firing
    // while data is unread.
    std::array<char, 16384> buffer;
    bool any = false;
    for (;;) {
        const ssize_t length = ::read(inotify_, buffer.data(), buffer.size());
        if (length <= 0) {
            break;
        }
        any = true;
    }
    if (any) {
        eventsArrived();
    }
}

void InotifyDownloadsMonitor::eventsArrived() {
    if (!running_ || batchTimer_.isActive()) {
        return;  // gathered into the batch under way
    }
    const double uptime = options_.clock->uptime();
    // With a delivery at 10.0 s, events at 10.1 s start the timer for about 200 ms and those at
    // 10.2 s join that batch. The flush at 10.3 s becomes the new delivery, so events at 10.4 s
    // wait until about 10.6 s.
    if (!lastDelivery_ || uptime - *lastDelivery_ >= latency) {
        lastDelivery_ = uptime;
        scheduleScan();
        return;
    }
    batchTimer_.start(std::max(1, static_cast<int>(std::ceil((*lastDelivery_ + latency - uptime) * 1000))));
}

void InotifyDownloadsMonitor::flushBatch() {
    batchTimer_.stop();
    if (!running_) {
        return;
    }
    lastDelivery_ = options_.clock->uptime();
    scheduleScan();
}

void InotifyDownloadsMonitor::scheduleScan() {
    if (!running_ || folder_.isEmpty()) {
        return;
    }
    // The listing under way may already have passed the changed file, so one more is owed; several
    // requests collapse into that one.
    if (scanPending_) {
        rescanNeeded_ = true;
        return;
    }
    scanPending_ = true;
    rescanNeeded_ = false;
    ++scansStarted_;
    const int generation = generation_;
    QPointer<QObject> self(this);
    // The queue gets its own copies of the folder and lister and does not read members that stop
    // or start may change meanwhile.
    queue_->async([this, self, generation, folder = folder_, lister = options_.lister] {
        QList<DownloadEntry> entries = lister(folder);
        postToMainThread(self, [this, generation, entries = std::move(entries)] {
            // Must return before touching scanPending_, which may by now belong to a newer run's
            // scan.
            if (generation != generation_ || !running_) {
                return;
            }
            scanPending_ = false;
            ++scansFinished_;
            applyScan(entries);
            if (rescanNeeded_) {
                scheduleScan();
            }
        });
    });
}

void InotifyDownloadsMonitor::applyScan(const QList<DownloadEntry>& entries) {
    const QList<DownloadEvent> events = tracker_.ingest(entries, now());
    for (const DownloadEvent& event : events) {
        if (event.kind == DownloadEvent::Kind::finished && !event.name.isEmpty()) {
            onFinished(QUrl::fromLocalFile(folder_ + QLatin1Char('/') + event.name), event.bytes);
        }
    }
    watchBundles();
    publish();
}

void InotifyDownloadsMonitor::watchBundles() {
    if (inotify_ < 0) {
        return;
    }
    // inotify sees no subtree: each bundle the tracker follows gets its own watch.
    std::set<QString> wanted;
    for (const auto& [name, item] : tracker_.items()) {
        if (QFileInfo(folder_ + QLatin1Char('/') + name).isDir()) {
            wanted.insert(name);
        }
    }
    // Strikes every watched name from wanted, so that what remains needs a new watch. With A and B
    // watched and B and C wanted, A is removed, B stays and C is added below. The folder's own
    // watch has an empty name and is kept.
    for (auto it = watches_.begin(); it != watches_.end();) {
        if (!it->second.isEmpty() && !wanted.contains(it->second)) {
            inotify_rm_watch(inotify_, it->first);
            it = watches_.erase(it);
        } else {
            wanted.erase(it->second);
            ++it;
        }
    }
    for (const QString& name : wanted) {
        const int wd = inotify_add_watch(inotify_, QFile::encodeName(folder_ + QLatin1Char('/') + name).constData(),
                                         watchedEvents);
        // A bundle whose watch fails stays out of watches_, so the next applied scan tries again.
        if (wd >= 0) {
            watches_[wd] = name;
        }
    }
}

void InotifyDownloadsMonitor::publish() {
    const double at = now();
    const std::optional<DownloadActivity> current = running_ ? tracker_.current(at) : std::nullopt;
    if (!everPublished_ || current != lastPublished_) {
        everPublished_ = true;
        lastPublished_ = current;
        onChange(current);
    }
    stallTimer_.stop();
    if (!running_) {
        return;
    }
    if (const auto deadline = tracker_.nextStallDeadline(at)) {
        // The extra 0.05 s puts the wake-up just past the deadline, and the 0.1 s floor prevents a
        // tight loop. A deadline 12 s away gives about 12050 ms, one due now 100 ms.
        const double interval = std::max(*deadline - at + 0.05, 0.1);
        stallTimer_.start(static_cast<int>(std::min(interval * 1000, 2147483647.0)));
    }
}

// Static and working from its argument alone, as it runs on the queue.
QList<DownloadEntry> InotifyDownloadsMonitor::listFolder(const QString& folder) {
    QList<DownloadEntry> entries;
    const QFileInfoList infos =
        QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::NoSort);
    for (const QFileInfo& info : infos) {
        DownloadEntry entry{info.fileName(), info.isFile() ? info.size() : 0, modifiedOf(info)};
        if (info.isDir() && DownloadNaming::isPartial(entry.name)) {
            const QFileInfoList children = QDir(info.filePath()).entryInfoList(
                QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::NoSort);
            for (const QFileInfo& child : children) {
                // Only direct children count: files of 3 MB and 1 MB make 4 MB, while a folder
                // inside the bundle adds its time but no size.
                entry.size += child.isFile() ? child.size() : 0;
                entry.modified = std::max(entry.modified, modifiedOf(child));
            }
        }
        entries.append(entry);
    }
    return entries;
}

}  // namespace orbly
