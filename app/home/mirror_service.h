#pragma once

#include "app/shell/notch_services.h"
#include "platform/camera/camera_access.h"
#include "platform/camera/camera_session.h"

#include <QObject>
#include <QString>

#include <functional>

namespace orbly {

// The panel's camera mirror: asks for camera access, starts the camera when the mirror is
// wanted and stops it when not, follows cameras coming and going, and publishes one state
// that the mirror view draws. One for the app's life; main thread only. Answers from the
// access request and the camera come back on a later turn of the main loop and are
// checked against whether the mirror is still wanted.
class AppMirrorService final : public QObject, public MirrorService {
    Q_OBJECT
public:
    struct State {
        enum class Kind { idle, starting, running, denied, noCamera, failed };
        Kind kind = Kind::idle;
        // The failure's text (failed only).
        QString message;

        static State idle() { return {Kind::idle, {}}; }
        static State starting() { return {Kind::starting, {}}; }
        static State running() { return {Kind::running, {}}; }
        static State denied() { return {Kind::denied, {}}; }
        static State noCamera() { return {Kind::noCamera, {}}; }
        static State failed(const QString& message) { return {Kind::failed, message}; }
        bool operator==(const State&) const = default;
    };
    // Runs the task on a later turn of the main loop, or never once the service is gone.
    using Post = std::function<void(std::function<void()> task)>;

    // Both outlive the service. The default post queues the task on the service.
    AppMirrorService(platform::CameraAccess& access, platform::CameraSession& camera, Post post = {},
                     QObject* parent = nullptr);
    ~AppMirrorService() override;

    void start() override;
    void stop() override;

    const State& state() const { return state_; }
    bool wantsRunning() const { return wantsRunning_; }
    platform::CameraSession& camera() const { return camera_; }

    // A camera came or went.
    void handleDeviceChange();

Q_SIGNALS:
    void stateChanged();

private:
    void setState(const State& state);
    void startCamera();
    void handleAccessReply(bool granted);
    void apply(const platform::CameraSession::StartResult& result);

    platform::CameraAccess& access_;
    platform::CameraSession& camera_;
    Post post_;
    State state_;
    bool wantsRunning_ = false;
};

// The state's case name; a failure with its text: "failed(…)".
QString toString(AppMirrorService::State::Kind kind);
QString toString(const AppMirrorService::State& state);

}  // namespace orbly
