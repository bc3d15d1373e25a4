#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The cameras, whether another program uses one, and when cameras come and go. The Linux
// backend (V4L2 nodes, inotify, the /proc scan) and the fake implement it.
namespace orbly::platform {

class CaptureDevices {
public:
    // One registration; dropping it ends it.
    class Observation {
    public:
        virtual ~Observation() = default;
    };

    virtual ~CaptureDevices() = default;

    // The cameras now, asked afresh on every call. Any thread.
    virtual std::vector<std::string> cameras() = 0;
    // Whether a process other than this one has the camera open. Any thread; may take a
    // while (it looks through other processes).
    virtual bool isInUseByAnotherApplication(const std::string& camera) = 0;
    // `changed` runs on the main thread after a program may have started or stopped using
    // the camera. None when the camera cannot be watched.
    virtual std::unique_ptr<Observation> observeInUse(const std::string& camera, std::function<void()> changed) = 0;
    // `connected` and `disconnected` run on the main thread when a camera appears or goes.
    virtual std::unique_ptr<Observation> observeConnections(std::function<void()> connected,
                                                            std::function<void()> disconnected) = 0;
};

}  // namespace orbly::platform
