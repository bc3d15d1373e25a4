#include "platform/sounds/canberra_event_sounds.h"

#include <QLoggingCategory>

#include <canberra.h>

namespace orbly::platform {

namespace {

Q_LOGGING_CATEGORY(lcSounds, "app.corvana.orbly.platform.sounds")

}  // namespace

CanberraEventSounds::CanberraEventSounds() {
    if (ca_context_create(&context_) != CA_SUCCESS) {
        context_ = nullptr;
        qCWarning(lcSounds) << "no sound context: event sounds are off";
        return;
    }
    ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "Orbly", CA_PROP_APPLICATION_ID,
                            "app.corvana.orbly", CA_PROP_APPLICATION_ICON_NAME, "app.corvana.orbly", nullptr);
}

CanberraEventSounds::~CanberraEventSounds() {
    if (context_) {
        ca_context_destroy(context_);
    }
}

QString CanberraEventSounds::eventID(const QString& name) {
    if (name == QLatin1String("Glass")) {
        return QStringLiteral("complete");
    }
    if (name == QLatin1String("Ping")) {
        return QStringLiteral("bell");
    }
    return {};
}

bool CanberraEventSounds::play(const QString& name) {
    const QByteArray event = eventID(name).toUtf8();
    if (event.isEmpty()) {
        return false;
    }
    if (!context_) {
        return true;
    }
    // Played straight from the theme, not from the server's sample cache.
    const int result = ca_context_play(context_, nextID_++, CA_PROP_EVENT_ID, event.constData(),
                                       CA_PROP_CANBERRA_CACHE_CONTROL, "never", nullptr);
    if (result == CA_ERROR_NOTFOUND) {
        return false;
    }
    if (result != CA_SUCCESS) {
        qCInfo(lcSounds) << "sound" << name << "not played:" << ca_strerror(result);
    }
    return true;
}

}  // namespace orbly::platform
