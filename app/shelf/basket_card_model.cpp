/*
 * Feeds the basket's card from a shelf surface and a shared visibility flag. The surface's signals
 * first rebuild the pebble list and are then passed on as the card's own, while dropped data goes
 * the other way, straight to the surface. The surface is held weakly and may be null from the
 * start; the count, the wells and drops then read as zero, none and refused.
 */
#include "app/shelf/basket_card_model.h"

#include "app/shelf/shelf_items_model.h"
#include "app/shelf/shelf_tab_model.h"
#include "app/shell/qml_ownership.h"

namespace orbly {

void BasketState::setVisible(bool visible) {
    if (visible != visible_) {
        visible_ = visible;
        Q_EMIT visibleChanged();
    }
}

BasketCardModel::BasketCardModel(BasketState& state, ShelfTabModel* surface, std::function<void()> onClose,
                                 QObject* parent)
    : QObject(parent),
      state_(&state),
      surface_(surface),
      onClose_(std::move(onClose)),
      pebbles_(std::make_unique<ShelfItemsModel>()) {
    connect(&state, &BasketState::visibleChanged, this, &BasketCardModel::visibleChanged);
    if (surface_) {
        connect(surface_, &ShelfTabModel::shelfChanged, this, [this] {
            refreshPebbles();
            Q_EMIT countChanged();
        });
        // Whether the wells show decides how many pebbles fit, so the list is cut anew before QML
        // hears of the change.
        connect(surface_, &ShelfTabModel::targetsChanged, this, [this] {
            refreshPebbles();
            Q_EMIT targetsChanged();
        });
    }
    // The signals report later changes only; what the shelf holds already is loaded here.
    refreshPebbles();
}

BasketCardModel::~BasketCardModel() = default;

QList<ShelfItem> BasketCardModel::shownItems(const QList<ShelfItem>& items, bool wellsShowing) {
    const qsizetype limit = wellsShowing ? maxPebblesBesideWells : maxPebbles;
    // The newest items are last, so the front is cut: of six items, sliced(2) leaves four, and
    // beside the wells sliced(3) leaves three. A list within the limit is returned whole, so the
    // position is never negative.
    return items.size() <= limit ? items : items.sliced(items.size() - limit);
}

QObject* BasketCardModel::surfaceObject() const {
    return surface_.data();
}

int BasketCardModel::count() const {
    return surface_ ? surface_->count() : 0;
}

QObject* BasketCardModel::pebblesObject() const {
    return cppOwned(pebbles_.get());
}

QVariantList BasketCardModel::visibleTargets() const {
    return surface_ ? surface_->visibleTargetsList() : QVariantList{};
}

bool BasketCardModel::wellsShowing() const {
    return surface_ && surface_->wellsShowing();
}

void BasketCardModel::setTargeted(bool targeted) {
    if (targeted != targeted_) {
        targeted_ = targeted;
        Q_EMIT targetedChanged();
    }
}

bool BasketCardModel::acceptDroppedData(const QStringList& formats, const QVariantList& bytes) {
    return surface_ && surface_->acceptDroppedData(formats, bytes);
}

void BasketCardModel::close() {
    if (onClose_) {
        onClose_();
    }
}

void BasketCardModel::refreshPebbles() {
    pebbles_->update(surface_ ? shownItems(surface_->items().items(), surface_->wellsShowing()) : QList<ShelfItem>{});
}

}  // namespace orbly
