#pragma once

#include "kit/shelf/shelf.h"
#include "kit/shelf/shelf_action.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <QPoint>

#include <functional>
#include <memory>

class QMenu;
class QQuickItem;

namespace orbly {

class AppShelfStore;
class NotchViewModel;
class ShelfActionRunner;
class ShelfJob;

// The quick-actions column beside the jar: what it acts on, its heading, the action tiles
// and the More menu with their enabling, the whole-shelf tiles, and its foot (the running
// shelf-wide job, or the last message with Undo). Main thread only.
class ShelfActionColumnModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasTargets READ hasTargets NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    // The one target's name as the heading's help; empty otherwise.
    Q_PROPERTY(QString headingHelp READ headingHelp NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // Each {action, text, symbol, help, enabled}.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    // How many tiles there can be: the view keeps a slot for each.
    Q_PROPERTY(int tileSlots READ tileSlots CONSTANT)
    Q_PROPERTY(QVariantList moreItems READ moreItems NOTIFY changed)
    Q_PROPERTY(bool showsShelfTiles READ showsShelfTiles NOTIFY changed)
    Q_PROPERTY(bool airDropEnabled READ airDropEnabled CONSTANT)
    // "job", "toast" or "".
    Q_PROPERTY(QString foot READ foot NOTIFY changed)
    Q_PROPERTY(QObject* footJob READ footJob NOTIFY changed)
    Q_PROPERTY(QString footJobTitle READ footJobTitle NOTIFY changed)
    Q_PROPERTY(QString cancelLabel READ cancelLabel NOTIFY changed)
    Q_PROPERTY(QString toastMessage READ toastMessage NOTIFY changed)
    Q_PROPERTY(bool showsUndo READ showsUndo NOTIFY changed)

public:
    static constexpr int tileCount = 6;
    static int tileSlots() { return tileCount; }

    struct Tile {
        ShelfAction action;
        bool enabled = true;
        bool operator==(const Tile&) const = default;
    };

    struct Environment {
        AppShelfStore* store = nullptr;
        ShelfActionRunner* runner = nullptr;
        NotchViewModel* notch = nullptr;
        bool airDropAvailable = false;
        // Seconds since 1970, for the undo window; the system clock when unset.
        std::function<double()> now{};
        // Sends every shelf file to a nearby device; nothing when unset.
        std::function<void(const QStringList& paths)> airDropFiles{};
        // Pops the built More menu up at a global point; a popup deleted on hiding when unset.
        std::function<void(std::unique_ptr<QMenu>, QPoint)> popMenu{};
    };

    explicit ShelfActionColumnModel(Environment environment, QObject* parent = nullptr);

    // The selected items; else the item the shelf focus names; else none.
    QList<ShelfItem> targets() const;
    // What the targets offer, and whether any of them is being worked on.
    QList<ShelfAction> offeredActions() const;
    bool busy() const;
    QList<Tile> tileList() const;
    QList<Tile> moreList() const;

    bool hasTargets() const { return !targets().isEmpty(); }
    QString heading() const;
    QString headingHelp() const;
    QString subtitle() const;
    QVariantList tiles() const;
    QVariantList moreItems() const;
    bool showsShelfTiles() const;
    bool airDropEnabled() const { return env_.airDropAvailable; }
    QString foot() const;
    ShelfJob* job() const;
    QObject* footJob() const;
    QString footJobTitle() const;
    QString cancelLabel() const;
    QString toastMessage() const;
    bool showsUndo() const;

    // A tile or menu item: the action on the targets of now.
    Q_INVOKABLE void perform(const QString& action, QQuickItem* anchor = nullptr);
    // The More menu: the offered actions past the sixth, under the anchor.
    std::unique_ptr<QMenu> moreMenu(QQuickItem* anchor);
    Q_INVOKABLE void showMore(QQuickItem* anchor);
    Q_INVOKABLE void airDropAll();
    // Empties the shelf and its selection and saves, in one step.
    Q_INVOKABLE void clearShelf();
    Q_INVOKABLE void undo();
    Q_INVOKABLE void cancelJob();

Q_SIGNALS:
    void changed();

private:
    QVariantList listOf(const QList<Tile>& tiles) const;
    double now() const;

    Environment env_;
    QPointer<AppShelfStore> store_;
    QPointer<ShelfActionRunner> runner_;
    QPointer<NotchViewModel> notch_;
};

}  // namespace orbly
