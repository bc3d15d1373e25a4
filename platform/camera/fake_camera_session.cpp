/*
 * Records the calls made on a camera session and keeps the completion of each start in a queue,
 * which a test empties oldest first through complete().
 */
#include "platform/camera/fake_camera_session.h"

#include <algorithm>

namespace orbly::platform {

int FakeCameraSession::count(const std::string& call) const {
    return static_cast<int>(std::count(calls_.begin(), calls_.end(), call));
}

void FakeCameraSession::complete(const StartResult& result) {
    if (pending_.empty()) {
        return;
    }
    auto completion = std::move(pending_.front());
    pending_.erase(pending_.begin());
    // Already out of the queue, so a completion that starts the camera again just adds a new
    // entry.
    completion(result);
}

void FakeCameraSession::devicesChanged() {
    if (onDevicesChanged) {
        onDevicesChanged();
    }
}

void FakeCameraSession::start(Completion completion) {
    calls_.push_back("start");
    pending_.push_back(std::move(completion));
}

void FakeCameraSession::stop() { calls_.push_back("stop"); }

void FakeCameraSession::resetIfDisconnected() { calls_.push_back("reset"); }

void FakeCameraSession::attachPreview(QObject* output) {
    // Attaching the current output again is not recorded, so a count of "attach" counts changes.
    if (output_ == output) {
        return;
    }
    calls_.push_back("attach");
    output_ = output;
}

void FakeCameraSession::detachPreview(QObject* output) {
    // A late detach from an output already replaced leaves the new one attached.
    if (output && output_ == output) {
        calls_.push_back("detach");
        output_ = nullptr;
    }
}

}  // namespace orbly::platform
