#include "app/home/keep_awake_service.h"

#include "kit/foundation/clock.h"
#include "kit/foundation/log_categories.h"
#include "platform/observers/app_identity.h"
#include "platform/power/idle_inhibitor.h"

#include <QPointer>
#include <QQmlEngine>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace orbly {

namespace {

constexpr char engineProperty[] = "orblyKeepAwakeService";

}  // namespace

AppKeepAwakeService::AppKeepAwakeService(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {
    expiryTimer_.setSingleShot(true);
    // A deadline: a coarse timer may be 5 % of the hour late, more than the 5 s allowed.
    expiryTimer_.setTimerType(Qt::PreciseTimer);
    connect(&expiryTimer_, &QTimer::timeout, this, &AppKeepAwakeService::expire);
}

AppKeepAwakeService::~AppKeepAwakeService() {
    expiryTimer_.stop();
    if (holdsAssertion_) {
        env_.inhibitor.release(assertionID_);
    }
}

AppKeepAwakeService* AppKeepAwakeService::of(const QQmlEngine& engine) {
    return engine.property(engineProperty).value<QPointer<AppKeepAwakeService>>().data();
}

void AppKeepAwakeService::useIn(QQmlEngine& engine, AppKeepAwakeService* service) {
    engine.setProperty(engineProperty, QVariant::fromValue(QPointer<AppKeepAwakeService>(service)));
}

void AppKeepAwakeService::turnOn(KeepAwakeDuration duration) {
    if (!holdsAssertion_) {
        const auto id = env_.inhibitor.inhibit(QString::fromLatin1(assertionName));
        if (!id) {
            qCCritical(lcNotch, "Orbly: Keep Awake assertion failed (%d)", id.error().code);
            qCDebug(lcNotch) << "keep awake:" << id.error().description();
            return;
        }
        assertionID_ = *id;
        holdsAssertion_ = true;
    }
    KeepAwakeState next;
    next.start(duration, env_.clock->now());
    publish(next);
    scheduleExpiry();
}

void AppKeepAwakeService::turnOff() {
    expiryTimer_.stop();
    if (holdsAssertion_) {
        env_.inhibitor.release(assertionID_);
        holdsAssertion_ = false;
        assertionID_ = 0;
    }
    if (state_.isOn) {
        publish(KeepAwakeState{});
    }
}

bool AppKeepAwakeService::isSelected(KeepAwakeDuration duration) const {
    return state_.isOn && (!state_.endsAt.has_value()) == (duration == KeepAwakeDuration::indefinitely);
}

void AppKeepAwakeService::scheduleExpiry() {
    expiryTimer_.stop();
    if (!state_.endsAt) {
        return;
    }
    // The timer counts monotonic time towards a wall-clock end; a period never has more
    // than its hour left unless the clock was set back, and then the timer checks again.
    const double rest = std::clamp(*state_.endsAt - env_.clock->now(), 0.0, *seconds(KeepAwakeDuration::oneHour));
    expiryTimer_.start(int(std::ceil(std::isfinite(rest) ? rest * 1000 : 0)));
}

void AppKeepAwakeService::expire() {
    if (state_.hasExpired(env_.clock->now())) {
        turnOff();
    } else {
        scheduleExpiry();
    }
}

std::optional<platform::InstalledApp> AppKeepAwakeService::tamblin() const {
    if (!env_.apps) {
        return std::nullopt;
    }
    // Installed or removed while the app runs: asked afresh each time a menu is made.
    env_.apps->reload();
    return env_.apps->find(QString::fromLatin1(tamblinBundleID));
}

void AppKeepAwakeService::openTamblin() const {
    if (!env_.apps) {
        return;
    }
    // The launch looks the entry up again; an entry gone meanwhile starts nothing.
    if (const auto launched = env_.apps->launch(QString::fromLatin1(tamblinBundleID)); !launched) {
        qCDebug(lcNotch) << "Tamblin did not start:" << launched.error().description();
    }
}

void AppKeepAwakeService::publish(const KeepAwakeState& state) {
    if (state == state_) {
        return;
    }
    state_ = state;
    Q_EMIT stateChanged();
    if (onStateChanged) {
        onStateChanged();
    }
}

}  // namespace orbly
