// The privacy monitor's camera half on the real inotify and /proc code, with plain files
// standing in for the video nodes and real processes opening them.
#include "app/activities/device_privacy_monitor.h"
#include "kit/foundation/serial_queue.h"
#include "platform/audio/fake_audio_objects.h"
#include "platform/camera/v4l2_capture_devices.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace orbly {
namespace {

using namespace platform;

// Real events: generous bounds, never a fixed wait.
bool waitFor(const std::function<bool()>& done, int ms = 10000) {
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Lets whatever the monitor has under way finish: its queue and the hops back.
void settle(SerialQueue& queue) {
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        queue.waitUntilIdle();
        QCoreApplication::sendPostedEvents();
    }
}

class CameraFilesTest : public ::testing::Test {
protected:
    CameraFilesTest() {
        node = folder.filePath(QStringLiteral("video0"));
        touch(node);
        touch(folder.filePath(QStringLiteral("null")));
        V4l2CaptureDevices::Options options;
        options.folder = folder.path().toStdString();
        options.isCamera = [](const std::string&) { return true; };
        cameras = std::make_unique<V4l2CaptureDevices>(options);
        monitor = std::make_unique<DevicePrivacyMonitor>(audio, *cameras, queue);
        monitor->onChange = [this](const PrivacyState& state) { reports.push_back(state); };
    }
    ~CameraFilesTest() override {
        monitor.reset();
        for (QProcess* holder : holders) {
            holder->closeWriteChannel();
            holder->waitForFinished(5000);
            delete holder;
        }
    }

    static void touch(const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // Another program holding the file open until its input closes.
    QProcess* holdOpen(const QString& path) {
        auto* holder = new QProcess;
        holders.push_back(holder);
        holder->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec 3<\"$1\"; echo ready; read line"),
                                             QStringLiteral("sh"), path});
        EXPECT_TRUE(holder->waitForReadyRead(10000));
        return holder;
    }
    static void release(QProcess* holder) {
        holder->closeWriteChannel();
        holder->waitForFinished(10000);
    }

    QTemporaryDir folder;
    QString node;
    FakeAudioObjects audio;
    std::shared_ptr<SerialQueue> queue = std::make_shared<SerialQueue>("test.privacy");
    std::unique_ptr<V4l2CaptureDevices> cameras;
    std::unique_ptr<DevicePrivacyMonitor> monitor;
    std::vector<PrivacyState> reports;
    std::vector<QProcess*> holders;
};

TEST_F(CameraFilesTest, AnotherProgramOpeningTheNodeSetsTheFlagAndClosingClearsIt) {
    monitor->start();
    settle(*queue);
    EXPECT_TRUE(reports.empty());

    QProcess* holder = holdOpen(node);
    ASSERT_TRUE(waitFor([&] { return !reports.empty(); }));
    EXPECT_EQ(reports, (std::vector<PrivacyState>{{false, true, false}}));
    release(holder);
    ASSERT_TRUE(waitFor([&] { return reports.size() == 2; }));
    EXPECT_EQ(reports.back(), (PrivacyState{false, false, false}));

    // This process opening it is not another program.
    const int own = ::open(QFile::encodeName(node).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(own, 0);
    settle(*queue);
    ::close(own);
    settle(*queue);
    EXPECT_EQ(reports.size(), 2u);
    // Nor is a file beside the cameras.
    release(holdOpen(folder.filePath(QStringLiteral("null"))));
    settle(*queue);
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(CameraFilesTest, CamerasComingAndGoingAreFollowed) {
    monitor->start();
    settle(*queue);
    // A node made while running is observed from then on.
    const QString second = folder.filePath(QStringLiteral("video2"));
    touch(second);
    settle(*queue);
    holdOpen(second);
    ASSERT_TRUE(waitFor([&] { return !reports.empty(); }));
    EXPECT_EQ(reports.back(), (PrivacyState{false, true, false}));

    // Removing the node while it is used clears the flag.
    ASSERT_TRUE(QFile::remove(second));
    ASSERT_TRUE(waitFor([&] { return reports.size() == 2; }));
    EXPECT_EQ(reports.back(), (PrivacyState{false, false, false}));
}

}  // namespace
}  // namespace orbly
