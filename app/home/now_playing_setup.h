#pragma once

#include <memory>

namespace orbly {

class AppNowPlayingService;
class Clock;
class SettingsStore;
namespace platform {
class InstalledApps;
class MprisClient;
class SystemEvents;
}  // namespace platform

// The app's now-playing service with its Linux providers (the MPRIS players), its
// activity monitor and its lyrics service. The arguments outlive the service.
std::unique_ptr<AppNowPlayingService> makeNowPlayingService(platform::MprisClient& mpris,
                                                            platform::InstalledApps& apps,
                                                            platform::SystemEvents& events,
                                                            const SettingsStore& settings, const Clock& clock);

}  // namespace orbly
