#pragma once

#include "platform/camera/camera_session.h"
#include "platform/camera/camera_start_watch.h"

#include <QMetaObject>
#include <QPointer>

#include <memory>
#include <vector>

class QCamera;
class QMediaCaptureSession;
class QMediaDevices;
class QVideoSink;

namespace orbly::platform {

// The mirror's camera on Qt Multimedia (GStreamer): a QMediaCaptureSession given one
// QCamera, chosen and set up at the first start and kept until it is unplugged. Qt's calls
// do not block, so everything runs on the main thread in call order; a start waits for
// the camera to run or fail, at most kCameraStartTimeout seconds. Cameras coming and going
// are QMediaDevices::videoInputsChanged. Qt Multimedia (and so GStreamer) loads at the
// first start or preview, not at launch.
//
// The session renders into a sink of its own for its whole life and hands each frame to
// the attached output's sink. A view's sink taken out of the pipeline while it lives is
// later dropped with its element short of the NULL state (GStreamer's "Trying to dispose
// element" CRITICAL, each time the mirror pane closes); this way no view's sink ever
// enters the pipeline.
class QtCameraSession final : public CameraSession {
public:
    explicit QtCameraSession(CameraStartWatch::Schedule schedule = {});
    ~QtCameraSession() override;

    void start(Completion completion) override;
    void stop() override;
    void resetIfDisconnected() override;
    void attachPreview(QObject* output) override;
    void detachPreview(QObject* output) override;

private:
    void prepare();
    // Chooses a camera and sets it on the session; the failure when that did not work.
    std::optional<StartResult> configure();

    std::unique_ptr<QMediaDevices> devices_;
    std::unique_ptr<QMediaCaptureSession> session_;
    // Declared after the session: it goes first, while still in the pipeline.
    std::unique_ptr<QVideoSink> frames_;
    QPointer<QObject> output_;
    QPointer<QVideoSink> outputSink_;
    std::unique_ptr<QCamera> camera_;
    std::vector<QMetaObject::Connection> cameraConnections_;
    bool configured_ = false;
    CameraStartWatch watch_;
};

}  // namespace orbly::platform
