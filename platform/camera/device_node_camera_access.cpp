/*
 * Works out camera access by trying to open the video nodes in a folder and judging the collected
 * error codes. `authorizationStatus` gathers one result per node and `statusFor` reduces them to a
 * status; nothing is cached, so a change of permissions shows on the next call. `requestAccess`
 * shows no prompt and answers from the same probe.
 */
#include "platform/camera/device_node_camera_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace orbly::platform {

QString toString(CameraAuthorization status) {
    switch (status) {
    case CameraAuthorization::notDetermined:
        return QStringLiteral("notDetermined");
    case CameraAuthorization::authorized:
        return QStringLiteral("authorized");
    case CameraAuthorization::denied:
        return QStringLiteral("denied");
    case CameraAuthorization::restricted:
        return QStringLiteral("restricted");
    }
    return {};
}

namespace {

int openAndClose(const std::string& path) {
    // Non-blocking: a node of a device that is slow to answer must not hold the main thread.
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return errno;
    }
    ::close(fd);
    // 0 stands for success and cannot be mistaken for a failure, since errno values are positive.
    return 0;
}

}  // namespace

DeviceNodeCameraAccess::DeviceNodeCameraAccess() : DeviceNodeCameraAccess(Options{}) {}

DeviceNodeCameraAccess::DeviceNodeCameraAccess(Options options) : options_(std::move(options)) {
    if (!options_.tryOpen) {
        options_.tryOpen = openAndClose;
    }
}

// Denied needs at least one node and a permission error from every one. {EACCES, EPERM} is denied,
// but {EACCES, EBUSY} is authorized, because a busy device is not a refusal; so is an empty list,
// which leaves a missing camera to be reported elsewhere than as denied access.
CameraAuthorization DeviceNodeCameraAccess::statusFor(const std::vector<int>& openResults) {
    const bool refusedEverywhere =
        !openResults.empty() && std::all_of(openResults.begin(), openResults.end(), [](int result) {
            return result == EACCES || result == EPERM;
        });
    return refusedEverywhere ? CameraAuthorization::denied : CameraAuthorization::authorized;
}

CameraAuthorization DeviceNodeCameraAccess::authorizationStatus() {
    std::vector<int> results;
    // A folder that cannot be opened leaves the results empty, which reads as authorized.
    if (DIR* folder = ::opendir(options_.folder.c_str())) {
        while (const dirent* entry = ::readdir(folder)) {
            if (std::string_view(entry->d_name).starts_with("video")) {
                results.push_back(options_.tryOpen(options_.folder + "/" + entry->d_name));
            }
        }
        ::closedir(folder);
    }
    return statusFor(results);
}

void DeviceNodeCameraAccess::requestAccess(std::function<void(bool granted)> reply) {
    // The reply runs before this returns; without one, the nodes are not probed at all.
    if (reply) {
        reply(authorizationStatus() == CameraAuthorization::authorized);
    }
}

}  // namespace orbly::platform
