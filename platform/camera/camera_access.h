#pragma once

#include <QString>

#include <functional>

// Whether this user may use the cameras. The Linux backend (DeviceNodeCameraAccess) tries
// the video nodes; the fake (FakeCameraAccess) answers what a test sets, the access
// request included, which no Linux system ever asks.
namespace orbly::platform {

enum class CameraAuthorization { notDetermined, authorized, denied, restricted };

QString toString(CameraAuthorization status);

class CameraAccess {
public:
    virtual ~CameraAccess() = default;
    // Asked afresh on every call. Main thread.
    virtual CameraAuthorization authorizationStatus() = 0;
    // Asks the user; `reply` gets whether access was granted (at once or later).
    virtual void requestAccess(std::function<void(bool granted)> reply) = 0;
};

}  // namespace orbly::platform
