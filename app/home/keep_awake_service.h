#pragma once

#include "app/shell/notch_services.h"
#include "kit/notch/keep_awake.h"
#include "platform/observers/app_identity.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>

class QQmlEngine;

namespace orbly {

class Clock;
namespace platform {
class IdleInhibitor;
}  // namespace platform

// Keep-awake: holds the idle inhibition while on, ends a timed period at its end, and
// publishes the state the header button, the menus and the ear glyph show. One shared
// instance serves them all. Main thread only.
class AppKeepAwakeService final : public QObject, public KeepAwakeService {
    Q_OBJECT
    Q_PROPERTY(bool isOn READ isOn NOTIFY stateChanged)
public:
    // The desktop-file id of the maker's keep-awake app.
    static constexpr const char* tamblinBundleID = "app.corvana.tamblin";
    static constexpr const char* assertionName = "Orbly Keep Awake";

    struct Environment {
        platform::IdleInhibitor& inhibitor;
        // Wall time: `endsAt` is seconds since 1970.
        std::shared_ptr<const Clock> clock;
        // Where Tamblin is looked up and started; none: it is never there.
        platform::InstalledApps* apps = nullptr;
    };

    explicit AppKeepAwakeService(Environment environment, QObject* parent = nullptr);
    ~AppKeepAwakeService() override;

    // The service the controls in the engine's views show (the app's); null until the app
    // hands one, or once it is gone.
    static AppKeepAwakeService* of(const QQmlEngine& engine);
    static void useIn(QQmlEngine& engine, AppKeepAwakeService* service);

    KeepAwakeState state() const override { return state_; }
    bool isOn() const { return state_.isOn; }
    // On for the duration, or renewed when on already (a second hour starts from now).
    void turnOn(KeepAwakeDuration duration);
    // Off; harmless when off.
    void turnOff() override;
    // Whether that duration's menu toggle shows on.
    bool isSelected(KeepAwakeDuration duration) const;
    // Re-arms the expiry timer for the state's end (none: no timer).
    void scheduleExpiry();

    std::uint32_t assertionID() const { return assertionID_; }
    bool holdsAssertion() const { return holdsAssertion_; }

    // Tamblin's installed entry, the entries read afresh; none when it is not installed.
    std::optional<platform::InstalledApp> tamblin() const;
    // Looks Tamblin up again and starts it when found; the outcome is only logged.
    void openTamblin() const;

    // The one timer that ends a timed period; tests read its interval and run expire().
    const QTimer& expiryTimer() const { return expiryTimer_; }
    // What the timer does when it fires: off once the end has come, else armed again for
    // the rest (the wall clock was set back).
    void expire();

Q_SIGNALS:
    void stateChanged();

private:
    void publish(const KeepAwakeState& state);

    Environment env_;
    KeepAwakeState state_;
    std::uint32_t assertionID_ = 0;
    bool holdsAssertion_ = false;
    QTimer expiryTimer_;
};

}  // namespace orbly
