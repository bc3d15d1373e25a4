#pragma once

#include "platform/camera/camera_access.h"

#include <vector>

namespace orbly::platform {

// Camera access as a test sets it; an access request waits until the test answers it.
class FakeCameraAccess final : public CameraAccess {
public:
    void setStatus(CameraAuthorization status) { status_ = status; }
    int requests() const { return requests_; }
    bool hasPendingRequest() const { return !pending_.empty(); }
    // Answers the oldest waiting request; the status becomes authorised or denied.
    void answer(bool granted);

    CameraAuthorization authorizationStatus() override { return status_; }
    void requestAccess(std::function<void(bool granted)> reply) override;

private:
    CameraAuthorization status_ = CameraAuthorization::authorized;
    std::vector<std::function<void(bool)>> pending_;
    int requests_ = 0;
};

}  // namespace orbly::platform
