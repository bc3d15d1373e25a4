/*
 * Presents a pebble to assistive tools as a single button through Qt's accessibility factories.
 * The item only stores what QML sets; an interface object, made by the factory when Qt asks for
 * one, reads those values at each query and turns a chosen action into a signal of the item.
 * installFactory() has to run before Qt first asks for a pebble's interface.
 */
#include "app/shelf/pebble_accessible.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleObject>
#include <QPointer>
#include <QQuickWindow>

namespace orbly {

PebbleAccessible::PebbleAccessible(QQuickItem* parent) : QQuickItem(parent) {}

// The four setters share one signal, so a change to one makes QML read all four again; setting an
// equal value emits nothing, which keeps bindings from running needlessly.
void PebbleAccessible::setName(const QString& value) {
    if (value != name_) {
        name_ = value;
        Q_EMIT changed();
    }
}

void PebbleAccessible::setDescription(const QString& value) {
    if (value != description_) {
        description_ = value;
        Q_EMIT changed();
    }
}

void PebbleAccessible::setSelected(bool value) {
    if (value != selected_) {
        selected_ = value;
        Q_EMIT changed();
    }
}

void PebbleAccessible::setActionNames(const QStringList& value) {
    if (value != actionNames_) {
        actionNames_ = value;
        Q_EMIT changed();
    }
}

namespace {

// Qt's view of one pebble. QAccessibleObject holds the item through a guarded pointer, so item()
// becomes null if the item is deleted while the interface is still in use; the queries that read
// the item check for that.
class PebbleInterface : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit PebbleInterface(PebbleAccessible* item) : QAccessibleObject(item) {}

    PebbleAccessible* item() const { return static_cast<PebbleAccessible*>(object()); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast comes before the conversion to void*: the action interface is the second base
        // and lies at another address than `this`.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QWindow* window() const override { return item() ? item()->window() : nullptr; }
    QAccessibleInterface* parent() const override {
        if (!item()) {
            return nullptr;
        }
        // Ancestors without an accessible interface of their own, such as plain layout items, are
        // skipped; the window is the parent when none has one.
        for (QQuickItem* ancestor = item()->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
            if (QAccessibleInterface* found = QAccessible::queryAccessibleInterface(ancestor)) {
                return found;
            }
        }
        return item()->window() ? QAccessible::queryAccessibleInterface(item()->window()) : nullptr;
    }
    // One element: the children are hidden.
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        if (!item()) {
            return {};
        }
        if (kind == QAccessible::Name) {
            return item()->name();
        }
        return kind == QAccessible::Description ? item()->description() : QString();
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = !item() || !item()->isVisible();
        state.selectable = true;
        state.selected = item() && item()->selected();
        return state;
    }
    QRect rect() const override {
        if (!item() || !item()->window()) {
            return {};
        }
        // Mapping through the scene takes in the scale of the item and its ancestors: an item 40
        // wide at scale 1.5 is reported 60 wide. Only the corner is then moved to screen
        // coordinates.
        const QRectF scene = item()->mapRectToScene(QRectF(0, 0, item()->width(), item()->height()));
        return QRect(item()->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
    }
    QStringList actionNames() const override {
        return item() ? QStringList{pressAction()} + item()->actionNames() : QStringList();
    }
    void doAction(const QString& name) override {
        QPointer<PebbleAccessible> target = item();
        if (!target) {
            return;
        }
        // The press is tested first, so an entry of the item's own list with the same name would
        // also emit pressed().
        if (name == pressAction()) {
            Q_EMIT target->pressed();
        } else if (target->actionNames().contains(name)) {
            // The name is checked against the current list, as a tool may still offer an action
            // the pebble has since lost.
            Q_EMIT target->actionRequested(name);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// Qt calls a factory with the object's class name and then with those of its base classes, so a
// type QML derives from PebbleAccessible is matched on a later call. The class name from the meta
// object includes the namespace. Null lets Qt go on looking elsewhere.
QAccessibleInterface* pebbleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(PebbleAccessible::staticMetaObject.className())) {
        if (auto* item = qobject_cast<PebbleAccessible*>(object)) {
            return new PebbleInterface(item);
        }
    }
    return nullptr;
}

}  // namespace

void PebbleAccessible::installFactory() {
    static bool done = false;
    if (!done) {
        done = true;
        QAccessible::installFactory(pebbleFactory);
    }
}

}  // namespace orbly
