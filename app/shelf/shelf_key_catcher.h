#pragma once

#include "app/shelf/shelf_interaction.h"

#include <QPointer>
#include <QQuickItem>

#include <optional>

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
    // acts on a key of its own. A press declined here is not handled again when the window
    // delivers it to the catcher.
    static bool offerKeyPress(QQuickWindow* window, const QKeyEvent& event);

Q_SIGNALS:
    void interactionChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The press last declined through `offerKeyPress`, known by its object and fields.
    struct Declined {
        const QKeyEvent* event = nullptr;
        quint64 timestamp = 0;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat = false;
    };
    bool isDeclined(const QKeyEvent& event) const;

    QPointer<ShelfInteraction> interaction_;
    std::optional<Declined> declined_;
};

// Registers PebbleMouseArea, ShelfKeyCatcher and ShelfInteraction in "Orbly.Shelf".
void registerShelfQmlTypes();

}  // namespace orbly
