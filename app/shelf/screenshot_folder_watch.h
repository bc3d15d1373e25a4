#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace orbly {

// An inotify watch of one folder that reports files once they are complete (written and
// closed, or moved in whole) and folders made or moved into it. Files that were there
// before the watch are never reported. Events are read on the main thread. Main thread only.
class ScreenshotFolderWatch : public QObject {
    Q_OBJECT
public:
    explicit ScreenshotFolderWatch(QObject* parent = nullptr);
    ~ScreenshotFolderWatch() override;

    // Replaces a running watch; false when the folder cannot be watched.
    bool start(const QString& folder);
    void stop();
    bool isRunning() const { return fd_ >= 0; }

    // The full paths of the files completed since the last read, in event order.
    std::function<void(const QStringList&)> onFiles;
    // The full paths of the folders made or moved in since the last read.
    std::function<void(const QStringList&)> onFolders;

    // The file's birth time (seconds since 1970); none where the file system keeps none.
    static std::optional<double> birthTime(const QString& path);
    // The file's change time (seconds since 1970); none when it cannot be read.
    static std::optional<double> changeTime(const QString& path);

private:
    void readEvents();

    int fd_ = -1;
    QString folder_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace orbly
