/*
 * Passes key presses from the focused item to the shelf's interaction and registers the shelf's
 * QML types. A press can arrive twice: first through offerKeyPress, then through the window's
 * normal delivery to keyPressEvent. A press declined on the first path is remembered in declined_,
 * so that the second path ignores it instead of running the key map again.
 */
#include "app/shelf/shelf_key_catcher.h"

#include "app/shelf/pebble_mouse_area.h"
#include "app/shelf/pebble_thumbnail.h"
#include "app/shelf/shelf_action_runner.h"
#include "app/shelf/shelf_interaction.h"
#include "app/shelf/shelf_look.h"
#include "app/shell/accessible_element.h"

#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickWindow>

namespace orbly {

ShelfKeyCatcher::ShelfKeyCatcher(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemIsFocusScope, false);
    setActiveFocusOnTab(false);
}

ShelfKeyCatcher::~ShelfKeyCatcher() = default;

void ShelfKeyCatcher::setInteraction(ShelfInteraction* interaction) {
    if (interaction_ == interaction) {
        return;
    }
    interaction_ = interaction;
    if (interaction) {
        // The link goes both ways: the interaction needs this item to give it the focus later.
        interaction->setKeyView(this);
    }
    Q_EMIT interactionChanged();
}

void ShelfKeyCatcher::keyPressEvent(QKeyEvent* event) {
    // Declined when the panel's keyboard offered it: a second try would act twice (Ctrl+V
    // with nothing to paste beeps).
    const bool declined = isDeclined(*event);
    // Cleared after the comparison above, since the record serves a single delivery.
    declined_.reset();
    if (!declined && interaction_ && interaction_->handleKey(*event)) {
        event->accept();
        return;
    }
    event->ignore();
}

// The address alone is not enough, as a later event may be created at the same one, so the fields
// must match too. The stored pointer is compared and never dereferenced.
bool ShelfKeyCatcher::isDeclined(const QKeyEvent& event) const {
    return declined_ && declined_->event == &event && declined_->timestamp == event.timestamp() &&
           declined_->key == event.key() && declined_->modifiers == event.modifiers() &&
           declined_->autoRepeat == event.isAutoRepeat();
}

bool ShelfKeyCatcher::offerKeyPress(QQuickWindow* window, const QKeyEvent& event) {
    auto* catcher = window ? qobject_cast<ShelfKeyCatcher*>(window->activeFocusItem()) : nullptr;
    if (!catcher || !catcher->interaction_) {
        return false;
    }
    // Dropped before handling, so a press that is handled leaves no older record behind.
    catcher->declined_.reset();
    // Handling a key can run code that destroys the catcher; the guard then turns null and nothing
    // is written to it.
    QPointer<ShelfKeyCatcher> alive(catcher);
    if (catcher->interaction_->handleKey(event)) {
        return true;
    }
    if (alive) {
        catcher->declined_ = Declined{&event, event.timestamp(), event.key(), event.modifiers(), event.isAutoRepeat()};
    }
    return false;
}

void registerShelfQmlTypes() {
    // Later calls return at once, so the types are registered once per process.
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    const char* uri = "Orbly.Shelf";
    qmlRegisterType<PebbleMouseArea>(uri, 1, 0, "PebbleMouseArea");
    qmlRegisterType<ShelfKeyCatcher>(uri, 1, 0, "ShelfKeyCatcher");
    qmlRegisterType<PebbleThumbnail>(uri, 1, 0, "PebbleThumbnail");
    qmlRegisterType<AccessibleElementItem>(uri, 1, 0, "PebbleAccessible");
    AccessibleElementItem::installFactory();
    // QML can name this type, for properties and signals, but cannot create one; the text is the
    // error it reports when it tries.
    qmlRegisterUncreatableType<ShelfInteraction>(uri, 1, 0, "ShelfInteraction",
                                                 QStringLiteral("Made by the surface's model"));
    qmlRegisterUncreatableType<ShelfJob>(uri, 1, 0, "ShelfJob", QStringLiteral("Made by the runner"));
    // Called once for each QML engine, which then owns the object returned.
    qmlRegisterSingletonType<ShelfLook>(uri, 1, 0, "ShelfLook",
                                        [](QQmlEngine*, QJSEngine*) -> QObject* { return new ShelfLook; });
}

}  // namespace orbly
