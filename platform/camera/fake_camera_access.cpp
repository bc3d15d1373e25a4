/*
 * Queues access requests and answers them oldest first, one per call.
 */
#include "platform/camera/fake_camera_access.h"

namespace orbly::platform {

void FakeCameraAccess::answer(bool granted) {
    if (pending_.empty()) {
        return;
    }
    auto reply = std::move(pending_.front());
    pending_.erase(pending_.begin());
    status_ = granted ? CameraAuthorization::authorized : CameraAuthorization::denied;
    // Comes last, so a reply that reads the status or asks again finds everything already updated.
    reply(granted);
}

void FakeCameraAccess::requestAccess(std::function<void(bool granted)> reply) {
    ++requests_;
    pending_.push_back(std::move(reply));
}

}  // namespace orbly::platform
