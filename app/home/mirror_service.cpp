/*
 * Runs the camera for the mirror and reports its state as idle, starting, running, denied,
 * noCamera or failed. start goes through the access check, asking for permission if needed, to
 * startCamera, whose result comes back through apply. Both replies pass through post_, so they are
 * handled later, when stop may have been called. wantsRunning_ records what the user of the
 * service asked for last, and each reply checks it before the camera is started or left running.
 * Device changes restart the camera through the same path.
 */
#include "app/home/mirror_service.h"

#include "kit/foundation/log_categories.h"

#include <QPointer>

namespace orbly {

using platform::CameraAuthorization;
using platform::CameraSession;

QString toString(AppMirrorService::State::Kind kind) {
    using Kind = AppMirrorService::State::Kind;
    switch (kind) {
    case Kind::idle:
        return QStringLiteral("idle");
    case Kind::starting:
        return QStringLiteral("starting");
    case Kind::running:
        return QStringLiteral("running");
    case Kind::denied:
        return QStringLiteral("denied");
    case Kind::noCamera:
        return QStringLiteral("noCamera");
    case Kind::failed:
        return QStringLiteral("failed");
    }
    return {};
}

QString toString(const AppMirrorService::State& state) {
    const QString name = toString(state.kind);
    // Only a failure carries its message: "busy" gives "failed(busy)".
    return state.kind == AppMirrorService::State::Kind::failed ? name + QStringLiteral("(%1)").arg(state.message) : name;
}

AppMirrorService::AppMirrorService(platform::CameraAccess& access, platform::CameraSession& camera, Post post,
                                   QObject* parent)
    : QObject(parent), access_(access), camera_(camera), post_(std::move(post)) {
    if (!post_) {
        // Queued on the service: a task still waiting when it goes is dropped with it.
        post_ = [this](std::function<void()> task) {
            QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
        };
    }
    // The camera is held by reference and may outlive the service, hence the guarded pointer here
    // and in the other callbacks.
    camera_.onDevicesChanged = [guard = QPointer<AppMirrorService>(this)] {
        if (guard) {
            guard->handleDeviceChange();
        }
    };
}

AppMirrorService::~AppMirrorService() {
    // Detached before stop, so a device change reported meanwhile does not reach a service being
    // destroyed.
    camera_.onDevicesChanged = nullptr;
    camera_.stop();
}

void AppMirrorService::setState(const State& state) {
    if (state_ == state) {
        return;
    }
    state_ = state;
    qCDebug(lcNotch).noquote() << "mirror:" << toString(state_);
    Q_EMIT stateChanged();
}

void AppMirrorService::startCamera() {
    setState(State::starting());
    camera_.start([this, guard = QPointer<AppMirrorService>(this)](const CameraSession::StartResult& result) {
        // Checked before post_ is touched, since that is a member of the service; checked again in
        // the task, which runs later.
        if (!guard) {
            return;
        }
        post_([guard, result] {
            if (guard) {
                guard->apply(result);
            }
        });
    });
}

void AppMirrorService::start() {
    wantsRunning_ = true;
    switch (access_.authorizationStatus()) {
    case CameraAuthorization::notDetermined:
        // Shown as starting while the permission question is open, so stop can return it to idle.
        setState(State::starting());
        access_.requestAccess([this, guard = QPointer<AppMirrorService>(this)](bool granted) {
            if (!guard) {
                return;
            }
            post_([guard, granted] {
                if (guard) {
                    guard->handleAccessReply(granted);
                }
            });
        });
        break;
    case CameraAuthorization::authorized:
        startCamera();
        break;
    case CameraAuthorization::denied:
    case CameraAuthorization::restricted:
        setState(State::denied());
        break;
    }
}

void AppMirrorService::handleAccessReply(bool granted) {
    if (!granted) {
        // A refusal is shown even if stop came first, as it holds for the next start too.
        setState(State::denied());
    } else if (wantsRunning_) {
        startCamera();
    } else {
        setState(State::idle());
    }
}

void AppMirrorService::apply(const CameraSession::StartResult& result) {
    if (!wantsRunning_) {
        // The mirror closed while the camera was starting.
        camera_.stop();
        setState(State::idle());
        return;
    }
    switch (result.kind) {
    case CameraSession::StartResult::Kind::running:
        setState(State::running());
        break;
    case CameraSession::StartResult::Kind::noCamera:
        setState(State::noCamera());
        break;
    case CameraSession::StartResult::Kind::failed:
        setState(State::failed(result.text));
        break;
    }
}

void AppMirrorService::stop() {
    wantsRunning_ = false;
    camera_.stop();
    // denied, noCamera and failed stay, so the reason remains visible after closing.
    if (state_.kind == State::Kind::running || state_.kind == State::Kind::starting) {
        setState(State::idle());
    }
}

void AppMirrorService::handleDeviceChange() {
    // Done before the checks below, so a camera that was unplugged is let go even while the mirror
    // is closed.
    camera_.resetIfDisconnected();
    if (!wantsRunning_ || access_.authorizationStatus() != CameraAuthorization::authorized) {
        return;
    }
    switch (state_.kind) {
    case State::Kind::idle:
    // A start is already under way and its result will set the state; a second one would run
    // beside it.
    case State::Kind::starting:
    case State::Kind::denied:
        return;
    case State::Kind::running:
    // Plugging in a camera here leads from noCamera through starting to running without a new call
    // to start.
    case State::Kind::noCamera:
    case State::Kind::failed:
        startCamera();
        break;
    }
}

}  // namespace orbly
