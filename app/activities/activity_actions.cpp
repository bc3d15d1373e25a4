/*
 * Carries button presses from QML views to one replaceable handler and publishes two flags that
 * the views can bind to. A press arrives as a name and a path, and perform turns it into a typed
 * Action for the handler.
 */
#include "app/activities/activity_actions.h"

#include <QQmlEngine>

namespace orbly {

ActivityActions& ActivityActions::of(QQmlEngine& engine) {
    static const QString name = QStringLiteral("orbly.activityActions");
    // The fixed name and the direct-children search make later calls find the same object.
    if (auto* actions = engine.findChild<ActivityActions*>(name, Qt::FindDirectChildrenOnly)) {
        return *actions;
    }
    auto* actions = new ActivityActions(&engine);
    // Without the name the next lookup would miss this object and create a second one, with a
    // separate handler.
    actions->setObjectName(name);
    return *actions;
}

ActivityActions::ActivityActions(QObject* parent) : QObject(parent) {}

void ActivityActions::setCanAddToShelf(bool value) {
    if (value != canAddToShelf_) {
        canAddToShelf_ = value;
        Q_EMIT canAddToShelfChanged();
    }
}

void ActivityActions::setMicMuteEnabled(bool value) {
    if (value != micMuteEnabled_) {
        micMuteEnabled_ = value;
        Q_EMIT micMuteEnabledChanged();
    }
}

void ActivityActions::perform(const QString& action, const QString& path) {
    if (action == QLatin1String("reveal")) {
        handler(Action::reveal(path));
    } else if (action == QLatin1String("open")) {
        handler(Action::open(path));
    } else if (action == QLatin1String("addToShelf")) {
        handler(Action::addToShelf(path));
    } else if (action == QLatin1String("eject")) {
        handler(Action::eject(path));
    } else if (action == QLatin1String("toggleMicMute")) {
        handler(Action::toggleMicMute());
    }
}

}  // namespace orbly
