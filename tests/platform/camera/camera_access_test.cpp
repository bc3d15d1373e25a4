#include "platform/camera/device_node_camera_access.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <map>

namespace orbly::platform {
namespace {

// The video nodes of a temporary device folder. The tests run as root, whom no open
// refuses, so the refusals are injected per node.
class CameraAccessFolder : public testing::Test {
protected:
    void touch(const std::string& name) { std::ofstream(path(name)) << ""; }
    std::string path(const std::string& name) const { return folder.path().toStdString() + "/" + name; }
    DeviceNodeCameraAccess access(std::map<std::string, int> refusals) {
        DeviceNodeCameraAccess::Options options;
        options.folder = folder.path().toStdString();
        if (!refusals.empty()) {
            options.tryOpen = [this, refusals](const std::string& node) {
                for (const auto& [name, error] : refusals) {
                    if (node == path(name)) {
                        return error;
                    }
                }
                return 0;
            };
        }
        return DeviceNodeCameraAccess(options);
    }

    QTemporaryDir folder;
};

TEST_F(CameraAccessFolder, AuthorisedUnlessEveryNodeIsRefused) {
    const struct {
        const char* name;
        std::vector<std::string> nodes;
        std::map<std::string, int> refusals;
        CameraAuthorization expected;
    } cases[] = {
        // Nothing to refuse: access is on and the start then finds no camera.
        {"no node", {}, {}, CameraAuthorization::authorized},
        {"other devices only", {"audio0", "vide"}, {{"audio0", EACCES}}, CameraAuthorization::authorized},
        {"every node EACCES", {"video0", "video1"}, {{"video0", EACCES}, {"video1", EACCES}},
         CameraAuthorization::denied},
        {"EACCES and EPERM", {"video0", "video1"}, {{"video0", EACCES}, {"video1", EPERM}},
         CameraAuthorization::denied},
        {"one of two opens", {"video0", "video1"}, {{"video0", EACCES}}, CameraAuthorization::authorized},
        {"one node opens", {"video0"}, {}, CameraAuthorization::authorized},
        // Another failure says nothing about permission.
        {"refused and gone", {"video0", "video1"}, {{"video0", EACCES}, {"video1", ENXIO}},
         CameraAuthorization::authorized},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(folder.remove());
        folder = QTemporaryDir();
        for (const auto& node : c.nodes) {
            touch(node);
        }
        EXPECT_EQ(access(c.refusals).authorizationStatus(), c.expected);
    }
}

TEST_F(CameraAccessFolder, RealOpensAndTheRequestAnswersWithTheStatus) {
    // A node that opens for reading and writing, without any injection.
    touch("video0");
    DeviceNodeCameraAccess real({folder.path().toStdString(), {}});
    EXPECT_EQ(real.authorizationStatus(), CameraAuthorization::authorized);
    // A folder that does not exist has no node.
    DeviceNodeCameraAccess missing({folder.path().toStdString() + "/missing", {}});
    EXPECT_EQ(missing.authorizationStatus(), CameraAuthorization::authorized);

    std::optional<bool> granted;
    access({{"video0", EPERM}}).requestAccess([&](bool answer) { granted = answer; });
    EXPECT_EQ(granted, false);
    access({}).requestAccess([&](bool answer) { granted = answer; });
    EXPECT_EQ(granted, true);
}

}  // namespace
}  // namespace orbly::platform
