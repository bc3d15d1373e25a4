/*
 * Takes the mirror service through sequences of openings, closings, access answers and camera
 * reports, and checks the state it shows and the calls that reach the camera. A start first
 * settles access, then asks the camera, whose report changes the state on a later turn of the main
 * loop. The table of transitions and the lifetime test hold those turns in a queue, so they can
 * look at the state before an answer lands. The last two tests use the service's default hop
 * instead, one over fakes and one over a temporary device folder with Qt Multimedia.
 */
#include "platform/camera/device_node_camera_access.h"
#include "platform/camera/qt_camera_session.h"
#include "tests/app/home/mirror_fixture.h"

#include <QCameraDevice>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fstream>

#include <gtest/gtest.h>

namespace orbly {
namespace {

using platform::CameraAuthorization;
using State = AppMirrorService::State;
using Result = platform::CameraSession::StartResult;

// start and stop come from the user, grant and refuse answer the open access request, running,
// noCamera and fail answer a camera start, and plug reports a changed device list.
enum class Act { start, stop, grant, refuse, running, noCamera, fail, plug };

// The state is compared straight after the act, so a wrong intermediate state fails even when the
// sequence ends well.
struct Step {
    Act act;
    State after;
};

// Access answers need a drain of their own, while complete() drains by itself. start, stop and
// plug run without one, so the table expects their new state at once.
void run(testing::MirrorFixture& f, Act act) {
    switch (act) {
    case Act::start:
        f.service.start();
        break;
    case Act::stop:
        f.service.stop();
        break;
    case Act::grant:
        f.access.answer(true);
        f.drain();
        break;
    case Act::refuse:
        f.access.answer(false);
        f.drain();
        break;
    case Act::running:
        f.complete(Result::running());
        break;
    case Act::noCamera:
        f.complete(Result::noCamera());
        break;
    case Act::fail:
        f.complete(Result::failed(QStringLiteral("Internal data stream error.")));
        break;
    case Act::plug:
        // The same signal serves for plugging in and unplugging. The outcome depends on the state
        // it meets: from noCamera, failed or running it leads to a new start, from idle or denied
        // the state stays.
        f.camera.devicesChanged();
        break;
    }
}

TEST(MirrorService, Transitions) {
    // The failure text equals the one run() delivers for Act::fail, so the expected state matches
    // the delivered one.
    const State idle = State::idle(), starting = State::starting(), running = State::running(),
                denied = State::denied(), noCamera = State::noCamera(),
                failed = State::failed(QStringLiteral("Internal data stream error."));
    // Closing while starting gives "start", "stop", "stop": the opening starts the camera, the
    // closing stops it and shows idle, and the late running is answered with a second stop and
    // leaves idle in place. A refusal that arrives after closing still shows denied, since it
    // holds for the next opening too.
    const struct {
        const char* name;
        CameraAuthorization access;
        std::vector<Step> steps;
        // The camera's calls, in order.
        std::vector<std::string> calls;
    } cases[] = {
        {"closed during the access request, then granted: the camera never starts",
         CameraAuthorization::notDetermined,
         {{Act::start, starting}, {Act::stop, idle}, {Act::grant, idle}},
         {"stop"}},
        {"closed during the access request, then refused", CameraAuthorization::notDetermined,
         {{Act::start, starting}, {Act::stop, idle}, {Act::refuse, denied}},
         {"stop"}},
        {"granted while wanted starts the camera", CameraAuthorization::notDetermined,
         {{Act::start, starting}, {Act::grant, starting}, {Act::running, running}},
         {"start"}},
        {"closed while starting: the late running is dropped and the camera stopped", CameraAuthorization::authorized,
         {{Act::start, starting}, {Act::stop, idle}, {Act::running, idle}},
         {"start", "stop", "stop"}},
        {"reopened after no camera: a new search", CameraAuthorization::authorized,
         {{Act::start, starting}, {Act::noCamera, noCamera}, {Act::stop, noCamera}, {Act::start, starting},
          {Act::running, running}},
         {"start", "stop", "start"}},
        {"a camera plugged in during no camera starts the mirror", CameraAuthorization::authorized,
         {{Act::start, starting}, {Act::noCamera, noCamera}, {Act::plug, starting}, {Act::running, running}},
         {"start", "reset", "start"}},
        {"unplugging the camera in use restarts the search", CameraAuthorization::authorized,
         {{Act::start, starting}, {Act::running, running}, {Act::plug, starting}, {Act::noCamera, noCamera}},
         {"start", "reset", "start"}},
        {"a failure shows its text and a hot-plug retries", CameraAuthorization::authorized,
         {{Act::start, starting}, {Act::fail, failed}, {Act::plug, starting}, {Act::running, running}},
         {"start", "reset", "start"}},
        {"hot-plug while starting or closed only drops a stale camera", CameraAuthorization::authorized,
         {{Act::start, starting}, {Act::plug, starting}, {Act::running, running}, {Act::stop, idle},
          {Act::plug, idle}},
         {"start", "reset", "stop", "reset"}},
        {"stop in denied keeps it", CameraAuthorization::denied,
         {{Act::start, denied}, {Act::stop, denied}, {Act::plug, denied}},
         {"stop", "reset"}},
        {"restricted reads as denied", CameraAuthorization::restricted, {{Act::start, denied}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::MirrorFixture f;
        // Set before the first step, because start() decides by this status whether to ask, go on
        // or show denied.
        f.access.setStatus(c.access);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            run(f, c.steps[i].act);
            EXPECT_EQ(f.service.state(), c.steps[i].after) << "after step " << i << ": " << toString(f.service.state()).toStdString();
        }
        // The whole list is compared, so an extra or misplaced call fails as well as a missing
        // one.
        EXPECT_EQ(f.camera.calls(), c.calls);
        // Access is requested once while undetermined; any other status is used as it is, without
        // a request.
        EXPECT_EQ(f.access.requests(), c.access == CameraAuthorization::notDetermined ? 1 : 0);
    }
}

TEST(MirrorService, ResultsApplyOnALaterTurnAndOnlyWhileTheServiceLives) {
    testing::MirrorFixture f;
    // Attached before start(), so that the change to starting is counted.
    QSignalSpy changes(&f.service, &AppMirrorService::stateChanged);
    f.service.start();
    // Called on the camera itself: the fixture's complete() would drain the queue and hide the
    // waiting state.
    f.camera.complete(Result::running());
    // Not yet: the answer hops to the main loop first.
    EXPECT_EQ(f.service.state(), State::starting());
    f.drain();
    EXPECT_EQ(f.service.state(), State::running());
    EXPECT_EQ(changes.count(), 2);
    // The same state again publishes nothing.
    f.camera.devicesChanged();
    // The device change takes running back to starting, the third signal, and this answer brings
    // running again, the fourth.
    f.complete(Result::running());
    EXPECT_EQ(changes.count(), 4);

    // An answer that arrives after the service went is dropped.
    platform::FakeCameraAccess access;
    // Camera and queue are declared outside the service so that they outlive it.
    platform::FakeCameraSession camera;
    std::deque<std::function<void()>> posted;
    auto service = std::make_unique<AppMirrorService>(
        access, camera, [&posted](std::function<void()> task) { posted.push_back(std::move(task)); });
    service->start();
    camera.complete(Result::running());
    service.reset();
    // The queue is walked in place, which holds as long as no task posts another: push_back on a
    // deque invalidates its iterators.
    for (auto& task : posted) {
        task();
    }
    camera.devicesChanged();
    EXPECT_FALSE(static_cast<bool>(camera.onDevicesChanged));
}

TEST(MirrorService, DefaultHopRunsOnTheMainLoop) {
    platform::FakeCameraAccess access;
    platform::FakeCameraSession camera;
    // Without a third argument the service posts its hops to Qt's event loop, so the answer lands
    // in processEvents().
    AppMirrorService service(access, camera);
    service.start();
    camera.complete(Result::noCamera());
    EXPECT_EQ(service.state(), State::starting());
    QCoreApplication::processEvents();
    EXPECT_EQ(service.state(), State::noCamera());
}

// The app's own pieces: access from a temporary device folder (refusals injected: the
// tests run as root) and Qt Multimedia on a machine without a camera.
TEST(MirrorService, AccessFromTheDeviceFolderOverQtMultimedia) {
    // With a real camera the start would not end in noCamera.
    if (!QMediaDevices::videoInputs().isEmpty()) {
        GTEST_SKIP() << "this machine has a camera";
    }
    QTemporaryDir dev;
    // The injected check refuses whatever path it is given. While the folder is empty there is no
    // node to refuse, so access counts as on.
    platform::DeviceNodeCameraAccess::Options options{dev.path().toStdString(), [](const std::string&) { return EACCES; }};
    platform::DeviceNodeCameraAccess access(options);
    platform::QtCameraSession camera;
    AppMirrorService service(access, camera);

    // No node: access is on, and the start finds no camera.
    service.start();
    EXPECT_EQ(service.state(), State::starting());
    // Qt Multimedia's answer comes through the event loop, so the test keeps it turning for up to
    // five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return service.state() == State::noCamera(); }, 5000));
    service.stop();

    // Every node refused: access is off and the camera is not asked.
    std::ofstream(dev.path().toStdString() + "/video0") << "";
    std::ofstream(dev.path().toStdString() + "/video1") << "";
    // The nodes were made after the access object, so this start has to look at the folder afresh.
    // Denied follows at once, with no camera answer to wait for.
    service.start();
    EXPECT_EQ(service.state(), State::denied());
}

}  // namespace
}  // namespace orbly
