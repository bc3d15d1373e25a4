/*
 * Presents a note tab to assistive technology and registers the notes' QML types. NoteTabItem
 * holds what the view sets; its setters emit changed, and a new title or selection is also
 * announced to accessibility. NoteTabAccessible keeps no copy of that state: it reads the item on
 * every query and passes actions to performAction, which drives the tab model.
 * registerNotesQmlTypes has to run before QML that uses these types is loaded, and it also
 * installs the factory that makes the adapters.
 */
#include "app/productivity/note_views_items.h"

#include "app/productivity/note_window_model.h"
#include "app/productivity/scratchpad_tab_model.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleObject>
#include <QQuickWindow>
#include <QtQml>

namespace orbly {

namespace {

class NoteTabAccessible final : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit NoteTabAccessible(NoteTabItem* item) : QAccessibleObject(item) {}

    // The cast holds because noteTabFactory makes this adapter for a NoteTabItem only. The result
    // is null once the item is destroyed.
    NoteTabItem* item() const { return static_cast<NoteTabItem*>(object()); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: the caller reads the void pointer as the action base, which lies at
        // another address than the first base.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    // The base check comes first, since item() may be null here and must not be dereferenced.
    bool isValid() const override { return QAccessibleObject::isValid() && item()->window(); }
    QWindow* window() const override { return item()->window(); }
    QAccessibleInterface* parent() const override {
        // Ancestors without an accessible interface are skipped; if none has one, the window is
        // the parent.
        for (QQuickItem* ancestor = item()->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
            if (QAccessibleInterface* found = QAccessible::queryAccessibleInterface(ancestor)) {
                return found;
            }
        }
        return item()->window() ? QAccessible::queryAccessibleInterface(item()->window()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = !item()->isVisible();
        state.selectable = true;
        state.selected = item()->selected();
        return state;
    }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name || kind == QAccessible::Description ? item()->title() : QString();
    }
    QRect rect() const override {
        if (!item()->window()) {
            return {};
        }
        // Item coordinates go to the scene, then to the screen. With the window's content at (100,
        // 200), a tab at scene (10.4, 20) is reported at (110, 220).
        const QRectF scene = item()->mapRectToScene(QRectF(0, 0, item()->width(), item()->height()));
        return QRect(item()->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
    }
    QStringList actionNames() const override { return item()->actionNames(); }
    void doAction(const QString& name) override {
        if (QPointer<NoteTabItem> target = item()) {
            target->performAction(name);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* noteTabFactory(const QString& className, QObject* object) {
    // Qt also asks with the names of base classes, so the name is compared as well as the type;
    // null leaves the object to other factories.
    if (className == QLatin1String(NoteTabItem::staticMetaObject.className())) {
        if (auto* item = qobject_cast<NoteTabItem*>(object)) {
            return new NoteTabAccessible(item);
        }
    }
    return nullptr;
}

}  // namespace

NoteTabItem::NoteTabItem(QQuickItem* parent) : QQuickItem(parent) {}

QObject* NoteTabItem::model() const {
    return model_.data();
}

void NoteTabItem::setModel(QObject* model) {
    // An object of another type becomes null, and performAction then does nothing. The model is
    // not owned, and the pointer clears itself when the model is destroyed.
    model_ = qobject_cast<ScratchpadTabModel*>(model);
    Q_EMIT changed();
}

void NoteTabItem::setNoteID(const QString& value) {
    if (noteID_ != value) {
        noteID_ = value;
        Q_EMIT changed();
    }
}

void NoteTabItem::setTitle(const QString& value) {
    if (title_ != value) {
        title_ = value;
        Q_EMIT changed();
        // Sent after the new title is stored, as a listener may ask for the name at once.
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void NoteTabItem::setSelected(bool value) {
    if (selected_ != value) {
        selected_ = value;
        Q_EMIT changed();
        QAccessible::State state;
        // The event's state marks which flags changed, not their new values, so selected is set
        // for a deselection too. The listener reads the new value from state().
        state.selected = true;
        QAccessibleStateChangeEvent event(this, state);
        QAccessible::updateAccessibility(&event);
    }
}

QStringList NoteTabItem::actionNames() const {
    return QStringList{QAccessibleActionInterface::pressAction()} + ScratchpadTabModel::tabActionNames();
}

void NoteTabItem::performAction(const QString& name) {
    if (!model_) {
        return;
    }
    if (name == QAccessibleActionInterface::pressAction()) {
        model_->select(noteID_);
    } else {
        // Any name other than press goes to the model unchanged, with this tab's note id.
        model_->performTabAction(noteID_, name);
    }
}

void registerNotesQmlTypes() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    const char* uri = "Orbly.Productivity";
    qmlRegisterType<NoteTabItem>(uri, 1, 0, "NoteTabItem");
    // The message QML reports when a view tries to create one of these types itself.
    const QString made = QStringLiteral("made by the app");
    qmlRegisterUncreatableType<ScratchpadTabModel>(uri, 1, 0, "ScratchpadTabModel", made);
    qmlRegisterUncreatableType<NoteWindowModel>(uri, 1, 0, "NoteWindowModel", made);
    QAccessible::installFactory(noteTabFactory);
}

}  // namespace orbly
