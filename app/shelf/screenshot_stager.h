#pragma once

#include "app/shell/notch_services.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/main_thread.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace orbly {

class AppShelfStore;
class NotchViewModel;
class ScreenshotFolderWatch;
class ScreenshotPeekController;
class SettingsStore;

// Parks new screenshots and screen recordings saved into the screenshot folder on the shelf
// and announces the last of each batch with the peek, while "shelfStageScreenshots" is on
// and the Shelf tab is shown. The folder is watched with inotify; events are gathered for
// 0.2 s. Main thread only.
class AppScreenshotStager : public QObject, public ScreenshotStager {
    Q_OBJECT
public:
    static constexpr double batchSeconds = 0.2;
    static constexpr double maxAge = 60;
    static constexpr std::size_t rememberedPaths = 500;

    // One reported file.
    struct Hit {
        QString path;
        // Linux files carry no screen-capture mark: the names decide.
        bool isScreenCapture = false;
        // Birth time, seconds since 1970; none where the file system keeps none.
        std::optional<double> created;
        bool operator==(const Hit&) const = default;
    };

    struct Environment {
        AppShelfStore* store = nullptr;
        SettingsStore* settings = nullptr;
        std::shared_ptr<const Clock> clock = SystemClock::shared();
        MainThreadScheduler schedule{};
        // The home folder; empty: the user's.
        QString home;
        // The XDG pictures folder; unset: from user-dirs.dirs.
        std::function<QString()> picturesFolder{};
        // Unset: the file's birth time from statx.
        std::function<std::optional<double>(const QString&)> birthTime{};
        std::unique_ptr<ScreenshotPeekController> peek;
    };

    explicit AppScreenshotStager(Environment environment, QObject* parent = nullptr);
    ~AppScreenshotStager() override;

    // Held weakly: the visible tabs; the peek's presentation and geometry.
    void attachModel(NotchViewModel* model);

    void start() override;
    void stop() override;

    bool isStarted() const { return started_; }
    bool isActive() const;
    // "Screenshots" in the pictures folder when it exists, else the pictures folder.
    QString screenshotFolder() const;
    // The folder under watch; empty while none is.
    const QString& watchedFolder() const { return watchedFolder_; }
    // The folder watched for the "Screenshots" folder (or the pictures folder) to appear:
    // the nearest one that exists on the way; empty while it exists.
    const QString& arrivalFolder() const { return arrivalFolder_; }
    const std::set<QString>& staged() const { return staged_; }
    // Files reported and waiting for the batch's end.
    qsizetype pendingFiles() const { return pending_.size(); }
    ScreenshotPeekController& peek() const { return *env_.peek; }

    // Re-reads the setting, the tabs and the folder; starts, keeps or restarts the watch.
    void refresh();
    // One batch of reported files.
    void stage(const std::vector<Hit>& hits);

private:
    void startWatch(const QString& folder);
    void stopWatch();
    // Watches for the preferred folder to appear while it does not exist.
    void updateArrivalWatch();
    void foldersAppeared();
    // What a folder that just appeared already holds: a screenshot saved in the moment
    // before its watch began.
    void stageFilesIn(const QString& folder);
    void filesArrived(const QStringList& paths);
    void flushBatch();

    Environment env_;
    QPointer<NotchViewModel> model_;
    std::unique_ptr<ScreenshotFolderWatch> watch_;
    std::unique_ptr<ScreenshotFolderWatch> arrivalWatch_;
    QString arrivalFolder_;
    bool started_ = false;
    QMetaObject::Connection settingsObserver_;
    QMetaObject::Connection tabsObserver_;
    // Set while a watch runs (even one that failed to start: it is not retried).
    std::optional<QString> activeFolder_;
    QString watchedFolder_;
    std::set<QString> staged_;
    QStringList pending_;
    Generation batch_;
    bool batchScheduled_ = false;
};

}  // namespace orbly
