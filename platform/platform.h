#pragma once

#include "kit/foundation/settings_store.h"

#include <memory>

namespace orbly::platform {

// The platform services the app uses, built once at start and handed down; nothing
// reaches for a global instead. Each service is an interface with a Linux backend and a
// fake beside it: the settings store has FileSettingsStore and MemorySettingsStore.
class Platform {
public:
    struct Services {
        std::unique_ptr<SettingsStore> settings;
    };

    explicit Platform(Services services);
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // The Linux backends: settings in $XDG_CONFIG_HOME/Orbly/settings.json.
    static std::unique_ptr<Platform> createLinux();
    // Fakes only, for tests: nothing touches the disk or the desktop.
    static std::unique_ptr<Platform> createFake();

    SettingsStore& settings() const { return *services_.settings; }

private:
    Services services_;
};

}  // namespace orbly::platform
