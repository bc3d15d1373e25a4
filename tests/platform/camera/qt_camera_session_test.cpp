#include "platform/camera/qt_camera_session.h"

#include <QCameraDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QObject>

#include <gtest/gtest.h>

namespace orbly::platform {
namespace {

// Qt Multimedia on GStreamer, as the app runs it, on a machine without a camera: the
// start finds none, and a preview output attaches and detaches.
TEST(QtCameraSession, WithoutACameraTheStartReportsNoCamera) {
    if (!QMediaDevices::videoInputs().isEmpty()) {
        GTEST_SKIP() << "this machine has a camera";
    }
    QtCameraSession session;
    std::vector<CameraSession::StartResult> results;
    session.start([&](const CameraSession::StartResult& result) { results.push_back(result); });
    QCoreApplication::processEvents();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], CameraSession::StartResult::noCamera());
    // Again after a stop: the camera search repeats.
    session.stop();
    session.resetIfDisconnected();
    session.start([&](const CameraSession::StartResult& result) { results.push_back(result); });
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1], CameraSession::StartResult::noCamera());

    QObject notAnOutput;
    session.attachPreview(&notAnOutput);
    session.detachPreview(&notAnOutput);
}

}  // namespace
}  // namespace orbly::platform
