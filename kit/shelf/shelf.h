#pragma once

#include "kit/foundation/uuid.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>

namespace orbly {

// One parked file.
struct ShelfItem {
    Uuid id;
    // Absolute path; items made from a URL hold its standardised path.
    QString path;
    // Seconds since 1970.
    double addedAt = 0;

    ShelfItem() = default;
    ShelfItem(Uuid id, QString path, double addedAt);
    ShelfItem(const QUrl& url, Uuid id, double addedAt);

    QUrl url() const;
    // The file name shown on a pebble.
    QString name() const;

    bool operator==(const ShelfItem&) const = default;
};

// The parked files in display order, at most `maxItems`, no path twice. Operations that
// name unknown ids or cannot be applied change nothing.
class Shelf {
public:
    // The first of several items with the same (standardised) path wins; beyond the
    // limit (at least 1) the last items are kept.
    explicit Shelf(const QList<ShelfItem>& items = {}, std::int64_t maxItems = 200);

    const QList<ShelfItem>& items() const { return items_; }
    std::int64_t maxItems() const { return maxItems_; }

    // Appends the file URLs that are not on the shelf yet, trims the oldest positions to
    // the limit, then moves every dropped file (new or already there) before `before`, or
    // to the end. Returns the new items that stayed, in the order added.
    QList<ShelfItem> add(const QList<QUrl>& urls, std::optional<Uuid> before, double date);
    // Moves the named items, in shelf order, to just before the target or to the end. A
    // target that moves too hands over to the next item that stays; a moving target that
    // is not on the shelf changes nothing.
    void move(const QList<Uuid>& ids, std::optional<Uuid> before);
    // Exchanges the item with the one `offset` places away; false when the other place is
    // off the shelf, the offset is 0 or the id unknown.
    bool moveItem(const Uuid& id, std::int64_t offset);
    // Rewrites the paths of moved or renamed files (old → new), in the map's order, so a
    // batch with a chain always resolves the same way. A new path that is taken already
    // leaves the item as it was.
    void applyMoves(const QMap<QString, QString>& moves);
    void remove(const std::set<Uuid>& ids);
    void remove(const Uuid& id);
    // Removes the items whose path fails the test and returns them, in shelf order.
    QList<ShelfItem> removeMissing(const std::function<bool(const QString& path)>& exists);

    bool operator==(const Shelf&) const = default;

private:
    qsizetype indexOf(const Uuid& id) const;
    bool containsPath(const QString& path) const;

    QList<ShelfItem> items_;
    std::int64_t maxItems_ = 1;
};

}  // namespace orbly
