/*
 * Keeps a flat list of shelf items for a view and turns each new list into the smallest steps it
 * can: row removals, insertions, moves and data changes. The caller hands the whole new list to
 * update, which edits the stored rows in place and announces each step around the edit, as Qt's
 * model contract asks. Views read the rows back through data by role, under the names given by
 * roleNames.
 */
#include "app/shelf/shelf_items_model.h"

#include "app/shelf/shelf_store.h"

#include <QSet>

namespace orbly {

ShelfItemsModel::ShelfItemsModel(QObject* parent) : QAbstractListModel(parent) {}

int ShelfItemsModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row, and rows have no children in a flat list.
    return parent.isValid() ? 0 : int(items_.size());
}

QVariant ShelfItemsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= items_.size()) {
        return {};
    }
    const ShelfItem& item = items_[index.row()];
    switch (role) {
    case idRole:
        return AppShelfStore::toQUuid(item.id);
    case pathRole:
        return item.path;
    case nameRole:
        return item.name();
    default:
        return {};
    }
}

QHash<int, QByteArray> ShelfItemsModel::roleNames() const {
    return {{idRole, "itemID"}, {pathRole, "path"}, {nameRole, "name"}};
}

// Starts at a given row because update has already settled the rows before it.
qsizetype ShelfItemsModel::indexOf(const Uuid& id, qsizetype from) const {
    for (qsizetype i = from; i < items_.size(); ++i) {
        if (items_[i].id == id) {
            return i;
        }
    }
    return -1;
}

// Before step i, rows 0 to i-1 already match the new list. From A B C to C A D: B is removed, C
// moves from row 1 to row 0, A is found in place, and D is inserted at row 2.
void ShelfItemsModel::update(const QList<ShelfItem>& items) {
    QSet<QString> wanted;
    for (const ShelfItem& item : items) {
        wanted.insert(QString::fromStdString(item.id.toString()));
    }
    // Backwards, so a removal does not shift the rows still to be checked.
    for (qsizetype i = items_.size() - 1; i >= 0; --i) {
        if (!wanted.contains(QString::fromStdString(items_[i].id.toString()))) {
            beginRemoveRows({}, int(i), int(i));
            items_.removeAt(i);
            endRemoveRows();
        }
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        const qsizetype at = indexOf(items[i].id, i);
        if (at == i) {
            if (items_[i] != items[i]) {
                items_[i] = items[i];
                Q_EMIT dataChanged(index(int(i)), index(int(i)));
            }
        } else if (at < 0) {
            beginInsertRows({}, int(i), int(i));
            items_.insert(i, items[i]);
            endInsertRows();
        } else {
            // The search began at i, so the row always moves up, which beginMoveRows accepts with
            // i as the destination.
            beginMoveRows({}, int(at), int(at), {}, int(i));
            items_.move(at, i);
            endMoveRows();
            if (items_[i] != items[i]) {
                items_[i] = items[i];
                Q_EMIT dataChanged(index(int(i)), index(int(i)));
            }
        }
    }
}

}  // namespace orbly
