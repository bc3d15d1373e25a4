/*
 * Keeps the last known status of each system permission and serves it to the settings rows. Each
 * refresh or request queues a read: the probes are queried in the background, the complete set of
 * results is carried to the main thread, and statusesChanged is emitted if anything differs. A
 * generation token lets a newer read replace older ones still under way. Requests use the same
 * read, with an optional step before the probing and a callback after delivery.
 */
#include "app/settings/permission_center.h"

#include "kit/foundation/l10n.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/serial_queue.h"
#include "platform/permissions/permission_probes.h"

#include <QGuiApplication>
#include <QPointer>
#include <QThread>

#include <utility>

namespace orbly {
namespace {

// What the desktop offers, read through the probes; on the reading thread.
PermissionStatus liveRead(platform::PermissionProbes& probes, SystemPermission permission,
                          PermissionStatus systemAudio) {
    using platform::AccessibilityBus;
    using platform::SoundInput;
    // Restricted means the desktop does not offer the feature, which request() answers without
    // asking. Not determined means that asking may help, and it is the status that gives a row its
    // button.
    switch (permission) {
    case SystemPermission::microphone:
        return probes.microphone->soundInput() == SoundInput::available ? PermissionStatus::granted
                                                                        : PermissionStatus::restricted;
    case SystemPermission::speechRecognition:
        return probes.speechRecognition->modelInstalled() ? PermissionStatus::granted : PermissionStatus::restricted;
    case SystemPermission::accessibility:
        // Checked before the bus: without XTest, switching the bus on would not be enough, so the
        // user is not offered it.
        if (!probes.accessibility->offersXTest()) {
            return PermissionStatus::restricted;
        }
        // Without the bus other apps' elements stay hidden; switching it on is the ask.
        return probes.accessibility->bus() == AccessibilityBus::enabled ? PermissionStatus::granted
                                                                        : PermissionStatus::notDetermined;
    case SystemPermission::inputMonitoring:
        return probes.inputMonitoring->offersRecord() ? PermissionStatus::granted : PermissionStatus::restricted;
    case SystemPermission::systemAudioRecording:
        // No probe is consulted; the value the centre held when the read was started is passed
        // through.
        return systemAudio;
    }
    return PermissionStatus::unknown;
}

}  // namespace

PermissionCenter::PermissionCenter(platform::PermissionProbes& probes, QObject* parent, Background background)
    : QObject(parent), probes_(probes), background_(std::move(background)) {
    if (!background_) {
        queue_ = std::make_unique<SerialQueue>("orbly.permissions");
        // The function borrows the queue that queue_ owns, so the queue must exist whenever
        // background_ is called. A Background passed by the caller takes its place, and no queue
        // is created.
        background_ = [queue = queue_.get()](std::function<void()> work) { queue->async(std::move(work)); };
    }
    // Unless the background function runs its work inline, this returns before any result is in,
    // and status() answers from its fallback until the first read lands.
    refresh();
    // With a plain QCoreApplication, or none, the cast gives null and later reads come only from
    // refresh() and request().
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Tied to this object, so a centre that is gone is never called.
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            // The user may have changed the desktop's setup while in another program, so coming
            // back triggers a new read.
            if (state == Qt::ApplicationActive) {
                refresh();
            }
        });
    }
}

PermissionCenter::~PermissionCenter() = default;

PermissionStatus PermissionCenter::status(SystemPermission permission) const {
    if (const auto found = statuses_.find(permission); found != statuses_.end()) {
        return found->second;
    }
    return permission == SystemPermission::systemAudioRecording ? systemAudioResult_ : PermissionStatus::unknown;
}

void PermissionCenter::refresh() {
    read({}, {});
}

// Runs `before` in the same job as the probing, so the statuses read already reflect what it did.
// `after` runs on the main thread once land() has returned, whether or not land() kept the result,
// but not if the centre is gone.
void PermissionCenter::read(std::function<void(platform::PermissionProbes&)> before, std::function<void()> after) {
    const Generation::Token token = generation_.next();
    // Taken here, on the main thread: the work never touches the centre itself.
    QPointer<PermissionCenter> self(this);
    // Borrowed by pointer: the probes must outlive every read still queued.
    platform::PermissionProbes* probes = &probes_;
    const PermissionStatus systemAudio = systemAudioResult_;
    background_([self, probes, systemAudio, token, before = std::move(before), after = std::move(after)] {
        if (before) {
            before(*probes);
        }
        Statuses fresh;
        for (const SystemPermission permission : allSystemPermissions) {
            fresh[permission] = liveRead(*probes, permission, systemAudio);
        }
        // Mutable so that the results can be moved out instead of copied. The centre may have been
        // destroyed during the probing, hence the check at delivery.
        auto deliver = [self, token, fresh = std::move(fresh), after]() mutable {
            if (self) {
                self->land(token, std::move(fresh));
                if (after) {
                    after();
                }
            }
        };
        // Work run inline on the main thread is delivered at once, so the statuses are up to date
        // when read() returns; otherwise delivery is posted.
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
            deliver();
        } else {
            postToMainThread(QPointer<QObject>(self.data()), std::move(deliver));
        }
    });
}

void PermissionCenter::land(Generation::Token token, Statuses fresh) {
    // If read 2 starts before read 1 lands, read 1 is dropped here, so that older answers cannot
    // overwrite newer ones.
    if (!generation_.isCurrent(token)) {
        return;
    }
    // Equal results stay silent, so returning to the app does not refresh the views needlessly.
    if (fresh != statuses_) {
        statuses_ = std::move(fresh);
        Q_EMIT statusesChanged();
    }
}

// `done` is optional and may be called before this returns, when the known status settles the
// matter, or later, once a new read has landed.
void PermissionCenter::request(SystemPermission permission, std::function<void(PermissionStatus)> done) {
    const PermissionStatus current = status(permission);
    // Holds `done` by reference, so it may be used only before `done` is moved into the read
    // below.
    const auto answer = [&done](PermissionStatus status) {
        if (done) {
            done(status);
        }
    };
    switch (current) {
    case PermissionStatus::granted:
    case PermissionStatus::restricted:
        answer(current);
        return;
    case PermissionStatus::denied:
        openSettings(permission);
        answer(current);
        return;
    case PermissionStatus::notDetermined:
    case PermissionStatus::unknown:
        break;
    }
    // Stays empty for everything but accessibility; the read then just queries the probes again.
    std::function<void(platform::PermissionProbes&)> ask;
    switch (permission) {
    case SystemPermission::accessibility:
        ask = [](platform::PermissionProbes& probes) {
            // Runs in the background, ahead of the probing. A failure is only logged; the caller
            // learns the outcome from the status read next.
            if (!probes.accessibility->enableBus()) {
                qCWarning(lcSettings) << "The accessibility bus could not be switched on";
            }
        };
        break;
    case SystemPermission::systemAudioRecording:
        // Nothing asks for it: only received sound tells.
        if (current == PermissionStatus::unknown) {
            // A read would only return the value already held, so unknown is answered immediately.
            openSettings(permission);
            answer(current);
            return;
        }
        break;
    case SystemPermission::microphone:
    case SystemPermission::speechRecognition:
    case SystemPermission::inputMonitoring:
        // Nothing to ask: the desktop alone decides; read it again.
        break;
    }
    QPointer<PermissionCenter> self(this);
    // Example: accessibility is not determined, the ask enables the bus, the read finds it
    // enabled, and `done` receives granted after statusesChanged has gone out. The centre is
    // checked again because a listener to that signal may have deleted it.
    read(std::move(ask), [self, permission, done = std::move(done)] {
        if (self && done) {
            done(self->status(permission));
        }
    });
}

void PermissionCenter::openSettings(SystemPermission) {}

std::optional<QUrl> PermissionCenter::settingsURL(SystemPermission) {
    return std::nullopt;
}

std::optional<QString> PermissionCenter::buttonTitle(SystemPermission permission) const {
    if (status(permission) == PermissionStatus::notDetermined) {
        return L10n::string(QStringLiteral("Allow…"));
    }
    return std::nullopt;
}

// Contains only statuses that have landed, without status()'s fallback, so it is empty until the
// first read is in.
QVariantMap PermissionCenter::statusesForView() const {
    QVariantMap result;
    for (const auto& [permission, status] : statuses_) {
        result.insert(toString(permission), toString(status));
    }
    return result;
}

QVariantMap PermissionCenter::row(const QString& name) const {
    const std::optional<SystemPermission> permission = systemPermissionFromString(name);
    if (!permission) {
        return {};
    }
    // Taken once, so the status, its text and its styling in the row agree.
    const PermissionStatus current = status(*permission);
    return {
        {QStringLiteral("title"), title(*permission)},
        {QStringLiteral("symbol"), symbolName(*permission)},
        {QStringLiteral("status"), toString(current)},
        {QStringLiteral("statusText"), text(current)},
        // Granted needs no attention.
        {QStringLiteral("statusSecondary"), current == PermissionStatus::granted},
        {QStringLiteral("buttonTitle"), buttonTitle(*permission).value_or(QString())},
    };
}

void PermissionCenter::requestFromRow(const QString& name) {
    if (const std::optional<SystemPermission> permission = systemPermissionFromString(name)) {
        // No callback is needed: the row learns of a new status through statusesChanged.
        request(*permission);
    }
}

}  // namespace orbly
