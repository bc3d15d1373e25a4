#pragma once

#include "app/shelf/shelf_interaction.h"
#include "app/shelf/shelf_tab_model.h"

#include <QObject>

#include <functional>

namespace orbly {

// The panel's "shelf" model: makes the interaction of each surface that shows pebbles,
// over the app's one store, runner and preview window, and the Shelf tab's model. Main
// thread only.
class ShelfSurfaces : public QObject {
    Q_OBJECT
public:
    // The environment of a new interaction; one without a store or runner makes none.
    explicit ShelfSurfaces(std::function<ShelfInteraction::Environment()> environment, QObject* parent = nullptr);

    // Owned by `owner` (the surface's view), or none before the shelf is ready.
    Q_INVOKABLE orbly::ShelfInteraction* makeInteraction(QObject* owner);
    // The Shelf tab's model, owned by `owner` (the tab's view); none before the shelf is ready.
    Q_INVOKABLE QObject* makeTab(QObject* owner);

    // What a new tab model is made over (its interaction comes from `makeInteraction`).
    std::function<ShelfTabModel::Environment()> tabEnvironment;

private:
    std::function<ShelfInteraction::Environment()> environment_;
};

}  // namespace orbly
