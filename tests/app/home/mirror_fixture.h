#pragma once

#include "app/home/mirror_service.h"
#include "platform/camera/fake_camera_access.h"
#include "platform/camera/fake_camera_session.h"

#include <deque>
#include <functional>

// The mirror service over a fake camera and fake access; its hops to the main loop wait
// in a queue until the test runs them.
namespace orbly::testing {

struct MirrorFixture {
    using State = AppMirrorService::State;
    using Result = platform::CameraSession::StartResult;

    // Runs the hops waiting now and any they post.
    void drain() {
        while (!posted.empty()) {
            auto task = std::move(posted.front());
            posted.pop_front();
            task();
        }
    }
    // The camera reports its oldest start and the answer arrives.
    void complete(const Result& result) {
        camera.complete(result);
        drain();
    }

    platform::FakeCameraAccess access;
    platform::FakeCameraSession camera;
    std::deque<std::function<void()>> posted;
    AppMirrorService service{access, camera, [this](std::function<void()> task) { posted.push_back(std::move(task)); }};
};

}  // namespace orbly::testing
