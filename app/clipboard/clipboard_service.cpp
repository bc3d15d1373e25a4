/*
 * Records what is copied into a history, and keeps that history pruned, saved and announced. A
 * clipboard notice queues a tick, the tick polls, and an accepted change is captured, recorded and
 * followed by afterChange. Images take a detour through a serial queue for hashing and return to
 * the main thread to be recorded. Capture runs only while applyPreferences wants it and no system
 * pause is on. shutdown stops capture, writes out pending changes and removes the image files.
 */
#include "app/clipboard/clipboard_service.h"

#include "app/clipboard/clipboard_images.h"
#include "kit/clipboard/clipboard_smart.h"
#include "kit/foundation/app_paths.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/main_thread.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/orbly_defaults.h"
#include "platform/observers/app_identity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace orbly {

namespace {

namespace UTI = ClipboardPolicy::UTI;
using Reason = ClipboardCapturePause::Reason;

// How long, in seconds, an item counts as just copied before the id is reset.
constexpr double kJustCopiedSeconds = 1.2;
// The expiry timer waits at least this many seconds, so an overdue item cannot make it fire in a
// tight loop.
constexpr double kExpiryEarliest = 1.0;
// A running expiry timer is left alone when the new date lies within this many seconds of its own.
constexpr double kExpiryKeepWithin = 1.0;
// How many seconds late the retention limit may be applied; it decides the timer type in
// scheduleExpiry.
constexpr double kRetentionTolerance = 60.0;
constexpr double kWriteDelay = 1.0;

// The enum's numeric value is the number of items itself, so a new size must be given its count as
// value.
ClipboardHistory::Limits limitsFor(ClipboardHistorySize size) {
    ClipboardHistory::Limits limits;
    limits.maxItems = static_cast<std::int64_t>(size);
    return limits;
}

// No app folder (no home to put it in): no file, never one relative to the working folder.
ClipboardPersistence defaultPersistence() {
    ClipboardPersistence persistence;
    if (const std::optional<std::filesystem::path> folder = appFolder()) {
        persistence.fileURL = *folder / "clipboard.json";
    }
    return persistence;
}

// Rounds up so a timer does not fire before its date: 0.0004 s gives 1 ms. Negative waits become
// 0, and very long ones stop at 2,000,000,000 ms, about 23 days, to fit an int.
int milliseconds(double seconds) {
    const double ms = std::ceil(std::max(seconds, 0.0) * 1000.0);
    return ms > 2.0e9 ? 2000000000 : static_cast<int>(ms);
}

}  // namespace

AppClipboardService::AppClipboardService(Environment environment, QObject* parent)
    : QObject(parent),
      env_(std::move(environment)),
      history_({}, ClipboardHistory::Limits{}),
      persistence_(env_.persistence ? *env_.persistence : defaultPersistence()) {
    // Parts the environment leaves out get their real counterparts here, before the queues and the
    // writer below take the clock.
    if (!env_.clock) {
        env_.clock = SystemClock::shared();
    }
    if (!env_.recognize) {
        env_.recognize = recognizeImageText;
    }
    if (!env_.ownPid) {
        env_.ownPid = static_cast<std::int32_t>(QCoreApplication::applicationPid());
    }
    imageQueue_ = std::make_unique<SerialQueue>("app.corvana.orbly.clipboard.images", env_.clock);
    recognitionQueue_ = std::make_unique<SerialQueue>("app.corvana.orbly.clipboard.recognition", env_.clock);
    // The path is empty when there is no app folder, and an empty path is not absolute, so this
    // also detects the missing folder.
    hasFolder_ = persistence_.fileURL.is_absolute();
    if (hasFolder_) {
        imageStore_.directory = persistence_.fileURL.parent_path() / "Clipboard Images";
    } else {
        qCWarning(lcClipboard) << "No data folder: the clipboard history stays in memory";
    }

    SettingsStore& s = env_.settings;
    historyEnabled_ = s.boolValue(OrblyDefaults::clipboardHistoryEnabled);
    // Saving needs both the setting and a folder; applyPreferences applies the same rule later.
    persistEnabled_ = hasFolder_ && s.boolValue(OrblyDefaults::clipboardPersistHistory);
    retention_ = clipboardRetentionFromSetting(s.stringValue(OrblyDefaults::clipboardRetention));
    historySize_ = loadClipboardHistorySize(s);
    intake_.detectSecrets = ClipboardIntake::loadDetectSecrets(s);
    intake_.detector.fileExists = [](const QString& path) { return QFileInfo::exists(path); };
    intake_.detector.homeDirectory = env_.homeDirectory;

    // The writer's callback gets its own copy, so it does not reach into the service while saving.
    const ClipboardPersistence writerPersistence = persistence_;
    writer_ = Writer::create(
        "app.corvana.orbly.clipboard", kWriteDelay, WriteRetryPolicy::standard(), {},
        [writerPersistence](const QList<ClipboardItem>& items) -> std::expected<void, std::string> {
            // With nothing worth saving, the file is removed, so no old history stays on disk.
            if (std::none_of(items.begin(), items.end(), [](const ClipboardItem& i) { return i.isPersistable(); })) {
                writerPersistence.remove();
                return {};
            }
            ClipboardPersistence budgeted = writerPersistence;
            // The byte limit grows with the number of items but never drops below the configured
            // one.
            budgeted.maxBytes = std::max(writerPersistence.maxBytes, clipboardPersistByteLimit(items.size()));
            if (auto saved = budgeted.save(items); !saved) {
                const std::string text = saved.error().description();
                qCWarning(lcClipboard).noquote()
                    << QStringLiteral("Orbly: failed to save clipboard history: ") + QString::fromStdString(text);
                // Handing the error back lets the writer know the save failed; it was created with
                // a retry policy.
                return std::unexpected(text);
            }
            return {};
        },
        env_.clock);

    QList<ClipboardItem> loaded;
    if (persistEnabled_) {
        // Done before loading, so the existing file is dealt with even if nothing in it can be
        // read.
        persistence_.hardenExistingFile();
        loaded = persistence_.load();
    }
    history_ = ClipboardHistory(loaded, limitsFor(historySize_));
    // Comes before the clearing, pruning and annotating below: it notes the state as loaded, so
    // those changes still count as different from it.
    writer_->markWritten(history_.items());
    if (!historyEnabled_) {
        history_.clear(false);
    }
    // Items may have passed their limit while the app was not running.
    history_.prune(retentionInterval(), env_.clock->now());
    history_.reannotate(intake_);
    schedulePersist();

    expiryTimer_.setSingleShot(true);
    connect(&expiryTimer_, &QTimer::timeout, this, &AppClipboardService::expire);
    copiedReset_.setSingleShot(true);
    copiedReset_.setInterval(milliseconds(kJustCopiedSeconds));
    connect(&copiedReset_, &QTimer::timeout, this, [this] {
        justCopiedID_.reset();
        Q_EMIT justCopiedIDChanged();
    });
    scheduleExpiry();

    connect(&env_.settings, &SettingsStore::changed, this, [this] { defaultsChanged(); });
    if (hasFolder_) {
        // Image files do not carry over between runs. Queued ahead of the first captured image,
        // this cannot run after that image's work on the same queue.
        const ClipboardImageStore store = imageStore_;
        imageQueue_->async([store] { store.removeAll(); });
    }
    observeSystem();
}

// The beep is optional; without one the call does nothing.
void AppClipboardService::beep() const {
    if (env_.beep) {
        env_.beep();
    }
}

AppClipboardService::~AppClipboardService() {
    // Cut before the queues are torn down, so a system event cannot start new work in between.
    for (const QMetaObject::Connection& connection : systemObservers_) {
        disconnect(connection);
    }
    // Queued work holds the service weakly; the queues end before the members they read.
    recognitionQueue_.reset();
    imageQueue_.reset();
}

// The id as text, with an empty string when nothing was just copied.
QString AppClipboardService::justCopiedIDText() const {
    return justCopiedID_ ? QString::fromStdString(justCopiedID_->toString()) : QString();
}

std::optional<double> AppClipboardService::retentionInterval() const {
    return interval(retention_);
}

// MARK: - Capture

void AppClipboardService::observeSystem() {
    platform::SystemEvents* events = &env_.systemEvents;
    // Runs the effect first and then asks for a tick, so a pause that has just ended is already
    // lifted when requestTick checks polling_.
    const auto observe = [this, events](auto signal, std::function<void()> effect) {
        systemObservers_.append(connect(events, signal, this, [this, effect] {
            effect();
            // The activity gate may have opened: a copy made meanwhile is captured now.
            requestTick();
        }));
    };
    // Sleep, display, session and lock are separate reasons, each set and lifted by its own pair
    // of events; waking goes through clearSleep instead of lifting a single reason.
    observe(&platform::SystemEvents::willSleep, [this] { setPause(Reason::systemAsleep, true); });
    observe(&platform::SystemEvents::didWake, [this] { clearSleep(); });
    observe(&platform::SystemEvents::screensDidSleep, [this] { setPause(Reason::displayAsleep, true); });
    observe(&platform::SystemEvents::screensDidWake, [this] { setPause(Reason::displayAsleep, false); });
    observe(&platform::SystemEvents::sessionDidResignActive, [this] { setPause(Reason::sessionInactive, true); });
    observe(&platform::SystemEvents::sessionDidBecomeActive, [this] { setPause(Reason::sessionInactive, false); });
    observe(&platform::SystemEvents::screenLocked, [this] { setPause(Reason::screenLocked, true); });
    observe(&platform::SystemEvents::screenUnlocked, [this] { setPause(Reason::screenLocked, false); });
}

void AppClipboardService::setPause(Reason reason, bool on) {
    if (pause_.set(reason, on)) {
        // Computed from the wish and the pauses together, so the end of a pause cannot start
        // capture that the settings have turned off.
        startPolling(wantsCapture_ && !pause_.isPaused());
    }
}

void AppClipboardService::clearSleep() {
    if (pause_.clearSleep()) {
        startPolling(wantsCapture_ && !pause_.isPaused());
    }
}

void AppClipboardService::startPolling(bool on) {
    if (on) {
        // A second start must return here: priming again would mark a copy still waiting for its
        // tick as already seen.
        if (polling_) {
            return;
        }
        // polling_ stays false, so a later call checks for an available clipboard again.
        if (!env_.clipboard.isAvailable()) {
            qCInfo(lcClipboard) << "The clipboard sends no change notices: the history records no copies";
            return;
        }
        // What is on the clipboard now is never captured.
        gate_.prime(env_.clipboard.changeCount());
        polling_ = true;
        qCDebug(lcClipboard) << "capture follows the clipboard";
        connect(&env_.clipboard, &platform::SystemClipboard::changed, this, &AppClipboardService::requestTick,
                Qt::UniqueConnection);
        return;
    }
    // Clearing polling_ also stops a tick already queued, since that tick checks it before
    // polling.
    if (polling_) {
        disconnect(&env_.clipboard, &platform::SystemClipboard::changed, this, &AppClipboardService::requestTick);
        polling_ = false;
        qCDebug(lcClipboard) << "capture paused";
    }
}

// Ignores notices while capture is off or a tick is already waiting.
void AppClipboardService::requestTick() {
    if (!polling_ || tickQueued_) {
        return;
    }
    // One tick per turn of the event loop, however many notices came.
    tickQueued_ = true;
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before polling, so a notice arriving during the poll can queue another tick.
        tickQueued_ = false;
        if (polling_) {
            poll();
        }
    }, Qt::QueuedConnection);
}

// An environment without a gate never blocks.
bool AppClipboardService::activityGateBlocks() const {
    return env_.gate && env_.gate().isPaused();
}

void AppClipboardService::poll() {
    // Checked before the change count is accepted: a copy made while the gate is closed stays
    // unseen and is captured at the first tick after it opens.
    if (activityGateBlocks()) {
        return;
    }
    if (!gate_.accept(env_.clipboard.changeCount())) {
        return;
    }
    // Here the count has already been accepted, so a copy made while the history is off is used up
    // and does not appear when it is turned on again.
    if (!historyEnabled_) {
        return;
    }
    capture();
}

// Captures the clipboard's present content on the main thread; only images finish later.
void AppClipboardService::capture() {
    const QStringList types = env_.clipboard.types();
    std::optional<QString> source;
    // The application in front at this moment counts as the source; one without an identity gives
    // no source.
    if (const auto front = env_.workspace.frontmostApplication(); front && !front->identity.bundleID.isEmpty()) {
        source = front->identity.bundleID;
    }
    // Decided from the type names and the source alone, before any content is read, so an excluded
    // copy is never fetched.
    if (!ClipboardPolicy::shouldCapture(types, source, platform::passwordManagerIdentities())) {
        return;
    }
    const std::optional<ClipboardContent::Kind> kind = ClipboardPolicy::kind(types);
    if (!kind) {
        return;
    }
    switch (*kind) {
    case ClipboardContent::Kind::image:
        captureImage(types, source);
        return;
    case ClipboardContent::Kind::files: {
        QStringList paths;
        for (const QUrl& url : platform::urlsFromObjects(env_.clipboard.urlObjects())) {
            // Cleaning makes different spellings of a path equal: "/a/b/../c" becomes "/a/c".
            paths.append(QDir::cleanPath(url.toLocalFile()));
        }
        history_.record(ClipboardContent::files(paths), env_.clock->now(), source, intake_);
        afterChange();
        return;
    }
    case ClipboardContent::Kind::text:
    case ClipboardContent::Kind::url: {
        std::optional<QString> text = env_.clipboard.string();
        // Some sources offer an address only as a URL and not as text, so that form is tried
        // second.
        if (!text) {
            text = env_.clipboard.urlString();
        }
        if (!text) {
            return;
        }
        // The text itself is examined here, so the announced type only chose this branch; text
        // that yields no content is not recorded.
        const std::optional<ClipboardContent> content = ClipboardContent::fromText(*text);
        if (!content) {
            return;
        }
        const std::optional<ClipboardItem> item = history_.record(*content, env_.clock->now(), source, intake_);
        afterChange();
        if (item && item->secret) {
            // Ties the secret's item to the clipboard state it came from, so it can later be told
            // whether that state is still the current one.
            secretChangeCounts_[item->id] = env_.clipboard.changeCount();
        }
        return;
    }
    }
}

void AppClipboardService::captureImage(const QStringList& types, const std::optional<QString>& source) {
    QString type;
    // Takes the first format on offer in this order, so a copy that has both PNG and JPEG is read
    // as PNG.
    for (QStringView candidate : {UTI::png, UTI::tiff, UTI::jpeg}) {
        if (types.contains(candidate)) {
            type = candidate.toString();
            break;
        }
    }
    if (type.isEmpty()) {
        return;
    }
    const std::optional<QByteArray> bytes = env_.clipboard.data(type);
    // Oversized images are dropped before any decoding or hashing.
    if (!bytes || bytes->size() > kMaxCapturedImageBytes) {
        return;
    }
    // Reads only the header, which is cheap enough for the main thread, and rejects bytes that are
    // no image before they are queued.
    const std::optional<QSize> size = imagePixelSize(*bytes);
    if (!size) {
        return;
    }
    // Every byte is hashed: off the main thread, recorded back here in capture order.
    const double at = env_.clock->now();
    // The queued work holds the service weakly, because it may be destroyed before the hash is
    // ready. The time was taken above, so the item is dated by its copy and not by the end of
    // hashing.
    QPointer<QObject> self(this);
    imageQueue_->async([self, bytes = *bytes, size = *size, type, source, at]() mutable {
        const ClipboardImageInfo info = ClipboardIntake::imageInfo(bytes, size.width(), size.height());
        postToMainThread(self, [self, info, bytes = std::move(bytes), type, source, at]() mutable {
            // There is no null check here: the code relies on postToMainThread not running the
            // call once self is gone.
            auto* service = static_cast<AppClipboardService*>(self.data());
            const std::optional<ClipboardItem> item =
                service->history_.record(ClipboardContent::image(info), at, source, service->intake_);
            // Runs even when record returned no item, and before the image work below, which adds
            // to the maps for an item that is already in the history.
            service->afterChange();
            if (!item) {
                return;
            }
            // Copying the same picture again can return an item that already has its file, so the
            // file, the thumbnail and the text are each made only where missing. The pending set
            // covers a file still being written.
            if (!service->imageFiles_.contains(item->id) && !service->pendingImages_.contains(item->id)) {
                service->storeImage(bytes, type, item->id);
            }
            if (!service->thumbnails_.contains(item->id)) {
                service->makeThumbnail(item->id, bytes);
            }
            if (!item->recognizedText) {
                service->recognizeText(*item, bytes);
            }
        });
    });
}

// The common ending of a recorded capture. Images are reconciled before the signal, so listeners
// find them in step with the items; saving and expiry then work from the same history.
void AppClipboardService::afterChange() {
    reconcileImages();
    publishHistory();
    schedulePersist();
    scheduleExpiry();
}

void AppClipboardService::publishHistory() {
    Q_EMIT historyChanged();
}

// MARK: - Expiry

void AppClipboardService::scheduleExpiry() {
    // Sets one timer for the earliest expiry in the history; there is nothing to time when no item
    // can expire.
    const std::optional<double> next = history_.nextExpiry(retentionInterval());
    if (expiryFireDate_) {
        // Frequent captures barely move the next expiry, and this avoids restarting the timer for
        // each of them.
        if (next && expiryTimer_.isActive() && std::abs(*expiryFireDate_ - *next) < kExpiryKeepWithin) {
            return;
        }
        expiryTimer_.stop();
        expiryFireDate_.reset();
    }
    if (!next) {
        return;
    }
    const double now = env_.clock->now();
    // An item due at 100 when it is now 130 gets a fire time of 131, so the wait is one second.
    const double fire = std::max(*next, now + kExpiryEarliest);
    const double wait = fire - now;
    // A coarse timer may be 5 % late: only where that stays within the tolerance (an
    // expiry date never does).
    const bool expiring = history_.hasExpiringItems();
    // With only the retention limit in play, a 600 s wait may be 30 s late and gets the coarse
    // timer; 2000 s could be 100 s late and gets the precise one.
    expiryTimer_.setTimerType(!expiring && wait * 0.05 < kRetentionTolerance ? Qt::CoarseTimer : Qt::PreciseTimer);
    // A wait cut short by the millisecond cap does no harm: expire then finds nothing to prune and
    // schedules again.
    expiryTimer_.start(milliseconds(wait));
    expiryFireDate_ = fire;
}

// The fire date is cleared first, so the scheduleExpiry call at the end cannot mistake the
// finished timer for a running one.
void AppClipboardService::expire() {
    expiryTimer_.stop();
    expiryFireDate_.reset();
    // Nothing is announced or saved when no item was removed.
    if (history_.prune(retentionInterval(), env_.clock->now()) > 0) {
        reconcileImages();
        publishHistory();
        schedulePersist();
    }
    scheduleExpiry();
}

// MARK: - Settings

void AppClipboardService::applyPreferences(bool historyEnabled, bool persist, ClipboardRetention retention,
                                           bool active) {
    const double now = env_.clock->now();
    // Applied first, so the steps after it, saving among them, work on a history that already
    // follows the new limit.
    if (retention != retention_) {
        retention_ = retention;
        if (history_.prune(retentionInterval(), now) > 0) {
            reconcileImages();
            publishHistory();
        }
        scheduleExpiry();
    }
    if (historyEnabled != historyEnabled_) {
        historyEnabled_ = historyEnabled;
        Q_EMIT historyEnabledChanged();
        if (!historyEnabled) {
            // Turning the history off also clears it, and the images follow.
            history_.clear(false);
            reconcileImages();
            publishHistory();
        }
    }
    // Without a folder the wish to save is treated as off, so the branch below never runs for a
    // file that cannot exist.
    persist = persist && hasFolder_;
    if (persist != persistEnabled_) {
        persistEnabled_ = persist;
        if (!persist) {
            // The order matters: pending writes finish first, so none can bring the file back
            // after its removal. The writer is then told that nothing is stored, so turning saving
            // on again writes the whole history.
            writer_->flush();
            persistence_.remove();
            writer_->markWritten({});
        }
    }
    schedulePersist();
    // Capture needs both the setting and an active feature; a system pause may still hold it back
    // on the next line.
    wantsCapture_ = historyEnabled_ && active;
    startPolling(wantsCapture_ && !pause_.isPaused());
}

// Runs on any settings change, so each value is compared with the current one before anything is
// done.
void AppClipboardService::defaultsChanged() {
    const ClipboardHistorySize size = loadClipboardHistorySize(env_.settings);
    if (size != historySize_) {
        historySize_ = size;
        // A smaller size can drop items, so the same follow-up steps as after a capture are
        // needed.
        history_.setMaxItems(static_cast<std::int64_t>(size));
        reconcileImages();
        publishHistory();
        schedulePersist();
        scheduleExpiry();
    }
    const bool detect = ClipboardIntake::loadDetectSecrets(env_.settings);
    if (detect != intake_.detectSecrets) {
        // Affects captures from now on; items already in the history are not annotated again here.
        intake_.detectSecrets = detect;
    }
}

// Goes through setFilter, so resetting an already empty filter sends no signal.
void AppClipboardService::resetFilter() {
    setFilter(ClipboardFilter{});
}

void AppClipboardService::setFilter(const ClipboardFilter& filter) {
    // A filter counts as the same when query and scope match; a field added to the filter must be
    // compared here too, or changes to it are lost.
    if (filter_.query == filter.query && filter_.scope == filter.scope) {
        return;
    }
    filter_ = filter;
    Q_EMIT filterChanged();
}

void AppClipboardService::shutdown() {
    // Cleared first, so a system event arriving later cannot start capture again.
    wantsCapture_ = false;
    startPolling(false);
    expiryTimer_.stop();
    expiryFireDate_.reset();
    // Writes what is still waiting for the write delay, which would otherwise be lost on exit.
    writer_->flush();
    if (hasFolder_) {
        // Waits its turn on the serial queue, so files written by image work queued there earlier
        // are removed as well.
        const ClipboardImageStore store = imageStore_;
        (void)imageQueue_->sync([store] { store.removeAll(); });
    }
}

}  // namespace orbly
