/*
 * Folds system sleep, lock and session signals and two stored settings into one activity value and
 * an any-app flag, and calls onChange when either really differs. start() makes the connections,
 * then reads the settings; after that each signal passes through observe() or readSettings(),
 * which compare before they store. The connections are kept in tokens_, so stop() can cut them and
 * start() can run again.
 */
#include "app/home/now_playing_activity_monitor.h"

#include "kit/foundation/settings_store.h"
#include "kit/media/now_playing_settings.h"
#include "kit/notch/jar_layout.h"
#include "platform/observers/system_events.h"

namespace orbly {

NowPlayingActivityMonitor::NowPlayingActivityMonitor(platform::SystemEvents& events, const SettingsStore& settings,
                                                     QObject* parent)
    : QObject(parent), events_(events), settings_(settings) {}

NowPlayingActivityMonitor::~NowPlayingActivityMonitor() {
    stop();
}

void NowPlayingActivityMonitor::start() {
    if (started_) {
        return;
    }
    started_ = true;
    using E = platform::SystemEvents;
    // Each pair of signals owns one flag, so overlapping states do not cancel out: waking the
    // displays of a locked session leaves screenLocked true.
    observe(&E::willSleep, [](NowPlayingActivity& a) { a.systemAsleep = true; });
    observe(&E::didWake, [](NowPlayingActivity& a) { a.systemAsleep = false; });
    observe(&E::screensDidSleep, [](NowPlayingActivity& a) { a.displaysAsleep = true; });
    observe(&E::screensDidWake, [](NowPlayingActivity& a) { a.displaysAsleep = false; });
    observe(&E::sessionDidResignActive, [](NowPlayingActivity& a) { a.sessionInactive = true; });
    observe(&E::sessionDidBecomeActive, [](NowPlayingActivity& a) { a.sessionInactive = false; });
    observe(&E::screenLocked, [](NowPlayingActivity& a) { a.screenLocked = true; });
    observe(&E::screenUnlocked, [](NowPlayingActivity& a) { a.screenLocked = false; });
    // A change to any setting arrives here, and readSettings() drops those that leave both values
    // alone.
    tokens_.push_back(connect(&settings_, &SettingsStore::changed, this, [this] { readSettings(true); }));
    readSettings(false);
}

void NowPlayingActivityMonitor::stop() {
    for (const auto& token : tokens_) {
        disconnect(token);
    }
    tokens_.clear();
    started_ = false;
}

void NowPlayingActivityMonitor::observe(void (platform::SystemEvents::*signal)(),
                                        std::function<void(NowPlayingActivity&)> change) {
    tokens_.push_back(connect(&events_, signal, this, [this, change = std::move(change)] {
        // The change runs on a copy so that a repeated signal can be recognised. The new value is
        // stored before onChange runs, so a callback reading activity() sees it.
        NowPlayingActivity next = activity_;
        change(next);
        if (next == activity_) {
            return;
        }
        activity_ = next;
        if (onChange) {
            onChange();
        }
    }));
}

void NowPlayingActivityMonitor::readSettings(bool notify) {
    const bool wanted = NowPlayingActivity::jarEnabledIn(JarLayout::load(settings_));
    const bool anyApp = boolValue(settings_, nowPlayingAnyAppKey, nowPlayingAnyAppDefault);
    if (wanted == activity_.jarEnabled && anyApp == anyApp_) {
        return;
    }
    activity_.jarEnabled = wanted;
    anyApp_ = anyApp;
    if (notify && onChange) {
        onChange();
    }
}

}  // namespace orbly
