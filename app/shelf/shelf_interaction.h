#pragma once

#include "app/shelf/shelf_store.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/uuid.h"
#include "kit/shelf/shelf.h"
#include "kit/shelf/shelf_selection.h"
#include "platform/feedback/haptic_performer.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QMenu;
class QQuickWindow;

namespace orbly {

class ShelfActionRunner;
class ShelfPreviewPanel;
class ShelfQuickLook;

namespace platform {
class SystemClipboard;
}

// What one surface of pebbles does with the pointer and the keys: selection, removal,
// reordering and drops between pebbles, each pebble's menu, the shelf's keys and its
// previews. One per surface, over the app's one store and runner. Main thread only.
class ShelfInteraction : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasDropMarker READ hasDropMarker NOTIFY dropMarkerChanged)
    Q_PROPERTY(QUuid dropMarkerID READ dropMarkerID NOTIFY dropMarkerChanged)
    Q_PROPERTY(bool dropMarkerAfter READ dropMarkerAfter NOTIFY dropMarkerChanged)

public:
    // Where a drag over a pebble would drop: before it, or after it.
    struct DropMarker {
        Uuid id;
        bool after = false;
        bool operator==(const DropMarker&) const = default;
    };

    struct Environment {
        AppShelfStore* store = nullptr;
        ShelfActionRunner* runner = nullptr;
        std::shared_ptr<const Clock> clock = SystemClock::shared();
        // Ctrl+C writes the files here; none: nothing is copied.
        platform::SystemClipboard* clipboard = nullptr;
        // The app's preview window; none: previews beep.
        ShelfPreviewPanel* preview = nullptr;
        // The desktop bell.
        std::function<void()> beep = [] {};
        // The shell's haptics (the "haptics" setting decides); unset: the shell's.
        std::function<void(platform::HapticPattern)> haptic{};
        // Opens one file with its default application; unset: the desktop's.
        std::function<void(const QUrl&)> open{};
        // Gives the window the keyboard; unset: the window asks for activation.
        std::function<void(QQuickWindow*)> makeKey{};
    };

    explicit ShelfInteraction(Environment environment, QObject* parent = nullptr);
    ~ShelfInteraction() override;

    AppShelfStore& store() const { return *env_.store; }
    ShelfActionRunner& runner() const { return *env_.runner; }
    const std::optional<DropMarker>& dropMarker() const { return dropMarker_; }
    bool hasDropMarker() const { return dropMarker_.has_value(); }
    QUuid dropMarkerID() const { return dropMarker_ ? AppShelfStore::toQUuid(dropMarker_->id) : QUuid(); }
    bool dropMarkerAfter() const { return dropMarker_ && dropMarker_->after; }

    // Pointer.
    // A press: with modifiers a Ctrl or Shift click; without, a selected item keeps the
    // selection (a drag carries all of it) and another becomes the only one.
    void click(const Uuid& id, ShelfClickModifiers modifiers);
    void selectOnly(const Uuid& id);
    // The remove badge: cancels a job on the item and keeps it, else removes the selection
    // it belongs to (two or more) or the item alone.
    void remove(const Uuid& id);
    // What a drag from the item carries, in shelf order.
    QList<ShelfItem> dragItems(const Uuid& id) const;
    // The item's context menu (the selection becomes the item unless it holds it); none
    // when nothing is selected. Its actions act on the items selected now.
    std::unique_ptr<QMenu> menu(const Uuid& id);
    // A drag over the pebble: the marker, written only when it changes, and the answer
    // (move for a drag of the shelf's own pebbles, copy otherwise).
    Qt::DropAction updateDropMarker(const Uuid& id, bool after, bool internal);
    void clearDropMarker();
    // A drop on the pebble, before it or after it: reorders the shelf's own pebbles, takes
    // anything else in. False when nothing was taken.
    bool performDrop(const Uuid& id, bool after, const ShelfPasteboard& pasteboard);

    // Keyboard.
    // The surface's key view; weak.
    void setKeyView(QQuickItem* view);
    QQuickItem* keyView() const { return keyView_.data(); }
    // The key view's window takes the keyboard and the key view the focus.
    void focusKeyView();
    // The shelf's key map; false for keys it leaves to others.
    bool handleKey(const QKeyEvent& event);
    void copySelection();
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clearSelection();
    void moveFocus(std::int64_t offset, Qt::KeyboardModifiers modifiers);
    // Two or more selected: those; otherwise the whole shelf.
    QList<ShelfItem> previewItems() const;
    ShelfQuickLook& quickLook();
    // Opens one file with its default application (a pebble's double-click).
    void openItem(const ShelfItem& item) const { openItems({item}); }
    ShelfPreviewPanel* previewPanel() const;
    // The runner while it lives: views, and so their interactions, may outlast it.
    ShelfActionRunner* liveRunner() const;
    void beep() const { env_.beep(); }

Q_SIGNALS:
    void dropMarkerChanged();

private:
    void setDropMarker(const std::optional<DropMarker>& marker);
    void haptic(platform::HapticPattern pattern) const;
    void openItems(const QList<ShelfItem>& items) const;
    void changeSelection(const std::function<void(ShelfSelection&)>& change);

    Environment env_;
    std::optional<DropMarker> dropMarker_;
    QPointer<QQuickItem> keyView_;
    QPointer<QObject> runnerGuard_;
    QPointer<QObject> previewGuard_;
    std::unique_ptr<ShelfQuickLook> quickLook_;
};

}  // namespace orbly
