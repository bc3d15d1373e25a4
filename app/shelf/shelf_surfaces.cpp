/*
 * Builds the interaction and tab models from environments it asks for at each call, so a call made
 * too early yields null and a later one can succeed. A tab gets its own interaction through a
 * callback that leads back here.
 */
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
    // The view's C++ parent deletes the object, so the QML engine's garbage collector must not.
    QQmlEngine::setObjectOwnership(interaction, QQmlEngine::CppOwnership);
    return interaction;
}

QObject* ShelfSurfaces::makeTab(QObject* owner) {
    if (!tabEnvironment) {
        return nullptr;
    }
    ShelfTabModel::Environment environment = tabEnvironment();
    if (!environment.store || !environment.runner) {
        return nullptr;
    }
    // The callback is stored in the tab's environment and may outlive this object, hence the weak
    // pointer.
    QPointer<ShelfSurfaces> self(this);
    environment.makeInteraction = [self](QObject* tab) { return self ? self->makeInteraction(tab) : nullptr; };
    auto* tab = new ShelfTabModel(std::move(environment), owner);
    QQmlEngine::setObjectOwnership(tab, QQmlEngine::CppOwnership);
    return tab;
}

}  // namespace orbly
