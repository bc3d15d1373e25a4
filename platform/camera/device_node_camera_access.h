#pragma once

#include "platform/camera/camera_access.h"

#include <string>
#include <vector>

namespace orbly::platform {

// Camera access on Linux, where nothing prompts: the user may use a camera when a "video*"
// node of the device folder opens for reading and writing. Access is off only when at
// least one node exists and every one is refused (EACCES or EPERM); without any node it
// is on, and starting the camera then finds none. Nothing is ever left undecided.
class DeviceNodeCameraAccess final : public CameraAccess {
public:
    struct Options {
        std::string folder = "/dev";
        // Opens the node read-write and closes it again: 0, or the errno of the failed
        // open. Tests inject refusals here (they run as root, whom nothing refuses).
        std::function<int(const std::string& path)> tryOpen;
    };

    DeviceNodeCameraAccess();
    explicit DeviceNodeCameraAccess(Options options);

    // The status from the open results of the nodes (0 or an errno each).
    static CameraAuthorization statusFor(const std::vector<int>& openResults);

    CameraAuthorization authorizationStatus() override;
    // Nothing to ask: answers with the status at once.
    void requestAccess(std::function<void(bool granted)> reply) override;

private:
    Options options_;
};

}  // namespace orbly::platform
