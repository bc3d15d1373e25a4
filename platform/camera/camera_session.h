#pragma once

#include <QString>

#include <functional>

class QObject;

// The mirror's camera: one capture session that is configured with a camera once and then
// started and stopped, and a preview output the view attaches. The Linux backend
// (QtCameraSession) runs Qt Multimedia; the fake (FakeCameraSession) reports what a test
// scripts. Main thread only; calls take effect in call order.
namespace orbly::platform {

class CameraSession {
public:
    struct StartResult {
        enum class Kind { running, noCamera, failed };
        Kind kind = Kind::running;
        // The failure's text, shown as the system gave it.
        QString text;

        static StartResult running() { return {Kind::running, {}}; }
        static StartResult noCamera() { return {Kind::noCamera, {}}; }
        static StartResult failed(const QString& text) { return {Kind::failed, text}; }
        bool operator==(const StartResult&) const = default;
    };
    using Completion = std::function<void(const StartResult&)>;

    virtual ~CameraSession() = default;

    // Runs after a camera came or went.
    std::function<void()> onDevicesChanged;

    // Drops a camera that is gone (see resetIfDisconnected), configures the session with a
    // camera when it has none, starts it and reports once how that went.
    virtual void start(Completion completion) = 0;
    // Stops the session when it runs; the camera stays configured for the next start.
    virtual void stop() = 0;
    // When the configured camera is no longer connected: stops the session and removes
    // the camera, so that the next start chooses again.
    virtual void resetIfDisconnected() = 0;

    // The view's picture: the session's frames go to this output (a QML VideoOutput)
    // until it is detached; attaching the output already attached does nothing.
    virtual void attachPreview(QObject* output) = 0;
    // Detaches the output when it is the attached one.
    virtual void detachPreview(QObject* output) = 0;
};

QString toString(const CameraSession::StartResult& result);

}  // namespace orbly::platform
