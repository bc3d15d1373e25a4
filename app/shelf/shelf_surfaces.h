#pragma once

#include "app/shelf/shelf_interaction.h"

#include <QObject>

#include <functional>

namespace orbly {

// The panel's "shelf" model: makes the interaction of each surface that shows pebbles,
// over the app's one store, runner and preview window. Main thread only.
class ShelfSurfaces : public QObject {
    Q_OBJECT
public:
    // The environment of a new interaction; one without a store or runner makes none.
    explicit ShelfSurfaces(std::function<ShelfInteraction::Environment()> environment, QObject* parent = nullptr);

    // Owned by `owner` (the surface's view), or none before the shelf is ready.
    Q_INVOKABLE orbly::ShelfInteraction* makeInteraction(QObject* owner);

private:
    std::function<ShelfInteraction::Environment()> environment_;
};

}  // namespace orbly
