#include "platform/platform.h"

#include "platform/settings/file_settings_store.h"

namespace orbly::platform {

Platform::Platform(Services services) : services_(std::move(services)) {
    if (!services_.settings) {
        services_.settings = std::make_unique<MemorySettingsStore>();
    }
    if (!services_.screens) {
        services_.screens = std::make_unique<FakeScreenService>();
    }
    if (!services_.pointer) {
        services_.pointer = std::make_unique<FakePointerMonitor>();
    }
    if (!services_.panels) {
        services_.panels = std::make_unique<FakePanelWindowSystem>();
    }
    if (!services_.instance) {
        services_.instance = std::make_unique<FakeSingleInstance>();
    }
}

Platform::~Platform() = default;

std::unique_ptr<Platform> Platform::createLinux() {
    Services services;
    services.settings = std::make_unique<FileSettingsStore>(FileSettingsStore::defaultPath());
    services.screens = std::make_unique<QtScreenService>();
    services.pointer = std::make_unique<X11PointerMonitor>();
    services.panels = std::make_unique<X11PanelWindowSystem>();
    services.instance = std::make_unique<DBusSingleInstance>();
    return std::make_unique<Platform>(std::move(services));
}

std::unique_ptr<Platform> Platform::createFake() {
    return std::make_unique<Platform>(Services{});
}

}  // namespace orbly::platform
