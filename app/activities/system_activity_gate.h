#pragma once

#include "app/shell/notch_services.h"
#include "kit/notch/activity_gate_state.h"

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <vector>

namespace orbly {

namespace platform {
class SystemEvents;
}

// The shell's ActivityGate on the platform's system events: whether the computer is
// asleep, its screens are asleep, the session is not the one in front or the screen is
// locked, plus the controller's wish for now playing. Each of the eight signals of
// SystemEvents sets or clears one flag through update, so a repeated signal changes
// nothing and calls nothing. The events are run by their owner (the notch controller);
// the gate only listens. Main thread only.
class SystemActivityGate final : public QObject, public ActivityGate {
    Q_OBJECT
public:
    explicit SystemActivityGate(platform::SystemEvents& events, QObject* parent = nullptr);
    ~SystemActivityGate() override;

    ActivityGateState state() const override { return state_; }
    void update(const std::function<void(ActivityGateState&)>& change) override;
    // Follows the eight signals; nothing while already following them.
    void start() override;
    // Stops following; the flags keep their values and a new start follows again.
    void stop() override;

    // For tests: the signals followed now.
    std::size_t observerCount() const { return tokens_.size(); }

private:
    void observe(void (platform::SystemEvents::*signal)(), std::function<void(ActivityGateState&)> change);

    platform::SystemEvents& events_;
    ActivityGateState state_;
    std::vector<QMetaObject::Connection> tokens_;
};

}  // namespace orbly
