/*
 * Presents an item to assistive technology as a single button, and separately paints an image or a
 * theme icon. ClipboardAccessibleItem holds the name, hint and actions; CardInterface reads them
 * from the item on each query and turns requested actions into the item's signals. cardFactory
 * connects the two, and installClipboardAccessibleFactory() has to run before Qt first looks up an
 * item's interface. ClipboardImageItem shares no state with them.
 */
#include "app/clipboard/clipboard_accessible.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleObject>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QQuickWindow>

namespace orbly {

ClipboardAccessibleItem::ClipboardAccessibleItem(QQuickItem* parent) : QQuickItem(parent) {}

void ClipboardAccessibleItem::setName(const QString& value) {
    if (value != name_) {
        name_ = value;
        Q_EMIT changed();
        // The event makes assistive technology ask for the name again. It goes out after name_ is
        // stored, because CardInterface::text() reads the item directly.
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void ClipboardAccessibleItem::setHint(const QString& value) {
    if (value != hint_) {
        hint_ = value;
        Q_EMIT changed();
    }
}

void ClipboardAccessibleItem::setHasDefaultAction(bool value) {
    if (value != hasDefaultAction_) {
        hasDefaultAction_ = value;
        Q_EMIT changed();
    }
}

void ClipboardAccessibleItem::setActionNames(const QStringList& value) {
    if (value != actionNames_) {
        actionNames_ = value;
        Q_EMIT changed();
    }
}

namespace {

// The interface can outlive its item: QAccessibleObject tracks the object weakly, so item() may
// turn null and the methods that use it check first.
class CardInterface : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit CardInterface(ClipboardAccessibleItem* item) : QAccessibleObject(item) {}

    // The unchecked cast holds because cardFactory, the one place that creates this class, passes
    // only objects of that type.
    ClipboardAccessibleItem* item() const { return static_cast<ClipboardAccessibleItem*>(object()); }

    // Qt finds the actions through this call. The explicit cast selects the right base subobject,
    // which a bare this converted to void* would miss.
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
            // Plain layout items usually have no interface, so the walk skips them and goes on
            // upwards.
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
            return item()->hint();
        default:
            return {};
        }
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State state;
        // isVisible() is also false when an ancestor is hidden, so a card in a hidden container is
        // reported as invisible.
        if (!item() || !item()->isVisible()) {
            state.invisible = true;
        }
        return state;
    }
    QRect rect() const override {
        if (!item() || !item()->window()) {
            return {};
        }
        // Mapping the whole rectangle, not just its corner, brings any scaling of the ancestors
        // into the reported size.
        const QRectF scene = item()->mapRectToScene(QRectF(0, 0, item()->width(), item()->height()));
        return QRect(item()->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
    }

    // The press action comes first and only when the item has one: with a custom action "Copy" the
    // list is press, then "Copy".
    QStringList actionNames() const override {
        if (!item()) {
            return {};
        }
        QStringList names;
        if (item()->hasDefaultAction()) {
            names.append(pressAction());
        }
        return names + item()->actionNames();
    }
    // Names are checked against the item's present state, so an action that has since been
    // withdrawn does nothing. A handler may delete the item, and nothing touches it after the
    // signal.
    void doAction(const QString& name) override {
        QPointer<ClipboardAccessibleItem> target = item();
        if (!target) {
            return;
        }
        if (name == pressAction() && target->hasDefaultAction()) {
            Q_EMIT target->pressed();
        } else if (target->actionNames().contains(name)) {
            Q_EMIT target->actionRequested(name);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* cardFactory(const QString& className, QObject* object) {
    // Qt tries the factory with the class name of the object and then of its base classes, so
    // types derived from the item in QML match here too. A null result lets other factories
    // answer; Qt takes ownership of an interface that is returned.
    if (className == QLatin1String(ClipboardAccessibleItem::staticMetaObject.className())) {
        if (auto* item = qobject_cast<ClipboardAccessibleItem*>(object)) {
            return new CardInterface(item);
        }
    }
    return nullptr;
}

}  // namespace

// Calls after the first do nothing, so several places may ask for the factory.
void installClipboardAccessibleFactory() {
    static bool done = false;
    if (!done) {
        done = true;
        QAccessible::installFactory(cardFactory);
    }
}

ClipboardImageItem::ClipboardImageItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

// Unlike the other setters this one does not compare first, as comparing two images can mean going
// through their pixels. Each assignment signals and repaints.
void ClipboardImageItem::setImage(const QImage& value) {
    image_ = value;
    Q_EMIT changed();
    update();
}

void ClipboardImageItem::setIconName(const QString& value) {
    if (value != iconName_) {
        iconName_ = value;
        Q_EMIT changed();
        update();
    }
}

void ClipboardImageItem::setRadius(double value) {
    if (value != radius_) {
        radius_ = value;
        Q_EMIT changed();
        update();
    }
}

void ClipboardImageItem::paint(QPainter* painter) {
    const QRectF bounds(0, 0, width(), height());
    if (!image_.isNull()) {
        // Fits the image inside the item and centres it: 200 x 100 in a 100 x 100 item is drawn
        // 100 x 50 at y 25. Small images are enlarged as well.
        QSizeF size = image_.size();
        size.scale(bounds.size(), Qt::KeepAspectRatio);
        const QRectF target(bounds.center().x() - size.width() / 2, bounds.center().y() - size.height() / 2,
                            size.width(), size.height());
        QPainterPath clip;
        // Clips to the fitted picture, not the item's bounds, so the rounded corners sit on the
        // picture even when there is empty space around it.
        clip.addRoundedRect(target, radius_, radius_);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setClipPath(clip);
        painter->drawImage(target, image_);
        return;
    }
    const QIcon icon = themeIcon();
    // Reached only without an image. If neither theme icon exists, nothing is painted.
    if (!icon.isNull()) {
        icon.paint(painter, bounds.toRect(), Qt::AlignCenter);
    }
}

QIcon ClipboardImageItem::themeIcon() const {
    // QIcon::fromTheme answers with a non-null icon that draws nothing when the theme lacks it.
    for (const QString& name : {iconName_, QStringLiteral("text-x-generic")}) {
        // The item's own icon name is tried first, then the generic one. An empty name is skipped,
        // so an item without an icon name goes straight to the generic icon.
        if (!name.isEmpty() && QIcon::hasThemeIcon(name)) {
            return QIcon::fromTheme(name);
        }
    }
    return {};
}

}  // namespace orbly
