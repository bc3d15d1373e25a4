// The notch controller and the features: the environment they get, and the ears they
// redo when call mode changes.
#include "app/shell/notch_controller.h"

#include <QMetaObject>

namespace orbly {

void NotchController::startFeatures() {
    FeatureHub& hub = *services_.features;
    QPointer<NotchController> self(this);
    FeatureEnvironment environment;
    environment.model = model_.get();
    environment.host = NotchHostRef(this, this);
    environment.bus = &hub.bus();
    environment.setActivity = [self](ActivitySource source, const std::optional<LiveActivity>& activity) {
        if (self) {
            self->setActivity(source, activity);
        }
    };
    environment.peek = [self](const LiveActivity& activity, std::optional<double> seconds) {
        if (self) {
            self->peek(activity, seconds);
        }
    };
    hub.start(environment, settingsNow().jars);
    featuresStarted_ = true;
    // Call mode may hide ears or bring them back: every feature adjusts them again.
    disconnect(callModeSink_);
    callModeSink_ = connect(&hub.bus(), &FeatureBus::callModeActiveChanged, this, [this](bool) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (services_.center) {
                    services_.center->republishEars();
                }
            },
            Qt::QueuedConnection);
    });
}

}  // namespace orbly
