#pragma once

#include "kit/foundation/uuid.h"
#include "kit/shelf/shelf.h"

#include <QAbstractListModel>
#include <QList>

namespace orbly {

// The shelf's items as a list for a view: each change is told as the rows that left, came
// or moved, so the view animates arrivals and departures instead of drawing everything anew.
class ShelfItemsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { idRole = Qt::UserRole + 1, pathRole, nameRole };

    explicit ShelfItemsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<ShelfItem>& items() const { return items_; }
    // Brings the rows to `items`: removals first, then arrivals and moves in order.
    void update(const QList<ShelfItem>& items);

private:
    qsizetype indexOf(const Uuid& id, qsizetype from) const;

    QList<ShelfItem> items_;
};

}  // namespace orbly
