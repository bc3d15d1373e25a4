/*
 * Adapts a permission centre, known only as a QObject, to the callbacks dictation expects.
 * Statuses are read through a property, requests are invoked by method name, and changes arrive
 * through a relay connected by signal signature. The centre is held weakly, so each callback
 * checks whether it still exists.
 */
#include "app/dictation/dictation_permission_link.h"

#include <QPointer>
#include <QVariantMap>

#include <memory>

namespace orbly {

DictationSignalRelay::DictationSignalRelay(QObject* sender, const char* signal, std::function<void()> call)
    : call_(std::move(call)) {
    QObject::connect(sender, signal, this, SLOT(fire()));
}

void DictationSignalRelay::fire() {
    // The call may drop the relay.
    const auto call = call_;
    call();
}

DictationPermissionState dictationPermissionState(const QString& status) {
    if (status == QLatin1String("granted")) {
        return DictationPermissionState::granted;
    }
    if (status == QLatin1String("notDetermined")) {
        return DictationPermissionState::notAsked;
    }
    if (status == QLatin1String("denied")) {
        return DictationPermissionState::denied;
    }
    // The match is exact, so the empty string from a missing map entry also lands here.
    return DictationPermissionState::restricted;
}

DictationPermissions dictationPermissionsOf(QObject* centre, MainThreadScheduler scheduler, double requestBound) {
    DictationPermissions permissions;
    const QPointer<QObject> weak(centre);
    // Remembered because a null `weak` alone is ambiguous: a centre that never existed means
    // granted, one destroyed since means restricted.
    const bool present = centre != nullptr;
    permissions.status = [weak, present](SystemPermission permission) {
        if (!present) {
            return DictationPermissionState::granted;
        }
        if (!weak) {
            return DictationPermissionState::restricted;
        }
        const QVariantMap statuses = weak->property("statuses").toMap();
        return dictationPermissionState(statuses.value(toString(permission)).toString());
    };
    // The centre reads afresh whenever the app becomes active; it offers no other refresh.
    permissions.refresh = [] {};
    permissions.request = [weak, scheduler, requestBound](SystemPermission permission, std::function<void()> done) {
        if (!weak) {
            done();
            return;
        }
        struct Pending {
            std::function<void()> done;
            std::unique_ptr<DictationSignalRelay> relay;
        };
        auto pending = std::make_shared<Pending>();
        pending->done = std::move(done);
        const std::weak_ptr<Pending> handle = pending;
        // Both the relay and the timer hold a copy of this; whichever runs first empties `done`,
        // and the other then does nothing. If a status changes after 1 second, the call at 3
        // seconds finds no `done`.
        auto finish = [pending]() mutable {
            if (!pending) {
                return;
            }
            const auto keep = std::move(pending);
            if (keep->done) {
                const auto call = std::move(keep->done);
                keep->done = nullptr;
                // The relay may be inside fire() right now, so it is deleted later. Letting it go
                // also breaks the ownership cycle between the relay's function and `pending`.
                keep->relay.release()->deleteLater();
                call();
            }
        };
        // Connected before the request is made, so a change signalled during that call is not
        // missed.
        pending->relay = std::make_unique<DictationSignalRelay>(weak, SIGNAL(statusesChanged()), finish);
        QMetaObject::invokeMethod(weak, "requestFromRow", Q_ARG(QString, toString(permission)));
        scheduler(requestBound, finish);
    };
    permissions.observe = [weak](std::function<void()> changed) -> std::function<void()> {
        if (!weak) {
            return [] {};
        }
        // The shared pointer makes the returned function copyable, with one relay behind all
        // copies. Calling it, or dropping the last copy, ends the observation.
        auto relay = std::make_shared<std::unique_ptr<DictationSignalRelay>>(
            std::make_unique<DictationSignalRelay>(weak, SIGNAL(statusesChanged()), std::move(changed)));
        return [relay] { relay->reset(); };
    };
    return permissions;
}

}  // namespace orbly
