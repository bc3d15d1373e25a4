/*
 * Presents the note editor to assistive technology as a group with one child, the text edit, and
 * with the editor's own named actions. Qt asks checklistFactory() for an interface when it needs
 * one for an object; ChecklistInterface then answers each call from the live editor and keeps no
 * copy of its state. The factory has to be installed before that, which the editor's constructor
 * sees to.
 */
#include "app/shell/checklist_text_editor.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleObject>
#include <QPointer>
#include <QQuickWindow>

// The note editor as an accessibility element: its task lines' named actions.
namespace orbly {

namespace {

// The editor as one element whose actions tick and clear its task lines; the text edit
// inside stays its own element.
class ChecklistInterface : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit ChecklistInterface(ChecklistTextEditor* editor) : QAccessibleObject(editor) {}

    // Null once the editor is destroyed, as the interface can outlive it; hence the checks in the
    // methods below. The cast holds because the factory makes this only for a ChecklistTextEditor.
    ChecklistTextEditor* editor() const { return static_cast<ChecklistTextEditor*>(object()); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast has to come before the conversion to void*: the action base lies at another
        // address than `this`, and the caller reads the pointer as that base.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QWindow* window() const override { return editor() ? editor()->window() : nullptr; }
    QAccessibleInterface* parent() const override {
        if (!editor()) {
            return nullptr;
        }
        // Items without an interface are passed over, so the parent is the nearest ancestor that
        // has one, else the window.
        for (QQuickItem* ancestor = editor()->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
            if (QAccessibleInterface* found = QAccessible::queryAccessibleInterface(ancestor)) {
                return found;
            }
        }
        return editor()->window() ? QAccessible::queryAccessibleInterface(editor()->window()) : nullptr;
    }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && editor() && editor()->textEdit()
                   ? QAccessible::queryAccessibleInterface(editor()->textEdit())
                   : nullptr;
    }
    int childCount() const override { return editor() && editor()->textEdit() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && editor() && child->object() == editor()->textEdit() ? 0 : -1;
    }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name && editor() ? editor()->accessibilityLabel() : QString();
    }
    QAccessible::Role role() const override { return QAccessible::Grouping; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!editor() || !editor()->isVisible()) {
            state.invisible = true;
        }
        return state;
    }
    QRect rect() const override {
        QQuickItem* item = editor() ? editor()->textEdit() : nullptr;
        // Without a window there is no screen position to map to, so the rectangle is empty.
        if (!item || !item->window()) {
            return {};
        }
        const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return QRect(item->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
    }
    QStringList actionNames() const override { return editor() ? editor()->actionNames() : QStringList(); }
    void doAction(const QString& name) override {
        if (QPointer<ChecklistTextEditor> target = editor()) {
            target->performAction(name);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* checklistFactory(const QString& className, QObject* object) {
    // Qt tries an object's class name and then those of its base classes, so a subclass of the
    // editor is matched too.
    if (className == QLatin1String(ChecklistTextEditor::staticMetaObject.className())) {
        if (auto* editor = qobject_cast<ChecklistTextEditor*>(object)) {
            return new ChecklistInterface(editor);
        }
    }
    return nullptr;
}

}  // namespace

void installChecklistAccessibleFactory() {
    static bool done = false;
    // Each new editor calls this; only the first call installs the factory.
    if (!done) {
        done = true;
        QAccessible::installFactory(checklistFactory);
    }
}

}  // namespace orbly
