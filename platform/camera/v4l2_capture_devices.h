#pragma once

#include "platform/camera/capture_devices.h"
#include "platform/proc/open_file_holders.h"

#include <chrono>
#include <map>
#include <mutex>

namespace orbly::platform {

// The cameras as V4L2 video-capture nodes ("video*" in the device folder). A camera is in
// use by another program when a process other than this one holds its node open (the
// /proc scan: only processes this user may look at). In-use changes are the node's
// inotify opens and closes; cameras come and go as "video*" entries are made and removed.
class V4l2CaptureDevices final : public CaptureDevices {
public:
    struct Options {
        std::string folder = "/dev";
        // Whether a "video*" node is a camera; by default asked of the driver once per
        // node (a node that cannot be asked counts as one).
        std::function<bool(const std::string& path)> isCamera;
        // The /proc reader (the real one when null) and the scan's time limit: generous, as
        // a scan cut short misses a holder and reads as a camera nobody uses (a busy machine
        // with many processes took more than half a second).
        std::shared_ptr<ProcReader> proc;
        std::chrono::milliseconds scanLimit{3000};
    };

    V4l2CaptureDevices();
    explicit V4l2CaptureDevices(Options options);
    ~V4l2CaptureDevices() override;

    std::vector<std::string> cameras() override;
    bool isInUseByAnotherApplication(const std::string& camera) override;
    std::unique_ptr<Observation> observeInUse(const std::string& camera, std::function<void()> changed) override;
    std::unique_ptr<Observation> observeConnections(std::function<void()> connected,
                                                    std::function<void()> disconnected) override;

private:
    bool probe(const std::string& path);

    Options options_;
    std::mutex mutex_;
    // Driver answers by device number, so a node is opened once, not on every look.
    std::map<unsigned long, bool> probed_;
};

}  // namespace orbly::platform
