/*
 * Keeps an ordered list of parked files and edits it by path when files arrive or are renamed, and
 * by id when items are moved or removed. Adding builds on moving: new files go to the end, the
 * list is trimmed from the front, and the whole drop is then placed as one block. Paths are
 * compared as exact text, so incoming ones are standardised before they are looked up.
 */
#include "kit/shelf/shelf.h"

#include "kit/shelf/list_edits.h"
#include "kit/shelf/shelf_path.h"

#include <algorithm>
#include <utility>

namespace orbly {

ShelfItem::ShelfItem(Uuid id, QString path, double addedAt) : id(id), path(std::move(path)), addedAt(addedAt) {}

ShelfItem::ShelfItem(const QUrl& url, Uuid id, double addedAt)
    : id(id), path(ShelfPath::standardizedPath(url)), addedAt(addedAt) {}

QUrl ShelfItem::url() const {
    return ShelfPath::fileURL(path);
}

QString ShelfItem::name() const {
    return ShelfPath::lastComponent(path);
}

Shelf::Shelf(const QList<ShelfItem>& items, std::int64_t maxItems) : maxItems_(std::max<std::int64_t>(maxItems, 1)) {
    for (const ShelfItem& item : items) {
        if (!containsPath(ShelfPath::standardized(item.path))) {
            items_.append(item);
        }
    }
    // Trimming takes from the front: 203 items with a limit of 200 lose the first 3.
    if (items_.size() > maxItems_) {
        items_.remove(0, items_.size() - static_cast<qsizetype>(maxItems_));
    }
}

qsizetype Shelf::indexOf(const Uuid& id) const {
    for (qsizetype i = 0; i < items_.size(); ++i) {
        if (items_[i].id == id) {
            return i;
        }
    }
    return -1;
}

bool Shelf::containsPath(const QString& path) const {
    return std::any_of(items_.cbegin(), items_.cend(), [&](const ShelfItem& item) { return item.path == path; });
}

QList<ShelfItem> Shelf::add(const QList<QUrl>& urls, std::optional<Uuid> before, double date) {
    QList<QString> paths;
    for (const QUrl& url : urls) {
        if (url.isLocalFile()) {
            paths.append(ShelfPath::standardizedPath(url));
        }
    }
    // Ids of files already parked are noted before anything is appended, so the final move takes
    // them along with the new ones. An id listed twice does no harm, as `move` puts the ids in a
    // set.
    QList<Uuid> dropped;
    for (const QString& path : paths) {
        for (const ShelfItem& item : std::as_const(items_)) {
            if (item.path == path) {
                dropped.append(item.id);
                break;
            }
        }
    }
    QList<ShelfItem> added;
    // The check sees items appended earlier in this loop, so a file dropped twice in one batch is
    // added once.
    for (const QString& path : paths) {
        if (!containsPath(path)) {
            items_.append(ShelfItem(Uuid::random(), path, date));
            added.append(items_.last());
        }
    }
    // Trimming comes before the move and can remove the target itself. With limit 3 and A B C,
    // dropping D before A leaves B C D, and D stays at the end because A is gone.
    if (items_.size() > maxItems_) {
        items_.remove(0, items_.size() - static_cast<qsizetype>(maxItems_));
    }
    QList<ShelfItem> result;
    for (const ShelfItem& item : std::as_const(added)) {
        if (indexOf(item.id) >= 0) {
            result.append(item);
            dropped.append(item.id);
        }
    }
    move(dropped, before);
    return result;
}

void Shelf::move(const QList<Uuid>& ids, std::optional<Uuid> before) {
    const std::set<Uuid> moving(ids.cbegin(), ids.cend());
    if (moving.empty()) {
        return;
    }
    QList<ShelfItem> moved;
    QList<ShelfItem> rest;
    for (const ShelfItem& item : std::as_const(items_)) {
        (moving.contains(item.id) ? moved : rest).append(item);
    }
    if (moved.isEmpty()) {
        return;
    }
    // Moving A and C before A on the shelf A B C D hands the target to B, giving A C B D. If no
    // staying item follows, the target is cleared and the block goes to the end.
    std::optional<Uuid> target = before;
    if (target && moving.contains(*target)) {
        const qsizetype at = indexOf(*target);
        if (at < 0) {
            return;
        }
        target.reset();
        for (qsizetype i = at + 1; i < items_.size(); ++i) {
            if (!moving.contains(items_[i].id)) {
                target = items_[i].id;
                break;
            }
        }
    }
    qsizetype insertAt = rest.size();
    if (target) {
        for (qsizetype i = 0; i < rest.size(); ++i) {
            if (rest[i].id == *target) {
                insertAt = i;
                break;
            }
        }
    }
    items_ = insertedAt(rest, insertAt, moved);
}

bool Shelf::moveItem(const Uuid& id, std::int64_t offset) {
    const qsizetype at = indexOf(id);
    if (at < 0 || offset == 0) {
        return false;
    }
    const auto other = offsetIndex(at, offset, items_.size());
    if (!other) {
        return false;
    }
    // Only the two items trade places; those between them stay put.
    items_.swapItemsAt(at, *other);
    return true;
}

void Shelf::applyMoves(const QMap<QString, QString>& moves) {
    // The map runs in key order. With a→b and b→c, a shelf holding only a ends at c; one holding a
    // and b keeps a, since b is still taken, and then b becomes c.
    for (auto it = moves.cbegin(); it != moves.cend(); ++it) {
        const QString from = ShelfPath::standardized(it.key());
        const QString to = ShelfPath::standardized(it.value());
        auto item = std::find_if(items_.begin(), items_.end(), [&](const ShelfItem& i) { return i.path == from; });
        if (item == items_.end() || containsPath(to)) {
            continue;
        }
        item->path = to;
    }
}

void Shelf::remove(const std::set<Uuid>& ids) {
    items_.removeIf([&](const ShelfItem& item) { return ids.contains(item.id); });
}

void Shelf::remove(const Uuid& id) {
    items_.removeIf([&](const ShelfItem& item) { return item.id == id; });
}

QList<ShelfItem> Shelf::removeMissing(const std::function<bool(const QString& path)>& exists) {
    QList<ShelfItem> missing;
    QList<ShelfItem> kept;
    for (const ShelfItem& item : std::as_const(items_)) {
        (exists(item.path) ? kept : missing).append(item);
    }
    items_ = std::move(kept);
    return missing;
}

}  // namespace orbly
