#include "app/shelf/shelf_key_catcher.h"

#include "app/shelf/pebble_mouse_area.h"
#include "app/shelf/shelf_interaction.h"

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
        interaction->setKeyView(this);
    }
    Q_EMIT interactionChanged();
}

void ShelfKeyCatcher::keyPressEvent(QKeyEvent* event) {
    if (interaction_ && interaction_->handleKey(*event)) {
        event->accept();
        return;
    }
    event->ignore();
}

bool ShelfKeyCatcher::offerKeyPress(QQuickWindow* window, QKeyEvent& event) {
    auto* catcher = window ? qobject_cast<ShelfKeyCatcher*>(window->activeFocusItem()) : nullptr;
    if (!catcher || !catcher->interaction_) {
        return false;
    }
    return catcher->interaction_->handleKey(event);
}

void registerShelfQmlTypes() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    const char* uri = "Orbly.Shelf";
    qmlRegisterType<PebbleMouseArea>(uri, 1, 0, "PebbleMouseArea");
    qmlRegisterType<ShelfKeyCatcher>(uri, 1, 0, "ShelfKeyCatcher");
    qmlRegisterUncreatableType<ShelfInteraction>(uri, 1, 0, "ShelfInteraction",
                                                 QStringLiteral("Made by the surface's model"));
}

}  // namespace orbly
