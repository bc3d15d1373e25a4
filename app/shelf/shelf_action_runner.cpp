/*
 * Turns shelf actions and drops into work. Copying paths and revealing files finish inside
 * perform, while conversions pass through run to startJob, which records a job in jobs_ and hands
 * a worker copies of what it needs. The worker posts progress and the outcome back to the main
 * thread, where finishJob drops the job, fills the clipboard or the shelf, and shows a toast. The
 * jobs, toast and pins are touched on the main thread only, so they carry no lock. The output
 * sweep is static and uses none of that state, so it can run without a runner.
 */
#include "app/shelf/shelf_action_runner.h"

#include "app/shelf/shelf_file_helpers.h"
#include "app/shelf/shelf_file_moves.h"
#include "app/shelf/shelf_store.h"
#include "app/shell/qml_ownership.h"
#include "kit/foundation/icu_format.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/log_categories.h"
#include "kit/shelf/shelf_output_naming.h"
#include "kit/shelf/shelf_path.h"
#include "platform/clipboard/system_clipboard.h"
#include "platform/memory/heap_trim.h"

#include <QFileInfo>
#include <QThread>
#include <QThreadPool>

#include <sys/stat.h>

namespace orbly {

namespace fs = std::filesystem;

ShelfJob::ShelfJob(ShelfAction action, QString title, std::set<Uuid> itemIDs, double startedAt)
    : action_(action), title_(std::move(title)), itemIDs_(std::move(itemIDs)), startedAt_(startedAt) {}

void ShelfJob::setProgress(double value) {
    // An unchanged value emits nothing, so bindings are re-evaluated only when the number really
    // moves.
    if (progress_ == value) {
        return;
    }
    progress_ = value;
    Q_EMIT progressChanged();
}

void ShelfJob::setShowsProgress(bool value) {
    if (showsProgress_ == value) {
        return;
    }
    showsProgress_ = value;
    Q_EMIT showsProgressChanged();
}

ShelfActionRunner::ShelfActionRunner(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {
    // The runner's own pool exists only when the environment brings none; conversionPool() relies
    // on exactly this condition.
    if (!env_.conversionPool) {
        // One conversion per core at most: a queued export waits here, not in the pool that
        // moves, undos and thumbnails share.
        ownConversionPool_ = std::make_unique<QThreadPool>();
        ownConversionPool_->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        ownConversionPool_->setObjectName(QStringLiteral("app.corvana.orbly.shelf.conversions"));
    }
    if (!env_.schedule) {
        env_.schedule = mainThreadTimerScheduler();
    }
    if (!env_.convert) {
        // The converters are captured by copy, not through the runner: startJob copies this
        // function into the worker, which may outlive the runner when the conversion pool is a
        // supplied one.
        env_.convert = [converters = env_.converters](ShelfAction action, const QStringList& items,
                                                      const fs::path& folder, ShelfCancelToken& token,
                                                      const ShelfConversionProgress& progress) {
            return performShelfConversion(action, items, folder, token, progress, converters);
        };
    }
}

ShelfActionRunner::~ShelfActionRunner() {
    // Running exports stop and take their partial files with them; the pool then waits for
    // the last of them.
    for (const auto& job : jobs_) {
        // Cancelling only raises the token; a conversion ends when it next looks at it. It has to
        // come before the wait below, which would otherwise last as long as the longest export.
        job->token().cancel();
    }
    // A supplied pool is not waited for: its late results find the runner's QPointer null and skip
    // finishJob. Waiting in the destructor's body keeps jobs_ and env_ alive until the workers are
    // through, since members are destroyed only afterwards.
    if (ownConversionPool_) {
        ownConversionPool_->waitForDone();
    }
}

// The pointers stay owned by jobs_ and the running work, so callers must not keep them past the
// job's end. The order is the order of starting, oldest first.
QList<ShelfJob*> ShelfActionRunner::jobs() const {
    QList<ShelfJob*> result;
    for (const auto& job : jobs_) {
        result.append(job.get());
    }
    return result;
}

// The same list typed as QObject pointers, which is the form the QML property `jobs` exposes.
QList<QObject*> ShelfActionRunner::jobObjects() const {
    QList<QObject*> result;
    for (const auto& job : jobs_) {
        result.append(job.get());
    }
    return result;
}

void ShelfActionRunner::runInBackground(std::function<void()> work) {
    QThreadPool* pool = env_.pool ? env_.pool : QThreadPool::globalInstance();
    pool->start(std::move(work));
}

QThreadPool& ShelfActionRunner::conversionPool() const {
    // The dereference of ownConversionPool_ cannot meet null, because the constructor creates it
    // whenever the environment's pool is missing.
    return env_.conversionPool ? *env_.conversionPool : *ownConversionPool_;
}

// MARK: actions

void ShelfActionRunner::perform(ShelfAction action, const QList<ShelfItem>& items, QQuickItem* anchor) {
    if (items.isEmpty()) {
        return;
    }
    // Both lists are built in the order of the items: the quick actions need plain paths, the
    // conversions and the picker need URLs.
    QList<QUrl> urls;
    QStringList paths;
    for (const ShelfItem& item : items) {
        urls.append(QUrl::fromLocalFile(item.path));
        paths.append(item.path);
    }
    switch (action) {
    case ShelfAction::copyPath:
        if (env_.clipboard) {
            env_.clipboard->writeText(ShelfActionPlanner::pathsText(paths), false);
        }
        showToast(items.size() == 1
                      ? L10n::string(QStringLiteral("Path copied"))
                      : L10n::format(QStringLiteral("%lld paths copied"), {static_cast<qlonglong>(items.size())}),
                  false);
        return;
    case ShelfAction::reveal:
        ShelfFiles::revealShelfItems(items, env_.reveal);
        return;
    case ShelfAction::airDrop:
        ShelfFiles::airDropShelfItems(items, env_.beep);
        return;
    case ShelfAction::share:
        showSharePicker(urls, anchor);
        return;
    // Everything else goes to run, which ignores any action that is not a conversion, so an action
    // without a case of its own has no effect here.
    default:
        run(action, urls);
        return;
    }
}

void ShelfActionRunner::run(ShelfAction action, const QList<QUrl>& urls) {
    if (!ShelfActions::isConversion(action) || urls.isEmpty()) {
        return;
    }
    if (ShelfActions::combinesItems(action)) {
        startJob(action, urls);
        return;
    }
    // Separate jobs have their own token, progress and closing toast. Three files under a
    // non-combining action give three jobs, and cancelling one leaves the other two running.
    for (const QUrl& url : urls) {
        startJob(action, {url});
    }
}

// Registers the job on the main thread first and only then queues the work, so the job is already
// in jobs_ when its result comes back. The caller must pass at least one URL, as the title reads
// the first path; run guarantees that.
void ShelfActionRunner::startJob(ShelfAction action, const QList<QUrl>& urls) {
    std::set<Uuid> ids;
    QStringList paths;
    for (const QUrl& url : urls) {
        // The store is searched by exact string comparison, so the URL is brought to its
        // standardized form first.
        const QString path = ShelfPath::standardizedPath(url);
        paths.append(path);
        // Without a store no IDs are found; the job still runs, but it then counts as shelf-wide
        // and is exempt from the duplicate check below.
        if (!env_.store) {
            continue;
        }
        for (const ShelfItem& item : env_.store->shelf().items()) {
            if (item.path == path) {
                ids.insert(item.id);
                break;
            }
        }
    }
    // One shared item is enough to drop the whole request without a message. With a job running on
    // A and B, the same action on B and C does not start, not even for C, while a different action
    // on B does. Files that are not on the shelf have no ID and are not compared.
    if (!ids.empty()) {
        for (const auto& running : jobs_) {
            if (running->action() != action) {
                continue;
            }
            for (const Uuid& id : ids) {
                if (running->itemIDs().contains(id)) {
                    return;
                }
            }
        }
    }
    const QString title = urls.size() == 1 ? QFileInfo(paths.front()).fileName()
                                           : QString::number(urls.size()) + QStringLiteral(" items");
    // The last owner may be a worker: the job then goes on the main thread's event loop. On
    // the main thread it goes at once: at quit the last owner is a finishing call that was
    // never delivered, dropped while the application holds its event queue's lock, which a
    // deleteLater would wait for forever.
    std::shared_ptr<ShelfJob> job(new ShelfJob(action, title, std::move(ids), env_.clock->now()), [](ShelfJob* j) {
        if (QThread::currentThread() == j->thread()) {
            delete j;
        } else {
            j->deleteLater();
        }
    });
    // The views get the job from calls; without this QML's collector would delete it.
    cppOwned(job.get());
    jobs_.append(job);
    Q_EMIT jobsChanged();

    // The timer holds the job weakly, so waiting does not prolong its life. A job that is finished
    // and gone within the 1 s delay never shows progress.
    QPointer<ShelfJob> weakJob(job.get());
    env_.schedule(progressDelay, [weakJob] {
        if (!weakJob) {
            return;
        }
        const ShelfAction a = weakJob->action();
        if (a == ShelfAction::imagesToPDF || a == ShelfAction::pdfToPNGs || ShelfActions::usesMediaExport(a)) {
            weakJob->setShowsProgress(true);
        }
    });

    QPointer<ShelfActionRunner> self(this);
    const QPointer<QObject> context(this);
    const QPointer<QObject> jobContext(job.get());
    // The worker reads no member of the runner: the conversion, folder, action and paths are
    // copies. Its shared `job` keeps the token alive for the whole conversion, even after the
    // runner has dropped the job from jobs_.
    conversionPool().start([self, context, job, weakJob, jobContext, convert = env_.convert,
                            folder = env_.outputFolder, action, paths]() mutable {
        auto outcome = convert(action, paths, folder, job->token(), [weakJob, jobContext](double value) {
            // The converter calls this on its own thread, but setProgress emits signals that views
            // are bound to, so the value travels to the main thread. The job may have ended by
            // then, hence the check.
            postToMainThread(jobContext, [weakJob, value] {
                if (weakJob) {
                    weakJob->setProgress(value);
                }
            });
        });
        // Moving `job` into the posted call takes the worker's ownership along, so the worker does
        // not end up as the last owner once the call is delivered.
        postToMainThread(context, [self, job = std::move(job), outcome = std::move(outcome)]() mutable {
            if (self) {
                self->finishJob(job.get(), outcome);
            }
            // finishJob has already taken the entry out of jobs_, so this is normally the last
            // reference, and the deleter runs here on the main thread.
            job.reset();
        });
    });
}

void ShelfActionRunner::finishJob(const ShelfJob* job, const ShelfConversionExpected<ShelfConversionResult>& outcome) {
    // A conversion's decoded pictures and pages are freed on the thread that ran it.
    platform::returnFreedHeapSoon();
    // The job leaves the list before any message is shown, so it no longer counts as busy. The
    // object itself survives, as the posted call still owns it; the title() calls below depend on
    // that.
    const auto removed = jobs_.removeIf([job](const auto& entry) { return entry.get() == job; });
    if (removed > 0) {
        Q_EMIT jobsChanged();
    }
    if (!outcome) {
        // Cancelling is an outcome of its own: it gets a message but no beep, unlike the two
        // failures below.
        if (outcome.error().kind == ShelfConversionError::Kind::cancelled) {
            showToast(L10n::string(QStringLiteral("Cancelled")), false);
        } else if (outcome.error().kind == ShelfConversionError::Kind::tooLarge) {
            env_.beep();
            showToast(L10n::format(QStringLiteral("Stopped unzipping %@: it unpacks to more than %@"),
                                   {job->title(), IcuFormat::fileByteCount(outcome.error().limitBytes,
                                                                           L10n::bundle()->locale())}),
                      false);
        } else {
            env_.beep();
            showToast(L10n::string(QStringLiteral("Couldn't convert ")) + job->title(), false);
        }
        return;
    }
    // Text and files are handled independently, so a result may fill the clipboard, the shelf,
    // both or neither. The toast at the end comes in each of these cases.
    if (outcome->clipboardText && env_.clipboard) {
        env_.clipboard->writeText(*outcome->clipboardText, false);
    }
    if (!outcome->outputs.isEmpty() && env_.store) {
        QList<QUrl> urls;
        for (const QString& path : outcome->outputs) {
            urls.append(QUrl::fromLocalFile(path));
        }
        env_.store->add(urls, std::nullopt);
    }
    showToast(outcome->message, false);
}

void ShelfActionRunner::performDrop(const QList<QUrl>& urls, const DropTargetKind& kind, QQuickItem* anchor) {
    if (urls.isEmpty()) {
        return;
    }
    switch (kind.kind) {
    case DropTargetKind::Case::airDrop:
        ShelfFiles::airDropFiles(urls, env_.beep);
        return;
    case DropTargetKind::Case::convert:
        showConvertMenu(urls, anchor);
        return;
    case DropTargetKind::Case::zip:
        run(ShelfAction::zip, urls);
        return;
    case DropTargetKind::Case::moveTo:
        chooseFolderAndMove(urls);
        return;
    case DropTargetKind::Case::folder: {
        // A path such as "/" or one with a trailing slash has no last component, so the whole path
        // serves as the name in the report.
        QString name = QFileInfo(kind.path).fileName();
        if (name.isEmpty()) {
            name = kind.path;
        }
        transfer(urls, kind.path, kind.copy, name);
        return;
    }
    }
}

// MARK: messages and pins

void ShelfActionRunner::showToast(const QString& message, bool undoable) {
    toast_ = ShelfToast{QUuid::createUuid(), message, undoable};
    Q_EMIT toastChanged();
    // A newer toast makes the older clearing stale, so a clearing only removes its own.
    const Generation::Token token = toastClear_.next();
    QPointer<ShelfActionRunner> self(this);
    // Example with ordinary 3.5 s toasts: one shown at 0 s and another at 2 s. The first timer
    // fires at 3.5 s, finds its token outdated and does nothing; the second clears its own toast
    // at 5.5 s.
    env_.schedule(undoable ? undoableToastSeconds : toastSeconds, [self, token] {
        if (self && self->toastClear_.isCurrent(token)) {
            self->toast_.reset();
            Q_EMIT self->toastChanged();
        }
    });
}

// Pins are a set of keys, not a counter: pinning a key twice needs one unpin. The callback fires
// only on the change between none and some, so of two different keys the first one in reports true
// and the last one out reports false.
void ShelfActionRunner::setPin(const QString& key, bool pinned) {
    const bool wasEmpty = pins_.isEmpty();
    if (pinned) {
        pins_.insert(key);
    } else {
        pins_.remove(key);
    }
    if (wasEmpty != pins_.isEmpty()) {
        onPinChanged(!pins_.isEmpty());
    }
}

ShelfJob* ShelfActionRunner::job(const Uuid& itemID) const {
    // Jobs are appended as they start, so walking backwards meets the newest first.
    for (auto it = jobs_.crbegin(); it != jobs_.crend(); ++it) {
        if ((*it)->itemIDs().contains(itemID)) {
            return it->get();
        }
    }
    return nullptr;
}

ShelfJob* ShelfActionRunner::shelfWideJob() const {
    for (auto it = jobs_.crbegin(); it != jobs_.crend(); ++it) {
        // An empty ID set means that none of the job's files was found on the shelf, so there is
        // no single item to show it on.
        if ((*it)->itemIDs().empty() || ShelfActions::combinesItems((*it)->action())) {
            return it->get();
        }
    }
    return nullptr;
}

std::set<Uuid> ShelfActionRunner::busyItemIDs() const {
    std::set<Uuid> ids;
    for (const auto& running : jobs_) {
        ids.insert(running->itemIDs().begin(), running->itemIDs().end());
    }
    return ids;
}

QList<ShelfAction> ShelfActionRunner::menuActions(const QList<ShelfItem>& items) const {
    QList<ShelfActionPlanner::Entry> entries;
    for (const ShelfItem& item : items) {
        // isDir asks the file system for each item, so the entries reflect what is on disk at the
        // moment the menu is built.
        entries.append({item.path, QFileInfo(item.path).isDir()});
    }
    QList<ShelfAction> actions = ShelfActionPlanner::menuActions(entries);
    actions.removeIf([](ShelfAction a) { return a == ShelfAction::airDrop || a == ShelfAction::share; });
    return actions;
}

// MARK: the output sweep

namespace {

// The top level of the output folder with each entry's change time: when the app last put
// it there (a rename, an unzip, a write), which an old modification date carried over by an
// unzip or a move does not tell.
std::optional<QList<ShelfOutputNaming::OutputEntry>> outputEntries(const fs::path& folder) {
    // The error_code overloads keep a missing or unreadable folder from throwing. A folder that
    // cannot be opened gives nullopt, an empty one an empty list.
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) {
        return std::nullopt;
    }
    QList<ShelfOutputNaming::OutputEntry> entries;
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        struct stat info {};
        // lstat looks at a symbolic link itself, not at its target. An entry that vanished since
        // it was listed is skipped.
        if (::lstat(it->path().c_str(), &info) != 0) {
            continue;
        }
        // Seconds and nanoseconds become one number: 100 s and 500,000,000 ns give 100.5.
        const double changed = static_cast<double>(info.st_ctim.tv_sec) + info.st_ctim.tv_nsec / 1e9;
        entries.append({QString::fromStdString(it->path().string()), changed});
    }
    return entries;
}

// The hidden names conversions, archives and new files are written under before they
// take their own.
bool isPartialOutput(const QString& name) {
    static const QLatin1String prefixes[] = {QLatin1String(".convert-"), QLatin1String(".zip-"),
                                             QLatin1String(".unzip-")};
    for (const QLatin1String& prefix : prefixes) {
        if (name.startsWith(prefix)) {
            return true;
        }
    }
    // Both ends must match, so a name that merely starts with ".place." is not taken for a partial
    // output.
    return name.startsWith(QLatin1String(".place.")) && name.endsWith(QLatin1String(".tmp"));
}

}  // namespace

void ShelfActionRunner::sweepOutputFolder(const fs::path& folder, const std::optional<QSet<QString>>& keep,
                                          double now, QThreadPool* pool) {
    (pool ? pool : QThreadPool::globalInstance())->start([folder, keep, now] {
        const int partial = removePartialOutputsNow(folder, now);
        // No set and an empty set differ: without one nobody knows which outputs are still parked,
        // so none is removed for its age, while an empty set says that nothing is parked and
        // protects nothing.
        if (!keep) {
            qCInfo(lcShelf).noquote() << "output sweep: removed" << partial
                                      << "partial outputs; old outputs kept, as the shelf file was not read";
            return;
        }
        const int old = sweepOutputFolderNow(folder, *keep, now);
        qCInfo(lcShelf).noquote() << "output sweep: removed" << partial << "partial outputs and" << old
                                  << "outputs older than a week";
    });
}

int ShelfActionRunner::sweepOutputFolderNow(const fs::path& folder, const QSet<QString>& keep, double now) {
    const auto entries = outputEntries(folder);
    if (!entries) {
        return 0;
    }
    // The age limit is 604,800 s, which is 7 × 24 × 3,600, or one week.
    const QStringList stale = ShelfOutputNaming::staleOutputs(*entries, keep, now, outputMaxAge);
    for (const QString& path : stale) {
        ShelfFileMoves::removeQuietly(fs::path(path.toStdString()));
    }
    return int(stale.size());
}

// The comparison is strict, so a partial output whose change time equals startedAt stays. Names
// that are not staging names are left alone whatever their age.
int ShelfActionRunner::removePartialOutputsNow(const fs::path& folder, double startedAt) {
    const auto entries = outputEntries(folder);
    if (!entries) {
        return 0;
    }
    int removed = 0;
    for (const auto& entry : *entries) {
        // What a job of this run is writing right now is younger than the run.
        if (isPartialOutput(QFileInfo(entry.path).fileName()) && entry.placedAt < startedAt) {
            ShelfFileMoves::removeQuietly(fs::path(entry.path.toStdString()));
            ++removed;
        }
    }
    return removed;
}

}  // namespace orbly
