#pragma once

#include "corvana/updates/update_framework.h"

#include <QVariantMap>

namespace corvana {
class CorvanaUpdater;
}

namespace orbly {

class SettingsStore;

namespace AppUpdates {

// The update checker over the app's settings, https and its own windows, with the app's
// name and versions from `info`.
corvana::UpdateFrameworkMaker frameworkMaker(SettingsStore& settings, const QVariantMap& info);

// Starts `updater` with the feed of the slug "orbly" (or the build's own feed entry, when
// the build sets one) and the app's info table.
void start(corvana::CorvanaUpdater& updater, SettingsStore& settings, const QVariantMap& info);

}  // namespace AppUpdates

}  // namespace orbly
