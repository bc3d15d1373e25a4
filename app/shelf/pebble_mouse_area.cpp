/*
 * Turns the hover, mouse and drag events over one shelf item into signals and into calls on the
 * shared ShelfInteraction. A left press selects at once and records where it began; a move far
 * enough from that point hands over to startDrag, while a release without a drag may narrow the
 * selection. Outgoing drags publish their item IDs in the store, and the drop handlers read that
 * list to tell a drag within the shelf from a foreign one.
 */
#include "app/shelf/pebble_mouse_area.h"

#include "app/shelf/shelf_interaction.h"
#include "app/shelf/shelf_store.h"
#include "app/shelf/thumbnailer.h"

#include <QDrag>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QQuickWindow>

#include <algorithm>

namespace orbly {

namespace {

ShelfClickModifiers clickModifiers(Qt::KeyboardModifiers modifiers) {
    ShelfClickModifiers result;
    // Ctrl is the desktop's stand-in for the command key.
    if (modifiers & Qt::ControlModifier) {
        result |= ShelfClickModifier::command;
    }
    if (modifiers & Qt::ShiftModifier) {
        result |= ShelfClickModifier::shift;
    }
    return result;
}

// Copies the bytes of each offered format, so the result does not depend on the event's mime data
// afterwards.
DropData dropData(const QMimeData& mime) {
    DropData drop;
    for (const QString& format : mime.formats()) {
        drop.formats.append({format, mime.data(format)});
    }
    return drop;
}

}  // namespace

PebbleMouseArea::PebbleMouseArea(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    // setAcceptsDrops returns early when the value is unchanged, so the flag for the default has
    // to be set here.
    setFlag(ItemAcceptsDrops, acceptsDrops_);
}

PebbleMouseArea::~PebbleMouseArea() = default;

void PebbleMouseArea::setItemID(const QUuid& id) {
    if (itemID_ != id) {
        itemID_ = id;
        Q_EMIT configured();
    }
}

void PebbleMouseArea::setInteraction(ShelfInteraction* interaction) {
    if (interaction_ != interaction) {
        interaction_ = interaction;
        Q_EMIT configured();
    }
}

void PebbleMouseArea::setAcceptsDrops(bool accepts) {
    if (acceptsDrops_ != accepts) {
        acceptsDrops_ = accepts;
        setFlag(ItemAcceptsDrops, accepts);
        Q_EMIT configured();
    }
}

// Empty when no item is set or the interaction has been destroyed, which clears the QPointer. A
// value therefore also means that interaction_ may be dereferenced, and the handlers rely on this.
std::optional<Uuid> PebbleMouseArea::id() const {
    if (itemID_.isNull() || !interaction_) {
        return std::nullopt;
    }
    return AppShelfStore::fromQUuid(itemID_);
}

// Centred across, one padding down: at width 70, thumb 52 and padding 5 it spans x 9 to 61 and y 5
// to 57.
QRectF PebbleMouseArea::thumbRect() const { return {(width() - thumb_) / 2, padding_, thumb_, thumb_}; }

// With that same thumbnail the badge spans x 49 to 69 and y -3 to 17, so it sticks out past the
// corner.
QRectF PebbleMouseArea::badgeRect() const {
    const QRectF thumb = thumbRect();
    return {thumb.right() - 12, thumb.top() - 8, 20, 20};
}

void PebbleMouseArea::hoverEnterEvent(QHoverEvent* event) {
    if (!hovering_) {
        hovering_ = true;
        Q_EMIT hoverChanged(true);
    }
    // Entering reports a tilt too, so the pebble need not wait for the first move.
    hoverMoveEvent(event);
}

void PebbleMouseArea::hoverMoveEvent(QHoverEvent* event) {
    const qreal w = width();
    const qreal h = height();
    // An item without a size would divide by zero below.
    if (w <= 0 || h <= 0) {
        return;
    }
    // At width 80, x 20 gives 2 × 20 / 80 - 1 = -0.5; at height 100, y 25 gives 1 - 0.5 = 0.5.
    // Points outside the item are clamped to the ends.
    const QPointF p = event->position();
    // y is +1 at the top edge.
    Q_EMIT tilt(std::clamp(2 * p.x() / w - 1, -1.0, 1.0), std::clamp(1 - 2 * p.y() / h, -1.0, 1.0));
}

void PebbleMouseArea::hoverLeaveEvent(QHoverEvent*) {
    if (hovering_) {
        hovering_ = false;
        Q_EMIT hoverChanged(false);
    }
    Q_EMIT tilt(0, 0);
}

void PebbleMouseArea::mousePressEvent(QMouseEvent* event) {
    const std::optional<Uuid> item = id();
    if (!item) {
        event->ignore();
        return;
    }
    event->accept();
    if (event->button() == Qt::RightButton) {
        showMenu(event->globalPosition().toPoint());
        return;
    }
    pressed_ = true;
    downPoint_ = event->position();
    dragged_ = false;
    // The badge is tested before focus and selection, so removing an item does not select it
    // first. With pressed_ cleared, later moves start no drag and the release leaves the selection
    // alone.
    if (allowsRemove_ && hovering_ && badgeRect().contains(downPoint_)) {
        // The rest of the gesture is the badge's.
        pressed_ = false;
        interaction_->remove(*item);
        return;
    }
    interaction_->focusKeyView();
    // Sent on the press rather than the release, so the selection is up to date before a drag from
    // the same press asks for dragItems.
    interaction_->click(*item, clickModifiers(event->modifiers()));
}

void PebbleMouseArea::mouseDoubleClickEvent(QMouseEvent* event) {
    const std::optional<Uuid> item = id();
    if (!item || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // With Ctrl or Shift held the event is taken but opens nothing.
    if (clickModifiers(event->modifiers())) {
        return;
    }
    // Only this file opens, whatever else is selected.
    for (const ShelfItem& shelved : interaction_->store().shelf().items()) {
        if (shelved.id == *item) {
            // Returning at once also means the list is not walked any further after openItem has
            // run. An ID no longer on the shelf opens nothing.
            interaction_->openItem(shelved);
            return;
        }
    }
}

void PebbleMouseArea::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || dragged_ || !id()) {
        return;
    }
    const QPointF delta = event->position() - downPoint_;
    // Compares squares and so needs no root: a move of (3, 2) gives 13, below 16, and is still a
    // click; (4, 0) gives 16 and drags.
    if (delta.x() * delta.x() + delta.y() * delta.y() < dragThreshold * dragThreshold) {
        return;
    }
    // One gesture starts one drag at most.
    dragged_ = true;
    // dragged_ is set first because QDrag::exec processes events while it runs, and a further move
    // must not start a second drag.
    startDrag();
}

void PebbleMouseArea::mouseReleaseEvent(QMouseEvent* event) {
    const std::optional<Uuid> item = id();
    // A plain click on a multiple selection narrows it only now, when it is certain that the press
    // did not become a drag. With fewer than two selected there is nothing to narrow.
    if (pressed_ && item && !dragged_ && !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) &&
        interaction_->store().selection().selected.size() >= 2) {
        interaction_->selectOnly(*item);
    }
    pressed_ = false;
}

QImage PebbleMouseArea::dragImage(const QList<ShelfItem>& items) const {
    const qreal scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const qsizetype shown = std::min<qsizetype>(items.size(), 4);
    // One file needs 52 points at the default size, four or more need 52 + 3 × 3 = 61.
    const qreal side = thumb_ + stackStep * static_cast<qreal>(shown - 1);
    QImage image(QSizeF(side * scale, side * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    // Lets the painter below work in points while the buffer holds the screen's full pixel count.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize pixels = QSizeF(thumb_ * scale, thumb_ * scale).toSize();
    // The last file drawn first, so the first lies on top.
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        const std::optional<QImage> cached = Thumbnailer::shared().cached(items[i].path);
        const QImage picture = cached ? *cached : Thumbnailer::fileIcon(items[i].path, pixels);
        // Offsets run 0, 3, 6, 9 and then stay at 9, so from the fourth file on the pictures share
        // one place and the image stops growing.
        const qreal offset = stackStep * static_cast<qreal>(std::min<qsizetype>(i, 3));
        // A 200 × 100 picture becomes 52 × 26 and is centred with 13 points above and below.
        const QSizeF fitted = QSizeF(picture.size()).scaled(QSizeF(thumb_, thumb_), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(QPointF(offset + (thumb_ - fitted.width()) / 2, offset + (thumb_ - fitted.height()) / 2),
                                 fitted),
                          picture);
    }
    return image;
}

// Needs a valid id(), which mouseMoveEvent has checked just before.
void PebbleMouseArea::startDrag() {
    const std::optional<Uuid> item = id();
    QList<ShelfItem> items;
    for (const ShelfItem& candidate : interaction_->dragItems(*item)) {
        // Files that have gone from the disk since they were shelved are left out; if none remain,
        // no drag starts.
        if (QFileInfo::exists(candidate.path)) {
            items.append(candidate);
        }
    }
    if (items.isEmpty()) {
        pressed_ = false;
        return;
    }
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    QList<Uuid> ids;
    for (const ShelfItem& shelved : items) {
        urls.append(shelved.url());
        ids.append(shelved.id);
    }
    mime->setUrls(urls);
    // On the heap, and deleted by Qt: over XDND the destination asks for the data after
    // exec() has returned, and the drag must still be there to answer.
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(QPixmap::fromImage(dragImage(items)));
    // The press point measured from the thumbnail's corner keeps the first picture under the
    // pointer where it was grabbed: a press at (30, 25) with the corner at (9, 5) gives (21, 20).
    drag->setHotSpot((downPoint_ - thumbRect().topLeft()).toPoint());

    AppShelfStore& store = interaction_->store();
    // The store may be destroyed while the drag processes events, so it is checked again
    // afterwards.
    QPointer<AppShelfStore> weakStore(&store);
    // Must be set before the drag runs: answerDrag and dropEvent treat a drag as internal while
    // this list is not empty.
    store.setDraggingIDs(ids);
    if (runDrag) {
        runDrag(*drag);
        // Qt deletes a drag that went through exec(); one given to the hook has to be deleted
        // here.
        drag->deleteLater();
    } else {
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    }
    // Whatever the destination did: files it moved away leave at the prune.
    if (weakStore) {
        weakStore->setDraggingIDs({});
        weakStore->schedulePrune();
    }
}

void PebbleMouseArea::showMenu(QPoint global) {
    std::unique_ptr<QMenu> menu = interaction_->menu(*id());
    if (!menu) {
        return;
    }
    if (popMenu) {
        popMenu(std::move(menu), global);
        return;
    }
    // popup() returns at once, so the menu must outlive this call. It deletes itself after hiding,
    // deferred so that the chosen action can still run.
    QMenu* shown = menu.release();
    connect(shown, &QMenu::aboutToHide, shown, &QObject::deleteLater);
    shown->popup(global);
}

// Answers both enter and move, so the marker follows the pointer. The interaction picks the
// action, and accept() keeps that choice where acceptProposedAction() would replace it.
bool PebbleMouseArea::answerDrag(QDropEvent& event) {
    const std::optional<Uuid> item = id();
    if (!acceptsDrops_ || !item) {
        event.ignore();
        return false;
    }
    // Exactly on the middle counts as before.
    const bool after = event.position().x() > width() / 2;
    const bool internal = !interaction_->store().draggingIDs().isEmpty();
    event.setDropAction(interaction_->updateDropMarker(*item, after, internal));
    event.accept();
    return true;
}

void PebbleMouseArea::dragEnterEvent(QDragEnterEvent* event) { answerDrag(*event); }

void PebbleMouseArea::dragMoveEvent(QDragMoveEvent* event) { answerDrag(*event); }

void PebbleMouseArea::dragLeaveEvent(QDragLeaveEvent*) {
    // Only the interaction is needed here, so the marker is cleared even when the item ID has
    // become null.
    if (interaction_) {
        interaction_->clearDropMarker();
    }
}

void PebbleMouseArea::dropEvent(QDropEvent* event) {
    const std::optional<Uuid> item = id();
    if (!acceptsDrops_ || !item || !event->mimeData()) {
        event->ignore();
        return;
    }
    const bool after = event->position().x() > width() / 2;
    const bool internal = !interaction_->store().draggingIDs().isEmpty();
    const ShelfPasteboard pasteboard = ShelfPasteboard::fromDrop(dropData(*event->mimeData()));
    if (interaction_->performDrop(*item, after, pasteboard)) {
        // A foreign source is told its files were copied, so it has no cause to delete them.
        // Within the shelf the drop is a move.
        event->setDropAction(internal ? Qt::MoveAction : Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace orbly
