#pragma once

#include "corvana/updates/feed_update_framework.h"
#include "corvana/updates/update_framework.h"

#include <QVariantMap>

#include <functional>
#include <memory>

namespace corvana {
class CorvanaUpdater;
}

namespace orbly {

class SettingsStore;

namespace AppUpdates {

// What the checker talks to; each unset one is the real one (https, the checker's own
// windows, a QTimer). Tests put their own in.
struct Seams {
    std::function<std::unique_ptr<corvana::FeedFetcher>()> fetcher;
    std::function<std::unique_ptr<corvana::UpdateWindows>()> windows;
    std::function<std::unique_ptr<corvana::CheckTimer>()> timer;
    std::function<std::unique_ptr<corvana::CheckTimer>()> deadline;
};

// The update checker over the app's settings, with the app's name, versions and key
// from `info`.
corvana::UpdateFrameworkMaker frameworkMaker(SettingsStore& settings, const QVariantMap& info, Seams seams = {});

// Starts `updater` with the build's own feed entry when it sets one, else the feed of the
// slug "orbly" on the build's website; a build without either has no feed.
void start(corvana::CorvanaUpdater& updater, SettingsStore& settings, const QVariantMap& info, Seams seams = {});

}  // namespace AppUpdates

}  // namespace orbly
