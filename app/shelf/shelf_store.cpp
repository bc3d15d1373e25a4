/*
 * Holds the shelf's list, selection and drag state in memory and writes the list to disk through
 * `persistence_`. An edit such as `add` or `remove` changes the list, cuts the selection down to
 * the ids that are left, emits its signals and then saves. Pruning takes a longer path:
 * `schedulePrune` waits, `prune` hands a copy of the ids and paths to a queue for the file checks,
 * and `applyPrune` takes the result back on the main thread. Two flags keep one check running at a
 * time and remember a request that came in meanwhile.
 */
#include "app/shelf/shelf_store.h"

#include "kit/foundation/atomic_file.h"
#include "kit/foundation/log_categories.h"

#include <QFileInfo>

namespace orbly {

namespace {

QList<ShelfMount> readMounts(const std::filesystem::path& table) {
    // A mount table that cannot be read lists nothing, and then nothing counts as missing.
    const auto bytes = readFile(table, 16 * 1024 * 1024);
    if (!bytes) {
        return {};
    }
    // The view only borrows the memory of `bytes`, so `bytes` has to live until the parse is done.
    return ShelfPruning::mountsFromMountInfo(QByteArrayView(bytes->data(), static_cast<qsizetype>(bytes->size())));
}

// A missing file is the normal state before the first save, so it is logged as information like a
// good load. The outcomes that leave stored items unread are warnings.
void logLoad(const JsonFileLoad& outcome, qsizetype count) {
    switch (outcome.status) {
    case JsonFileStatus::loaded:
        qCInfo(lcShelf).noquote() << "loaded" << count << "shelf items";
        break;
    case JsonFileStatus::missing:
        qCInfo(lcShelf).noquote() << "no shelf file yet";
        break;
    case JsonFileStatus::corrupt:
        qCWarning(lcShelf).noquote() << "shelf file set aside:" << QString::fromStdString(outcome.problem);
        break;
    case JsonFileStatus::newerVersion:
        qCWarning(lcShelf).noquote() << "shelf file is from a newer version, left in place";
        break;
    case JsonFileStatus::unreadable:
        qCWarning(lcShelf).noquote() << "shelf file unreadable:"
                                     << QString::fromStdString(outcome.fileError ? outcome.fileError->description()
                                                                                  : std::string());
        break;
    }
}

}  // namespace

// Both id types use the same 16 bytes in RFC 4122 order, so they are copied without swapping. The
// length is passed along, because an id may contain zero bytes that would otherwise end the array
// early.
QUuid AppShelfStore::toQUuid(const Uuid& id) {
    return QUuid::fromRfc4122(QByteArray(reinterpret_cast<const char*>(id.bytes.data()), id.bytes.size()));
}

std::optional<Uuid> AppShelfStore::fromQUuid(const std::optional<QUuid>& id) {
    if (!id) {
        return std::nullopt;
    }
    Uuid result;
    const QByteArray bytes = id->toRfc4122();
    std::copy(bytes.begin(), bytes.end(), result.bytes.begin());
    return result;
}

AppShelfStore::AppShelfStore(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {
    // The clock is settled first, because the two queues below are made with it.
    if (!env_.clock) {
        env_.clock = SystemClock::shared();
    }
    if (!env_.schedule) {
        env_.schedule = mainThreadTimerScheduler();
    }
    if (!env_.pruneQueue) {
        env_.pruneQueue = std::make_shared<SerialQueue>("app.corvana.orbly.shelf.prune", env_.clock);
    }
    if (!env_.clippingQueue) {
        env_.clippingQueue = std::make_shared<SerialQueue>("app.corvana.orbly.shelf.clippings", env_.clock);
    }
    if (env_.persistence) {
        persistence_ = *env_.persistence;
    } else if (const auto file = ShelfPersistence::defaultFileURL()) {
        persistence_.fileURL = *file;
    }
    JsonFileLoad outcome{};
    const QList<ShelfItem> items = persistence_.fileURL.empty() ? QList<ShelfItem>() : persistence_.load(&outcome);
    logLoad(outcome, items.size());
    // Having no file location counts as knowing, and it needs its own test: `load` was not called
    // then, so `outcome` still has the status it was made with.
    knowsParkedFiles_ = persistence_.fileURL.empty() || outcome.status == JsonFileStatus::loaded ||
                        outcome.status == JsonFileStatus::missing;
    shelf_ = Shelf(items, maxItems);
    // Files may have gone while the app was not running. The check goes through the usual wait and
    // queue, so construction does not block on the disk.
    schedulePrune();
}

AppShelfStore::~AppShelfStore() = default;

QList<Uuid> AppShelfStore::ids() const {
    QList<Uuid> result;
    result.reserve(shelf_.items().size());
    for (const ShelfItem& item : shelf_.items()) {
        result.append(item.id);
    }
    return result;
}

void AppShelfStore::setShelf(const Shelf& shelf) {
    shelf_ = shelf;
    Q_EMIT shelfChanged();
}

void AppShelfStore::setSelection(const ShelfSelection& selection) {
    selection_ = selection;
    Q_EMIT selectionChanged();
}

void AppShelfStore::setDraggingIDs(const QList<Uuid>& ids) {
    draggingIDs_ = ids;
    Q_EMIT draggingIDsChanged();
}

// An unchanged payload emits nothing, so listeners can take the signal as a real change.
void AppShelfStore::setDragPayload(DragPayload payload) {
    if (dragPayload_ == payload) {
        return;
    }
    dragPayload_ = payload;
    Q_EMIT dragPayloadChanged();
}

void AppShelfStore::add(const QList<QUrl>& urls, const std::optional<Uuid>& anchor) {
    // The ids are kept in order, so the comparison below also notices an add that parks nothing
    // new but moves items already there. Such an add is announced and saved, but `onAdded` does
    // not hear of it.
    const QList<Uuid> before = ids();
    // One date for the whole add.
    const QList<ShelfItem> added = shelf_.add(urls, anchor, env_.clock->now());
    if (added.isEmpty() && ids() == before) {
        return;
    }
    if (!added.isEmpty()) {
        QList<Uuid> addedIDs;
        for (const ShelfItem& item : added) {
            addedIDs.append(item.id);
        }
        selection_.selectAdded(addedIDs);
    }
    // This runs before the signals, so a listener does not find a selected id that the shelf no
    // longer has.
    selection_.prune(ids());
    Q_EMIT shelfChanged();
    Q_EMIT selectionChanged();
    save();
    if (!added.isEmpty() && onAdded) {
        std::vector<QUuid> reported;
        for (const ShelfItem& item : added) {
            reported.push_back(toQUuid(item.id));
        }
        onAdded(reported);
    }
}

// Each path becomes a file URL, because the overload it goes to takes no other kind.
void AppShelfStore::add(const std::vector<QString>& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls.append(QUrl::fromLocalFile(path));
    }
    add(urls, std::nullopt);
}

void AppShelfStore::remove(const std::set<Uuid>& ids) {
    if (ids.empty()) {
        return;
    }
    shelf_.remove(ids);
    // `this->` is needed here, since the parameter `ids` hides the method of that name.
    selection_.prune(this->ids());
    Q_EMIT shelfChanged();
    Q_EMIT selectionChanged();
    save();
}

void AppShelfStore::removeAllItems() {
    shelf_ = Shelf({}, maxItems);
    selection_ = ShelfSelection{};
    Q_EMIT shelfChanged();
    Q_EMIT selectionChanged();
}

void AppShelfStore::moveFocused(std::int64_t offset) {
    if (!selection_.focus) {
        return;
    }
    // The focus is an id and not a position, so it follows the item by itself and only the shelf's
    // signal is due. A move that did not happen is neither announced nor saved.
    if (shelf_.moveItem(*selection_.focus, offset)) {
        Q_EMIT shelfChanged();
        save();
    }
}

// A failed write is only logged: the list in memory stays as it is, and the next save writes it
// whole again.
void AppShelfStore::save() {
    if (persistence_.fileURL.empty()) {
        return;
    }
    if (auto saved = persistence_.save(shelf_.items()); !saved) {
        logFailure(lcShelf(), QStringLiteral("failed to save shelf"), QString::fromStdString(saved.error().description()));
    }
}

// The callback hears only of the change between no zone and some zone. With "jar" entered, then
// "well:a" entered, then "jar" left and "well:a" left, it is called twice: true at the first step
// and false at the last.
void AppShelfStore::setTargeted(const QString& key, bool targeted) {
    const bool wasEmpty = targeted_.empty();
    if (targeted) {
        targeted_.insert(key);
    } else {
        targeted_.erase(key);
    }
    if (wasEmpty != targeted_.empty() && onDropTargetChanged) {
        onDropTargetChanged(!targeted_.empty());
    }
}

std::set<QString> AppShelfStore::itemPaths() const {
    std::set<QString> paths;
    for (const ShelfItem& item : shelf_.items()) {
        paths.insert(item.path);
    }
    return paths;
}

std::vector<QString> AppShelfStore::orderedItemPaths() const {
    std::vector<QString> paths;
    for (const ShelfItem& item : shelf_.items()) {
        paths.push_back(item.path);
    }
    return paths;
}

// MARK: pruning

void AppShelfStore::schedulePrune() {
    // A newer request replaces the waiting one, so a burst costs one prune after its last.
    const Generation::Token token = pruneWork_.next();
    pruneScheduled_ = true;
    QPointer<AppShelfStore> self(this);
    // The wait cannot be taken back, so each one fires and compares its token. Of three requests
    // made within one delay, the first two find a newer token and do nothing, and the third
    // prunes.
    env_.schedule(ShelfPruning::debounceDelay, [self, token] {
        if (self && self->pruneWork_.isCurrent(token)) {
            self->prune();
        }
    });
}

void AppShelfStore::prune() {
    pruneScheduled_ = false;
    // A check is still out, and its answer is about an older snapshot. The request is only noted
    // here, and `applyPrune` schedules it again.
    if (pruneInFlight_) {
        prunePending_ = true;
        return;
    }
    QList<QPair<Uuid, QString>> snapshot;
    for (const ShelfItem& item : shelf_.items()) {
        snapshot.append({item.id, item.path});
    }
    if (snapshot.isEmpty()) {
        return;
    }
    pruneInFlight_ = true;
    QPointer<QObject> self(this);
    // The queue's work uses copies alone and does not read the store, which belongs to the main
    // thread. The weak pointer is looked at again after the way back, as the store may be gone by
    // then.
    env_.pruneQueue->async([self, snapshot, table = env_.mountInfo, roots = env_.volumeRoots] {
        const QList<ShelfMount> mounts = readMounts(table);
        QStringList paths;
        for (const auto& pair : snapshot) {
            paths.append(pair.second);
        }
        const QSet<QString> gone = ShelfPruning::missingItems(
            paths, mounts, [](const QString& path) { return QFileInfo::exists(path); }, roots);
        std::set<Uuid> missing;
        for (const auto& [id, path] : snapshot) {
            if (gone.contains(path)) {
                missing.insert(id);
            }
        }
        postToMainThread(self, [self, missing, snapshot] {
            if (auto* store = qobject_cast<AppShelfStore*>(self.data())) {
                store->applyPrune(missing, snapshot);
            }
        });
    });
}

void AppShelfStore::applyPrune(const std::set<Uuid>& missing, const QList<QPair<Uuid, QString>>& snapshot) {
    // This is cleared even when nothing is missing; otherwise each later `prune` would stop at its
    // in-flight test.
    pruneInFlight_ = false;
    // Only items still as the check saw them go: a path rewritten meanwhile is another file.
    std::set<Uuid> drop;
    for (const auto& [id, path] : snapshot) {
        if (!missing.contains(id)) {
            continue;
        }
        for (const ShelfItem& item : shelf_.items()) {
            if (item.id == id && item.path == path) {
                drop.insert(id);
            }
        }
    }
    // The ids are collected first and removed in one go, because removing inside the loop would
    // change the list being read. It also costs one save however many items go.
    if (!drop.empty()) {
        shelf_.remove(drop);
        selection_.prune(ids());
        Q_EMIT shelfChanged();
        Q_EMIT selectionChanged();
        save();
    }
    if (prunePending_) {
        prunePending_ = false;
        // The noted request goes through the full wait again, so further requests can still join
        // it.
        schedulePrune();
    }
}

}  // namespace orbly
