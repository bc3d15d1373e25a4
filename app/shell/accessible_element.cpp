/*
 * Presents an AccessibleElementItem to assistive technology as a single button. The item's setters
 * store a value and emit `changed` when it differs. When Qt wants an interface for the item,
 * elementFactory wraps it in an ElementInterface, which copies nothing and reads the item at each
 * query. Actions travel the other way: doAction turns a chosen name into one of the item's
 * signals. The interface can outlive its item, so its queries check for null first. installFactory
 * has to run before Qt looks for these interfaces.
 */
#include "app/shell/accessible_element.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleObject>
#include <QPointer>
#include <QQuickWindow>

namespace orbly {

namespace {

// Returns whether the field changed, which lets each setter stay silent on a repeat: setting
// "Play" twice emits `changed` once. This also ends the loop when two QML bindings feed each other
// the same value.
template <typename T>
bool assignElementField(T& field, const T& value) {
    if (field == value) {
        return false;
    }
    field = value;
    return true;
}

}  // namespace

AccessibleElementItem::AccessibleElementItem(QQuickItem* parent) : QQuickItem(parent) {}

void AccessibleElementItem::setName(const QString& value) {
    if (assignElementField(name_, value)) {
        Q_EMIT changed();
        // The new name is already stored here, so a reader that answers the event by asking for
        // the name gets the new one.
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void AccessibleElementItem::setDescription(const QString& value) {
    if (assignElementField(description_, value)) {
        Q_EMIT changed();
    }
}

void AccessibleElementItem::setHasDefaultAction(bool value) {
    if (assignElementField(hasDefaultAction_, value)) {
        Q_EMIT changed();
    }
}

void AccessibleElementItem::setSelectable(bool value) {
    if (assignElementField(selectable_, value)) {
        Q_EMIT changed();
    }
}

void AccessibleElementItem::setSelected(bool value) {
    if (assignElementField(selected_, value)) {
        Q_EMIT changed();
    }
}

void AccessibleElementItem::setActionNames(const QStringList& value) {
    if (assignElementField(actionNames_, value)) {
        Q_EMIT changed();
    }
}

namespace {

class ElementInterface : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit ElementInterface(AccessibleElementItem* item) : QAccessibleObject(item) {}

    // Null once the item is destroyed, since QAccessibleObject tracks its object weakly. The
    // static cast holds because elementFactory builds this class only from a checked
    // AccessibleElementItem.
    AccessibleElementItem* item() const { return static_cast<AccessibleElementItem*>(object()); }

    // The cast to the second base matters: its address differs from `this`, and a plain conversion
    // to void* would hand Qt the wrong pointer.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QWindow* window() const override { return item() ? item()->window() : nullptr; }
    QAccessibleInterface* parent() const override {
        if (!item()) {
            return nullptr;
        }
        // The nearest ancestor that is an element, else the window.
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
        switch (kind) {
        case QAccessible::Name:
            return item()->name();
        case QAccessible::Description:
            return item()->description();
        default:
            return {};
        }
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = !item() || !item()->isVisible();
        state.selectable = item() && item()->selectable();
        // Selection counts only on a selectable item: with selectable false and selected true, the
        // state reports not selected.
        state.selected = item() && item()->selectable() && item()->selected();
        return state;
    }
    QRect rect() const override {
        if (!item() || !item()->window()) {
            return {};
        }
        const QRectF scene = item()->mapRectToScene(QRectF(0, 0, item()->width(), item()->height()));
        // The scene position is rounded to whole pixels and then moved to the screen: an item at
        // (10, 20) in a window whose content starts at (500, 300) is reported at (510, 320).
        return QRect(item()->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
    }
    QStringList actionNames() const override {
        if (!item()) {
            return {};
        }
        // The press comes first, then the item's own names in their order: a default action with
        // "Open" and "Remove" gives three entries.
        QStringList names;
        if (item()->hasDefaultAction()) {
            names.append(pressAction());
        }
        return names + item()->actionNames();
    }
    void doAction(const QString& name) override {
        QPointer<AccessibleElementItem> target = item();
        if (!target) {
            return;
        }
        // The press name wins over an equal entry in actionNames while there is a default action;
        // without one it is looked up like any other name. Unknown names do nothing. No member is
        // used after the signal, whose handlers may delete the item.
        if (name == pressAction() && target->hasDefaultAction()) {
            Q_EMIT target->pressed();
        } else if (target->actionNames().contains(name)) {
            Q_EMIT target->actionRequested(name);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// Qt asks the factories with each class name up the item's hierarchy, so this one name
// serves every QML type made from the class.
QAccessibleInterface* elementFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(AccessibleElementItem::staticMetaObject.className())) {
        if (auto* item = qobject_cast<AccessibleElementItem*>(object)) {
            return new ElementInterface(item);
        }
    }
    return nullptr;
}

}  // namespace

// The static flag makes later calls do nothing, so each area that registers the type can call this
// without knowing of the others. The flag has no lock, which fits use from the main thread only.
void AccessibleElementItem::installFactory() {
    static bool done = false;
    if (!done) {
        done = true;
        QAccessible::installFactory(elementFactory);
    }
}

}  // namespace orbly
