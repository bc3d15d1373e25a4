/*
 * Runs one camera through a Qt capture session and passes its frames from a private sink to the
 * attached output. start() builds the session if needed, drops a camera that is gone, configures
 * one when none is set, and hands the completion to the start watch, which the camera's signals
 * then settle. stop() keeps the configured camera, so the next start need not choose again.
 * Attaching and detaching previews changes where frames go and leaves the session alone.
 */
#include "platform/camera/qt_camera_session.h"

#include "kit/foundation/log_categories.h"
#include "platform/camera/camera_choice.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace orbly::platform {

QtCameraSession::QtCameraSession(CameraStartWatch::Schedule schedule) : watch_(std::move(schedule)) {}

QtCameraSession::~QtCameraSession() {
    watch_.cancel();
    // Taking the camera down below may emit signals whose handlers use this object, so they are
    // cut first.
    for (const auto& connection : cameraConnections_) {
        QObject::disconnect(connection);
    }
    if (session_) {
        session_->setCamera(nullptr);
    }
    // The frame sink goes while still attached (the pipeline takes its element down), then
    // the session.
    frames_.reset();
    session_.reset();
}

void QtCameraSession::prepare() {
    // Both start() and attachPreview() come here, in either order; the session's existence marks
    // the whole setup as done.
    if (session_) {
        return;
    }
    session_ = std::make_unique<QMediaCaptureSession>();
    frames_ = std::make_unique<QVideoSink>();
    session_->setVideoSink(frames_.get());
    QObject::connect(frames_.get(), &QVideoSink::videoFrameChanged, frames_.get(), [this](const QVideoFrame& frame) {
        // Read anew for each frame, so a preview can be swapped while the camera runs. The
        // QPointer turns null when the view's sink is destroyed, and frames are then dropped.
        if (outputSink_) {
            outputSink_->setVideoFrame(frame);
        }
    });
    devices_ = std::make_unique<QMediaDevices>();
    QObject::connect(devices_.get(), &QMediaDevices::videoInputsChanged, devices_.get(), [this] {
        qCDebug(lcPlatform) << "camera: video inputs changed," << QMediaDevices::videoInputs().size() << "listed";
        if (onDevicesChanged) {
            onDevicesChanged();
        }
    });
}

std::optional<CameraSession::StartResult> QtCameraSession::configure() {
    const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
    const QCameraDevice standard = QMediaDevices::defaultVideoInput();
    std::vector<CameraCandidate> candidates;
    for (const QCameraDevice& input : inputs) {
        // Kept in the order of inputs, because the choice comes back as an index into that list.
        candidates.push_back({input.position() == QCameraDevice::FrontFace, input == standard});
    }
    const auto chosen = chooseCamera(candidates);
    if (!chosen) {
        return StartResult::noCamera();
    }
    const QCameraDevice device = inputs.at(static_cast<qsizetype>(*chosen));
    auto camera = std::make_unique<QCamera>(device);
    // Nothing is set on the session yet, so configured_ stays false and the next start tries
    // afresh.
    if (camera->error() != QCamera::NoError) {
        return startResultForError(camera->errorString());
    }
    const QList<QCameraFormat> formats = device.videoFormats();
    std::vector<CameraFormatCandidate> sizes;
    for (const QCameraFormat& format : formats) {
        sizes.push_back({format.resolution().width(), format.resolution().height(), format.maxFrameRate()});
    }
    // Without a choice the camera keeps the format Qt gave it.
    if (const auto format = chooseFormat(sizes)) {
        camera->setCameraFormat(formats.at(static_cast<qsizetype>(*format)));
    }
    qCDebug(lcPlatform).noquote() << "camera: chose" << device.description() << QString::fromUtf8(device.id())
                                  << camera->cameraFormat().resolution();
    // Remembered so that the handlers can be cut before the camera is destroyed.
    cameraConnections_.push_back(QObject::connect(camera.get(), &QCamera::activeChanged, camera.get(), [this](bool on) {
        if (on) {
            watch_.active();
        }
    }));
    cameraConnections_.push_back(QObject::connect(
        camera.get(), &QCamera::errorOccurred, camera.get(), [this](QCamera::Error error, const QString& text) {
            if (error != QCamera::NoError) {
                qCDebug(lcPlatform).noquote() << "camera: error" << text;
                watch_.error(text);
            }
        }));
    // The session does not own the camera; camera_ does, and moving the unique_ptr leaves the
    // session's pointer valid.
    session_->setCamera(camera.get());
    camera_ = std::move(camera);
    configured_ = session_->camera() != nullptr;
    if (!configured_) {
        return StartResult::failed(cameraUnavailableText());
    }
    return std::nullopt;
}

void QtCameraSession::start(Completion completion) {
    prepare();
    // Clears configured_ when the camera was unplugged since the last start, so that configure()
    // picks among those listed now.
    resetIfDisconnected();
    if (!configured_) {
        if (auto failure = configure()) {
            // Runs before start() returns, as does the case of a running camera below: callers
            // must be ready for that.
            completion(*failure);
            return;
        }
    }
    if (camera_->isActive()) {
        // A camera already active emits no new activeChanged, so a wait would miss that it runs.
        completion(StartResult::running());
        return;
    }
    // Waiting first: the camera may say it runs, or fail, before start() returns.
    watch_.wait(std::move(completion));
    camera_->start();
}

void QtCameraSession::stop() {
    watch_.cancel();
    // Also a camera still on its way up: it would otherwise run with nobody watching.
    if (camera_) {
        camera_->stop();
    }
}

void QtCameraSession::resetIfDisconnected() {
    if (!configured_ || !camera_) {
        return;
    }
    std::vector<std::string> listed;
    for (const QCameraDevice& input : QMediaDevices::videoInputs()) {
        listed.push_back(input.id().toStdString());
    }
    if (!isStale(camera_->cameraDevice().id().toStdString(), listed)) {
        return;
    }
    qCDebug(lcPlatform) << "camera: the configured camera is gone";
    if (camera_->isActive()) {
        camera_->stop();
    }
    // The session must let go of the camera before camera_ destroys it.
    session_->setCamera(nullptr);
    for (const auto& connection : cameraConnections_) {
        QObject::disconnect(connection);
    }
    cameraConnections_.clear();
    camera_.reset();
    configured_ = false;
}

void QtCameraSession::attachPreview(QObject* output) {
    prepare();
    // Null is ignored here and does not detach the current output.
    if (!output || output_ == output) {
        return;
    }
    // A QML VideoOutput offers its sink as a property; a sink may be given itself.
    auto* sink = qobject_cast<QVideoSink*>(output);
    if (!sink) {
        // An object without this property gives a null sink: it counts as attached but gets no
        // frames.
        sink = output->property("videoSink").value<QVideoSink*>();
    }
    output_ = output;
    outputSink_ = sink;
}

void QtCameraSession::detachPreview(QObject* output) {
    // When a new view has taken over, the old view's late detach must not cut off its frames.
    if (output && output_ == output) {
        output_ = nullptr;
        outputSink_ = nullptr;
    }
}

}  // namespace orbly::platform
