#include "app/activities/custom_activity_source.h"

#include "kit/foundation/log_categories.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/activity_preferences.h"

namespace orbly {

CustomActivitySource::CustomActivitySource(const SettingsStore& settings, std::unique_ptr<CustomActivityHub> hub,
                                           QObject* parent)
    : QObject(parent), settings_(settings), hub_(std::move(hub)) {
    connect(&settings_, &SettingsStore::changed, this, &CustomActivitySource::apply);
    apply();
}

CustomActivitySource::~CustomActivitySource() {
    hub_->stop();
}

// Only a change of the switch starts or stops the hub: a start that failed is tried again
// when the source is switched off and on, not at every other settings change.
void CustomActivitySource::apply() {
    const bool on = ActivityPreferences::load(settings_).custom;
    if (enabled_ && *enabled_ == on) {
        return;
    }
    enabled_ = on;
    if (!on) {
        hub_->stop();
        return;
    }
    hub_->start();
    if (!hub_->isRunning() && hub_->lastError()) {
        logFailure(lcActivities(), QStringLiteral("cannot serve scripts and builds"), *hub_->lastError());
    }
}

}  // namespace orbly
