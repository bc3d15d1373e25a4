#pragma once

#include "kit/shelf/shelf.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

namespace orbly {

class ShelfItemsModel;
class ShelfTabModel;

// Whether the basket's card is shown; the card animates in and out as it changes.
class BasketState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
public:
    using QObject::QObject;
    bool visible() const { return visible_; }
    void setVisible(bool visible);

Q_SIGNALS:
    void visibleChanged();

private:
    bool visible_ = false;
};

// What the basket's card shows: the shelf's count, its newest pebbles (four, three while
// the wells show), the wells while files are dragged, and whether a drag is over the drop
// zone. The pebbles and wells talk to `surface`, a shelf surface of the basket's own.
// Main thread only.
class BasketCardModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    Q_PROPERTY(QObject* surface READ surfaceObject CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QObject* pebbles READ pebblesObject CONSTANT)
    Q_PROPERTY(QVariantList visibleTargets READ visibleTargets NOTIFY targetsChanged)
    Q_PROPERTY(bool wellsShowing READ wellsShowing NOTIFY targetsChanged)
    Q_PROPERTY(bool targeted READ targeted WRITE setTargeted NOTIFY targetedChanged)

public:
    static constexpr int maxPebbles = 4;
    static constexpr int maxPebblesBesideWells = 3;

    // `surface` may be null (no shelf yet): an empty card that takes no drops.
    BasketCardModel(BasketState& state, ShelfTabModel* surface, std::function<void()> onClose,
                    QObject* parent = nullptr);
    ~BasketCardModel() override;

    // The newest items, in shelf order.
    static QList<ShelfItem> shownItems(const QList<ShelfItem>& items, bool wellsShowing);

    bool visible() const { return state_ && state_->visible(); }
    QObject* surfaceObject() const;
    int count() const;
    QObject* pebblesObject() const;
    const ShelfItemsModel& pebbles() const { return *pebbles_; }
    QVariantList visibleTargets() const;
    bool wellsShowing() const;
    bool targeted() const { return targeted_; }
    void setTargeted(bool targeted);

    // A drop on the zone: the level-change haptic, then the store's answer (at the end).
    Q_INVOKABLE bool acceptDroppedData(const QStringList& formats, const QVariantList& bytes);
    Q_INVOKABLE void close();

Q_SIGNALS:
    void visibleChanged();
    void countChanged();
    void targetsChanged();
    void targetedChanged();

private:
    void refreshPebbles();

    QPointer<BasketState> state_;
    QPointer<ShelfTabModel> surface_;
    std::function<void()> onClose_;
    std::unique_ptr<ShelfItemsModel> pebbles_;
    bool targeted_ = false;
};

}  // namespace orbly
