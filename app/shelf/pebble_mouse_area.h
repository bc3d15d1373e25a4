#pragma once

#include "app/shelf/shelf_interaction.h"
#include "kit/foundation/uuid.h"
#include "kit/shelf/shelf.h"

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QDrag;
class QMenu;

namespace orbly {

// The pointer over one pebble: hover and tilt reports, presses with modifiers, the remove
// badge, double-click to open, dragging the pebble's files out (or within the shelf), drops
// before or after the pebble, and its context menu. It measures; the surface's interaction
// decides. Main thread only.
class PebbleMouseArea : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QUuid itemID READ itemID WRITE setItemID NOTIFY configured)
    Q_PROPERTY(orbly::ShelfInteraction* interaction READ interaction WRITE setInteraction NOTIFY configured)
    Q_PROPERTY(qreal thumb MEMBER thumb_ NOTIFY configured)
    Q_PROPERTY(qreal padding MEMBER padding_ NOTIFY configured)
    Q_PROPERTY(qreal labelWidth MEMBER labelWidth_ NOTIFY configured)
    Q_PROPERTY(bool acceptsDrops READ acceptsDrops WRITE setAcceptsDrops NOTIFY configured)
    Q_PROPERTY(bool allowsRemove MEMBER allowsRemove_ NOTIFY configured)
    Q_PROPERTY(bool hovering READ hovering NOTIFY hoverChanged)

public:
    // How far the pointer travels from the press before a drag starts.
    static constexpr qreal dragThreshold = 4;
    // Each further file's image in a drag sits this much further right and down, up to three.
    static constexpr qreal stackStep = 3;

    explicit PebbleMouseArea(QQuickItem* parent = nullptr);
    ~PebbleMouseArea() override;

    QUuid itemID() const { return itemID_; }
    void setItemID(const QUuid& id);
    ShelfInteraction* interaction() const { return interaction_.data(); }
    void setInteraction(ShelfInteraction* interaction);
    bool acceptsDrops() const { return acceptsDrops_; }
    void setAcceptsDrops(bool accepts);
    bool hovering() const { return hovering_; }

    // The thumbnail's square, and the badge's hit square over its top-right corner.
    QRectF thumbRect() const;
    QRectF badgeRect() const;
    // The image a drag of these files shows: each file's cached thumbnail (else its type's
    // icon) at the thumbnail's size, the n-th moved by 3 × min(n, 3) points.
    QImage dragImage(const QList<ShelfItem>& items) const;

    // Runs a prepared drag and answers how it ended; QDrag::exec when unset (tests watch it).
    std::function<Qt::DropAction(QDrag&)> runDrag;
    // Shows a built context menu at a global point; a popup deleted when it hides when unset.
    std::function<void(std::unique_ptr<QMenu>, QPoint)> popMenu;

Q_SIGNALS:
    void configured();
    void hoverChanged(bool hovering);
    // The pointer for the pebble's tilt: x from -1 (left) to 1 (right), y from 1 (top) to -1.
    void tilt(qreal x, qreal y);

protected:
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    std::optional<Uuid> id() const;
    void startDrag();
    void showMenu(QPoint global);
    bool answerDrag(QDropEvent& event);

    QUuid itemID_;
    QPointer<ShelfInteraction> interaction_;
    qreal thumb_ = 52;
    qreal padding_ = 5;
    qreal labelWidth_ = 70;
    bool acceptsDrops_ = true;
    bool allowsRemove_ = true;
    bool hovering_ = false;
    // The gesture in progress: from a press that counts to its release.
    bool pressed_ = false;
    QPointF downPoint_;
    bool dragged_ = false;
};

}  // namespace orbly
