/*
 * Keeps a set of flags on whether the system, its screens and its session are in use, and tells
 * the shell when one changes. start ties each system signal to a small function that sets or
 * clears one flag; these and outside callers alike go through update, the one place where the
 * state is written and onChange is called.
 */
#include "app/activities/system_activity_gate.h"

#include "kit/foundation/log_categories.h"
#include "platform/observers/system_events.h"

namespace orbly {

SystemActivityGate::SystemActivityGate(platform::SystemEvents& events, QObject* parent)
    : QObject(parent), events_(events) {}

SystemActivityGate::~SystemActivityGate() {
    stop();
}

void SystemActivityGate::update(const std::function<void(ActivityGateState&)>& change) {
    // The change is made on a copy, so old and new can be compared: a second screenLocked sets a
    // flag that is already true, the two are equal, and neither the log nor onChange is reached.
    ActivityGateState next = state_;
    change(next);
    if (next == state_) {
        return;
    }
    state_ = next;
    qCDebug(lcActivities).nospace() << "gate: systemAsleep=" << state_.systemAsleep
                                    << " displayAsleep=" << state_.displayAsleep
                                    << " screenLocked=" << state_.screenLocked
                                    << " sessionInactive=" << state_.sessionInactive
                                    << " nowPlayingWanted=" << state_.nowPlayingWanted;
    // state_ is already replaced here, so a callback that calls state() reads the new flags.
    if (onChange) {
        onChange();
    }
}

void SystemActivityGate::start() {
    // A second set of connections would run update twice for each signal.
    if (!tokens_.empty()) {
        return;
    }
    using E = platform::SystemEvents;
    observe(&E::willSleep, [](ActivityGateState& s) { s.systemAsleep = true; });
    observe(&E::didWake, [](ActivityGateState& s) { s.systemAsleep = false; });
    observe(&E::screensDidSleep, [](ActivityGateState& s) { s.displayAsleep = true; });
    observe(&E::screensDidWake, [](ActivityGateState& s) { s.displayAsleep = false; });
    observe(&E::sessionDidResignActive, [](ActivityGateState& s) { s.sessionInactive = true; });
    observe(&E::sessionDidBecomeActive, [](ActivityGateState& s) { s.sessionInactive = false; });
    observe(&E::screenLocked, [](ActivityGateState& s) { s.screenLocked = true; });
    observe(&E::screenUnlocked, [](ActivityGateState& s) { s.screenLocked = false; });
}

void SystemActivityGate::stop() {
    for (const auto& token : tokens_) {
        disconnect(token);
    }
    tokens_.clear();
}

void SystemActivityGate::observe(void (platform::SystemEvents::*signal)(),
                                 std::function<void(ActivityGateState&)> change) {
    tokens_.push_back(connect(&events_, signal, this, [this, change = std::move(change)] { update(change); }));
}

}  // namespace orbly
