/*
 * Turns files that appear in the screenshot folder into shelf items and a peek. Reported paths
 * collect in pending_ for one batch, then go to stage, which filters them, adds the rest to the
 * store and announces the last. refresh picks the folder to watch from the setting, the visible
 * tabs and the disk. While the preferred folder is missing, a second watch waits for it and leads
 * back to refresh. Setting and tab changes are followed only after start, and nothing is staged
 * until attachModel has supplied a model.
 */
#include "app/shelf/screenshot_stager.h"

#include "app/shelf/screenshot_folder_watch.h"
#include "app/shelf/screenshot_peek_controller.h"
#include "app/shelf/shelf_store.h"
#include "app/shell/notch_view_model.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/settings_store.h"
#include "kit/shelf/drop_target.h"
#include "kit/shelf/screenshot_staging.h"
#include "kit/shelf/shelf_path.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace orbly {

AppScreenshotStager::AppScreenshotStager(Environment environment, QObject* parent)
    : QObject(parent),
      env_(std::move(environment)),
      watch_(std::make_unique<ScreenshotFolderWatch>()),
      arrivalWatch_(std::make_unique<ScreenshotFolderWatch>()) {
    // Unset hooks get their defaults here, so later code calls them without a check. The store and
    // settings may stay null and are tested where they are used.
    if (!env_.schedule) {
        env_.schedule = mainThreadTimerScheduler();
    }
    if (!env_.clock) {
        env_.clock = SystemClock::shared();
    }
    if (env_.home.isEmpty()) {
        env_.home = QDir::homePath();
    }
    if (!env_.picturesFolder) {
        env_.picturesFolder = [] { return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation); };
    }
    if (!env_.birthTime) {
        env_.birthTime = &ScreenshotFolderWatch::birthTime;
    }
    watch_->onFiles = [this](const QStringList& paths) { filesArrived(paths); };
    // A new folder restarts watches, which is not done from inside a watch's own event.
    const auto appeared = [this](const QStringList&) {
        QMetaObject::invokeMethod(this, &AppScreenshotStager::foldersAppeared, Qt::QueuedConnection);
    };
    watch_->onFolders = appeared;
    arrivalWatch_->onFolders = appeared;
}

AppScreenshotStager::~AppScreenshotStager() {
    disconnect(settingsObserver_);
    disconnect(tabsObserver_);
    stopWatch();
    arrivalWatch_->stop();
}

void AppScreenshotStager::attachModel(NotchViewModel* model) {
    disconnect(tabsObserver_);
    model_ = model;
    if (model) {
        // The tabs follow the settings; whichever of the two reports first, the last word counts.
        tabsObserver_ = connect(model, &NotchViewModel::tabsChanged, this, [this] {
            if (started_) {
                refresh();
            }
        });
    }
}

void AppScreenshotStager::start() {
    if (started_) {
        return;
    }
    started_ = true;
    if (env_.settings) {
        settingsObserver_ = connect(env_.settings, &SettingsStore::changed, this, [this] { refresh(); });
    }
    refresh();
}

// staged_ survives a stop, so a later start does not stage the remembered paths again.
void AppScreenshotStager::stop() {
    disconnect(settingsObserver_);
    settingsObserver_ = {};
    started_ = false;
    stopWatch();
    arrivalWatch_->stop();
    arrivalFolder_.clear();
    if (env_.peek) {
        env_.peek->hide();
    }
}

bool AppScreenshotStager::isActive() const {
    if (!env_.settings || !env_.settings->boolValue(QString::fromLatin1(ShelfDefaults::stageScreenshotsKey))) {
        return false;
    }
    if (!model_) {
        return false;
    }
    const auto& visible = model_->tabs().visible;
    return std::find(visible.begin(), visible.end(), NotchTab::shelf) != visible.end();
}

// The disk is asked at each call, so the answer moves from the pictures folder to "Screenshots"
// once that is made. With no pictures folder, the choice is left to ScreenshotStaging and the home
// folder.
QString AppScreenshotStager::screenshotFolder() const {
    const QString pictures = env_.picturesFolder();
    std::optional<QString> location;
    if (!pictures.isEmpty()) {
        const QString screenshots = QDir(pictures).filePath(QStringLiteral("Screenshots"));
        location = QFileInfo(screenshots).isDir() ? screenshots : pictures;
    }
    return ScreenshotStaging::folder(location, env_.home);
}

void AppScreenshotStager::refresh() {
    if (!isActive()) {
        stopWatch();
        updateArrivalWatch();
        return;
    }
    const QString folder = screenshotFolder();
    // An unchanged folder keeps its watch, since stopWatch would also throw away the files waiting
    // in pending_.
    if (activeFolder_ != folder) {
        stopWatch();
        startWatch(folder);
    }
    updateArrivalWatch();
}

// Stays without a target, and so without a watch, when staging is inactive or "Screenshots"
// exists. Otherwise it climbs to an existing folder: if /home/u/Pictures is missing, it watches
// /home/u; once Pictures is made, the next refresh moves the watch there until "Screenshots"
// appears.
void AppScreenshotStager::updateArrivalWatch() {
    const QString pictures = isActive() ? env_.picturesFolder() : QString();
    QString wanted;
    if (!pictures.isEmpty()) {
        const QString screenshots = QDir(pictures).filePath(QStringLiteral("Screenshots"));
        if (!QFileInfo(screenshots).isDir()) {
            // The nearest folder on the way that exists: "Screenshots" or the pictures
            // folder itself will be made in it.
            QString folder = QFileInfo(screenshots).absolutePath();
            while (!QFileInfo(folder).isDir() && folder != QDir::rootPath()) {
                folder = QFileInfo(folder).absolutePath();
            }
            wanted = QDir::cleanPath(folder);
        }
    }
    // An unchanged target is left alone only if its watch still runs; one that has ended is
    // started again.
    if (wanted == arrivalFolder_ && (wanted.isEmpty() || arrivalWatch_->isRunning())) {
        return;
    }
    arrivalWatch_->stop();
    arrivalFolder_.clear();
    if (!wanted.isEmpty() && arrivalWatch_->start(wanted)) {
        arrivalFolder_ = wanted;
    }
}

void AppScreenshotStager::foldersAppeared() {
    if (!started_) {
        return;
    }
    const std::optional<QString> before = activeFolder_;
    refresh();
    // Only a folder that has just come under watch is scanned. Turning the setting on goes through
    // refresh alone and leaves older files where they are.
    if (activeFolder_ && activeFolder_ != before) {
        stageFilesIn(*activeFolder_);
    }
}

void AppScreenshotStager::stageFilesIn(const QString& folder) {
    std::vector<Hit> hits;
    // QDir::Time puts the newest first; reversing it puts the newest last, and the last file of a
    // batch is the one the peek announces.
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Time | QDir::Reversed);
    for (const QFileInfo& file : files) {
        const QString path = file.absoluteFilePath();
        // Without a birth time the change time tells a file saved just now from one that
        // came with a folder moved in.
        std::optional<double> created = env_.birthTime(path);
        if (!created) {
            created = ScreenshotFolderWatch::changeTime(path);
        }
        hits.push_back({path, false, created});
    }
    if (!hits.empty()) {
        stage(hits);
    }
}

void AppScreenshotStager::startWatch(const QString& folder) {
    // A folder that cannot be watched (not made yet) is tried again at the next refresh.
    if (watch_->start(folder)) {
        activeFolder_ = folder;
        watchedFolder_ = folder;
        qCInfo(lcShelf).noquote() << "staging new screenshots from" << folder;
    }
}

void AppScreenshotStager::stopWatch() {
    watch_->stop();
    activeFolder_.reset();
    watchedFolder_.clear();
    // Advancing the generation makes a flush that is already scheduled do nothing. As that flush
    // will not reset batchScheduled_, it is reset here; otherwise filesArrived would never
    // schedule another.
    batch_.next();
    batchScheduled_ = false;
    pending_.clear();
}

void AppScreenshotStager::filesArrived(const QStringList& paths) {
    pending_.append(paths);
    // The first path opens the window and later ones join it without extending it: files reported
    // at 0 s and 0.15 s are both flushed at about 0.2 s.
    if (batchScheduled_) {
        return;
    }
    batchScheduled_ = true;
    const auto token = batch_.current();
    // The callback can outlive this object, which the weak pointer catches, or the watch it was
    // scheduled for, which the token catches.
    const QPointer<AppScreenshotStager> self(this);
    env_.schedule(batchSeconds, [self, token] {
        if (self && self->batch_.isCurrent(token)) {
            self->flushBatch();
        }
    });
}

void AppScreenshotStager::flushBatch() {
    batchScheduled_ = false;
    std::vector<Hit> hits;
    for (const QString& path : std::as_const(pending_)) {
        hits.push_back({path, false, env_.birthTime(path)});
    }
    pending_.clear();
    stage(hits);
}

void AppScreenshotStager::stage(const std::vector<Hit>& hits) {
    if (!isActive() || !env_.store) {
        return;
    }
    const QString folder = screenshotFolder();
    const double now = env_.clock->now();
    // Every hit is judged against what was remembered before this batch.
    std::vector<QString> kept;
    for (const Hit& hit : hits) {
        // The existence test matters because a file can be moved or deleted while its batch waits.
        if (staged_.contains(hit.path) ||
            !ScreenshotStaging::shouldStage(hit.path, folder, hit.isScreenCapture, hit.created, maxAge, now) ||
            !QFileInfo::exists(hit.path)) {
            continue;
        }
        kept.push_back(hit.path);
    }
    if (kept.empty()) {
        return;
    }
    staged_.insert(kept.begin(), kept.end());
    // Keeps the memory bounded: 499 remembered paths and 3 new ones make 502, over the limit of
    // 500, so just the 3 new ones stay.
    if (staged_.size() > rememberedPaths) {
        staged_ = std::set<QString>(kept.begin(), kept.end());
    }
    QList<QUrl> urls;
    for (const QString& path : kept) {
        urls.append(QUrl::fromLocalFile(path));
    }
    env_.store->add(urls, std::nullopt);
    // A file that was parked already is announced again.
    const QString last = ShelfPath::standardized(kept.back());
    // The store's own item is needed for the peek, so it is looked up by its standardized path. If
    // none matches, nothing is announced.
    for (const ShelfItem& item : env_.store->shelf().items()) {
        if (item.path == last) {
            if (env_.peek) {
                env_.peek->show(item);
            }
            return;
        }
    }
}

}  // namespace orbly
