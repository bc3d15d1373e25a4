/*
 * Checks which concrete services the two platform factories hand out. The Linux one runs against a
 * temporary folder named by XDG_CONFIG_HOME: the test writes a setting, lets the platform go and
 * reads the file it leaves. The fake one is only asked, by dynamic_cast, for its in-memory store
 * and its fake permission probes.
 */
#include "platform/platform.h"

#include "platform/permissions/fake_permission_probes.h"
#include "platform/settings/file_settings_store.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace orbly::platform {
namespace {

TEST(Platform, LinuxSettingsLiveInTheConfigFolder) {
    orbly::testing::TempDir dir;
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied into a string before setenv runs, since changing the environment may invalidate the
    // pointer getenv returned.
    const std::string previous = saved ? saved : "";
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    {
        auto platform = Platform::createLinux();
        auto* store = dynamic_cast<FileSettingsStore*>(&platform->settings());
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->path(), dir / "Orbly" / "settings.json");
        platform->settings().setValue(QStringLiteral("hoverDelay"), 0.3);
    }
    // Dropping the platform saves what was written.
    EXPECT_NE(orbly::testing::readBytes(dir / "Orbly" / "settings.json").find("\"hoverDelay\" : 0.3"),
              std::string::npos);
    // The pointer still tells a variable that was unset from one that was set but empty, which
    // `previous` alone cannot do.
    if (saved) {
        ::setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
}

TEST(Platform, FakeKeepsEverythingInMemory) {
    auto platform = Platform::createFake();
    EXPECT_NE(dynamic_cast<MemorySettingsStore*>(&platform->settings()), nullptr);
    // Every permission the centre reads has a probe.
    PermissionProbes& probes = platform->permissions();
    EXPECT_NE(dynamic_cast<FakeMicrophoneProbe*>(probes.microphone.get()), nullptr);
    EXPECT_NE(dynamic_cast<FakeSpeechRecognitionProbe*>(probes.speechRecognition.get()), nullptr);
    EXPECT_NE(dynamic_cast<FakeAccessibilityProbe*>(probes.accessibility.get()), nullptr);
    EXPECT_NE(dynamic_cast<FakeInputMonitoringProbe*>(probes.inputMonitoring.get()), nullptr);
}

}  // namespace
}  // namespace orbly::platform
