#pragma once

#include "app/shelf/shelf_interaction.h"

#include <QPointer>
#include <QQuickItem>

namespace orbly {

// An invisible item that takes the shelf's keys once it has the focus (a press on a pebble
// gives it) and hands them to the surface's interaction; keys the shelf does not handle
// travel on. Main thread only.
class ShelfKeyCatcher : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(orbly::ShelfInteraction* interaction READ interaction WRITE setInteraction NOTIFY interactionChanged)

public:
    explicit ShelfKeyCatcher(QQuickItem* parent = nullptr);
    ~ShelfKeyCatcher() override;

    ShelfInteraction* interaction() const { return interaction_.data(); }
    void setInteraction(ShelfInteraction* interaction);

    // A press meant for the window: offered first to the item with the focus when it is a
    // key catcher; true when the shelf handled it. The panel's keyboard asks this before it
    // acts on a key of its own.
    static bool offerKeyPress(QQuickWindow* window, QKeyEvent& event);

Q_SIGNALS:
    void interactionChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<ShelfInteraction> interaction_;
};

// Registers PebbleMouseArea, ShelfKeyCatcher and ShelfInteraction in "Orbly.Shelf".
void registerShelfQmlTypes();

}  // namespace orbly
