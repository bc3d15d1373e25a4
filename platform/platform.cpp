#include "platform/platform.h"

#include "platform/settings/file_settings_store.h"

namespace orbly::platform {

Platform::Platform(Services services) : services_(std::move(services)) {
    if (!services_.settings) {
        services_.settings = std::make_unique<MemorySettingsStore>();
    }
}

Platform::~Platform() = default;

std::unique_ptr<Platform> Platform::createLinux() {
    Services services;
    services.settings = std::make_unique<FileSettingsStore>(FileSettingsStore::defaultPath());
    return std::make_unique<Platform>(std::move(services));
}

std::unique_ptr<Platform> Platform::createFake() {
    return std::make_unique<Platform>(Services{});
}

}  // namespace orbly::platform
