#include "app/shelf/shelf_surfaces.h"

#include <QQmlEngine>

namespace orbly {

ShelfSurfaces::ShelfSurfaces(std::function<ShelfInteraction::Environment()> environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)) {}

ShelfInteraction* ShelfSurfaces::makeInteraction(QObject* owner) {
    ShelfInteraction::Environment environment = environment_();
    if (!environment.store || !environment.runner) {
        return nullptr;
    }
    auto* interaction = new ShelfInteraction(std::move(environment), owner);
    QQmlEngine::setObjectOwnership(interaction, QQmlEngine::CppOwnership);
    return interaction;
}

}  // namespace orbly
