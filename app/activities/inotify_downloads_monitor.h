#pragma once

#include "app/activities/activity_monitors.h"
#include "kit/activities/download_tracker.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace orbly {

class Clock;
class SerialQueue;

// Downloads a browser writes into the Downloads folder, from inotify on the folder (and on
// each partial-download bundle the last scan found, one level deep). Events are batched as
// a no-defer stream with a 0.3 s latency: the first event after 0.3 s of quiet asks for a
// scan at once, later ones are gathered for 0.3 s after each delivery into one request.
// Listings run on the ".downloads" queue, at most one at a time with one more owed; the
// tracker decides what shows. Linux browsers publish no file progress: sizes only.
class InotifyDownloadsMonitor final : public QObject, public DownloadsMonitor {
    Q_OBJECT
public:
    static constexpr double stallTimeout = 30;
    static constexpr double latency = 0.3;

    // Lists a folder; runs on the queue.
    using Lister = std::function<QList<DownloadEntry>(const QString& folder)>;

    struct Options {
        // Wall time for the tracker and uptime for the batching (the system clock when null).
        std::shared_ptr<const Clock> clock;
        // The Downloads folder (by default the XDG download directory); a folder that does
        // not exist leaves the monitor stopped.
        std::function<QString()> folder;
        Lister lister;
    };

    explicit InotifyDownloadsMonitor(Options options = {}, QObject* parent = nullptr);
    ~InotifyDownloadsMonitor() override;

    void start() override;
    void stop() override;

    // The folder's entries: files with their size and modification time (seconds since
    // 2001), partial-download bundles with their children's summed size and latest time.
    static QList<DownloadEntry> listFolder(const QString& folder);

    // One batch of file-system events, as inotify delivers them.
    void eventsArrived();
    // The batch timer's end: one scan request for what it gathered.
    void flushBatch();
    // Re-evaluates what shows (the stall timer's work).
    void publish();

    bool isRunning() const { return running_; }
    const QString& folder() const { return folder_; }
    bool hasWatch() const { return inotify_ >= 0; }
    int watchCount() const { return static_cast<int>(watches_.size()); }
    int scansStarted() const { return scansStarted_; }
    // Scans whose result was applied.
    int scansFinished() const { return scansFinished_; }
    const QTimer& batchTimer() const { return batchTimer_; }
    const QTimer& stallTimer() const { return stallTimer_; }

private:
    void scheduleScan();
    void applyScan(const QList<DownloadEntry>& entries);
    void watchBundles();
    void readEvents();
    double now() const;

    Options options_;
    std::shared_ptr<SerialQueue> queue_;
    bool running_ = false;
    QString folder_;
    DownloadTracker tracker_{stallTimeout};
    int inotify_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    // Watch descriptor → the bundle folder's name ("" for the Downloads folder).
    std::map<int, QString> watches_;
    QTimer batchTimer_;
    QTimer stallTimer_;
    std::optional<double> lastDelivery_;
    bool scanPending_ = false;
    bool rescanNeeded_ = false;
    bool everPublished_ = false;
    std::optional<DownloadActivity> lastPublished_;
    int generation_ = 0;
    int scansStarted_ = 0;
    int scansFinished_ = 0;
};

}  // namespace orbly
