#pragma once

#include "platform/camera/capture_devices.h"

#include <map>
#include <mutex>

namespace orbly::platform {

// Cameras from a table: a test plugs them in and out and marks them used, and the
// observers hear it at once on the calling (main) thread.
class FakeCaptureDevices final : public CaptureDevices {
public:
    FakeCaptureDevices();
    ~FakeCaptureDevices() override;

    // Adds a camera (already in use or not) and runs the connect observers.
    void plugIn(const std::string& camera, bool inUse = false);
    void unplug(const std::string& camera);
    // Changes the camera's in-use flag and runs its observers.
    void setInUse(const std::string& camera, bool inUse);

    int inUseObservations() const;
    int connectionObservations() const;

    std::vector<std::string> cameras() override;
    bool isInUseByAnotherApplication(const std::string& camera) override;
    std::unique_ptr<Observation> observeInUse(const std::string& camera, std::function<void()> changed) override;
    std::unique_ptr<Observation> observeConnections(std::function<void()> connected,
                                                    std::function<void()> disconnected) override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace orbly::platform
