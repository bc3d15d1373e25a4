/*
 * Gives QML an item that carries the card's model and presents the card to assistive technology as
 * one group with named actions. Once registerHomeQmlTypes() has run, Qt asks the factory for an
 * interface when it meets such an item. That interface reads the item tree afresh on each query
 * and passes actions on to the model.
 */
#include "app/home/now_playing_card_item.h"

#include "app/home/now_playing_card_model.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleObject>
#include <QQuickWindow>
#include <QtQml>

namespace orbly {

namespace {

// Qt Quick's attached Accessible object of an item, when QML gave it one.
QObject* accessibleAttached(const QQuickItem* item) {
    for (QObject* child : item->children()) {
        // The attached type is private to Qt Quick, so it is recognised by its exact class name.
        // If nothing matches, the item counts as having no accessible information.
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0) {
            return child;
        }
    }
    return nullptr;
}

bool isAccessibleElement(const QQuickItem* item) {
    const QObject* attached = accessibleAttached(item);
    return attached && !attached->property("ignored").toBool();
}

// The card as one grouping element with its four named actions. Its children are the
// nearest accessible elements below it, as Qt Quick finds them for its own items.
class CardAccessible final : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit CardAccessible(NowPlayingCardItem* item) : QAccessibleObject(item) {}

    // The cast is unchecked and relies on the factory creating this interface for
    // NowPlayingCardItem objects alone.
    NowPlayingCardItem* item() const { return static_cast<NowPlayingCardItem*>(object()); }

    // The base check comes first because object() is null once the item is destroyed, and item()
    // must not be used then.
    bool isValid() const override { return QAccessibleObject::isValid() && item()->window(); }
    QWindow* window() const override { return item()->window(); }
    QAccessible::Role role() const override { return QAccessible::Grouping; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = !item()->isVisible();
        return state;
    }
    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name) {
            return {};
        }
        const QObject* attached = accessibleAttached(item());
        return attached ? attached->property("name").toString() : QString();
    }
    QRect rect() const override {
        QQuickWindow* window = item()->window();
        if (!window) {
            return {};
        }
        const QRectF scene = item()->mapRectToScene(item()->boundingRect());
        // Only the corner is mapped to the screen; the size is taken from scene coordinates.
        return QRect(window->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
    }

    QAccessibleInterface* parent() const override {
        // Plain layout items between the card and its nearest accessible ancestor are skipped,
        // mirroring how collect() looks downwards. With no such ancestor the window is the parent.
        for (QQuickItem* up = item()->parentItem(); up; up = up->parentItem()) {
            if (isAccessibleElement(up)) {
                return QAccessible::queryAccessibleInterface(up);
            }
        }
        return item()->window() ? QAccessible::queryAccessibleInterface(item()->window()) : nullptr;
    }
    int childCount() const override { return int(children().size()); }
    QAccessibleInterface* child(int index) const override {
        // The children are collected again on each call, so no item pointer outlives a change in
        // the tree, but an index is good only until the tree changes.
        const auto items = children();
        return index >= 0 && index < int(items.size()) ? QAccessible::queryAccessibleInterface(items[std::size_t(index)])
                                                       : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto items = children();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (child && child->object() == items[i]) {
                return int(i);
            }
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // Searched from the last child because later siblings are painted over earlier ones at
        // equal z, so the upper one wins where two overlap.
        for (int i = childCount() - 1; i >= 0; --i) {
            QAccessibleInterface* candidate = child(i);
            if (candidate && candidate->rect().contains(x, y)) {
                return candidate;
            }
        }
        return nullptr;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast must come before the conversion to void*: with two base classes, the action
        // part has a different address from the object itself.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override {
        const NowPlayingCardModel* model = item()->cardModel();
        // With no track to act on, the card offers no actions.
        return model && model->hasInfo() ? model->accessibleActionNames() : QStringList();
    }
    void doAction(const QString& name) override {
        if (NowPlayingCardModel* model = item()->cardModel()) {
            model->performAccessibleAction(name);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    std::vector<QQuickItem*> children() const {
        std::vector<QQuickItem*> result;
        collect(item(), result);
        return result;
    }
    // Stops at the first accessible element on each branch. For a card holding a plain item with a
    // button that holds an icon, the button is collected and the icon is left to the button's own
    // interface. An invisible item hides everything below it.
    static void collect(const QQuickItem* under, std::vector<QQuickItem*>& result) {
        for (QQuickItem* child : under->childItems()) {
            if (!child->isVisible()) {
                continue;
            }
            if (isAccessibleElement(child)) {
                result.push_back(child);
            } else {
                collect(child, result);
            }
        }
    }
};

QAccessibleInterface* cardAccessibleFactory(const QString&, QObject* object) {
    if (auto* item = qobject_cast<NowPlayingCardItem*>(object)) {
        return new CardAccessible(item);
    }
    // Null tells Qt that this factory does not handle the object, so others can be asked.
    return nullptr;
}

}  // namespace

NowPlayingCardItem::NowPlayingCardItem(QQuickItem* parent) : QQuickItem(parent) {}

QObject* NowPlayingCardItem::model() const { return model_; }

void NowPlayingCardItem::setModel(QObject* model) {
    // An object of another type casts to null and so clears the model. Comparing after the cast
    // keeps modelChanged from firing when the stored pointer stays the same.
    auto* card = qobject_cast<NowPlayingCardModel*>(model);
    if (card != model_) {
        model_ = card;
        emit modelChanged();
    }
}

void registerHomeQmlTypes() {
    // Makes repeated calls harmless. The flag is a plain bool, so the calls belong on one thread,
    // before any QML that imports Orbly.Home is loaded.
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    qmlRegisterType<NowPlayingCardItem>("Orbly.Home", 1, 0, "NowPlayingCardItem");
    QAccessible::installFactory(cardAccessibleFactory);
}

}  // namespace orbly
