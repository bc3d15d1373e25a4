/*
 * Base fixture for tests of AgentHooksInstaller, which supplies its paths, settings, time and
 * helper program. A test writes an agent's config, runs an installer from installer(), then reads
 * back the config, the manifest and the active flag. Installers made in one test share the same
 * folders and settings, so a later one finds what an earlier one left.
 */
#pragma once

#include "app/agents/agent_hooks_installer.h"
#include "kit/agents/hook_install_manifest.h"
#include "kit/foundation/settings_store.h"
#include "tests/kit/activities/activities_test_support.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

// A home folder and a data folder in a temporary directory, a stand-in orbly-hook and an
// installer over them: no test reaches the real ~/.claude or ~/.codex.
namespace orbly::testing {

class AgentHooksFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(home);
        std::filesystem::create_directories(helper.parent_path());
        makeHelper(helper);
    }

    // Takes a path so that a test can put a second helper elsewhere and pass it to installer().
    static void makeHelper(const std::filesystem::path& path) {
        std::filesystem::create_directories(path.parent_path());
        writeBytes(path, "#!/bin/sh\nexit 0\n");
        ::chmod(path.c_str(), 0755);
    }

    PathEnvironment paths() const {
        return environmentWith({{"HOME", home.string()}, {"XDG_DATA_HOME", (dir / "data").string()}});
    }

    AgentHooksInstaller installer(QString helperPath = {}) {
        AgentHooksInstaller::Environment env;
        env.paths = paths();
        env.helperPath = helperPath.isEmpty() ? QString::fromStdString(helper.string()) : helperPath;
        env.settings = &settings;
        // The lambda and the settings pointer refer to the fixture, so an installer must not
        // outlive it. Changing now also moves the time for installers already made.
        env.now = [this] { return now; };
        env.timeZone = QTimeZone::utc();
        return AgentHooksInstaller(std::move(env));
    }

    std::filesystem::path config(CodingAgent agent) const {
        return agent == CodingAgent::claude ? home / ".claude" / "settings.json" : home / ".codex" / "config.toml";
    }
    // The mode is set by chmod after the write, so the umask does not alter it.
    void writeConfig(CodingAgent agent, const QByteArray& bytes, mode_t mode = 0644) {
        std::filesystem::create_directories(config(agent).parent_path());
        writeBytes(config(agent), bytes.toStdString());
        ::chmod(config(agent).c_str(), mode);
    }
    QByteArray configBytes(CodingAgent agent) const { return QByteArray::fromStdString(readBytes(config(agent))); }

    std::filesystem::path support() const { return dir / "data" / "Orbly" / "Agent Hooks"; }
    std::filesystem::path backups() const { return support() / "Backups"; }
    AgentHookManifest manifest() const {
        const auto path = support() / "installed.json";
        // Before anything is installed there is no file, and an empty manifest is returned.
        if (!std::filesystem::exists(path)) {
            return {};
        }
        return AgentHookManifest::decode(QByteArray::fromStdString(readBytes(path)));
    }
    bool hooksActive() const { return settings.boolValue(QStringLiteral("agentHooksActive")); }

    TempDir dir;
    // Built from dir, which must stay declared first.
    std::filesystem::path home = dir / "home";
    std::filesystem::path helper = dir / "Orbly" / "libexec" / "orbly" / "orbly-hook";
    MemorySettingsStore settings;
    // 2025-03-01 09:30:00 UTC.
    double now = 1740821400;
};

}  // namespace orbly::testing
