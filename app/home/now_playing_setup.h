#pragma once

#include <memory>

namespace orbly {

class AppNowPlayingService;
class AudioOutputService;
class Clock;
class NotchViewModel;
class NowPlayingCardModel;
class NowPlayingService;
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

// The home tab's now-playing card over the app's now-playing service, the app's output
// list and the notch's swipe feedback; none when the service is not the app's (a stand-in
// has nothing the card reads). The arguments outlive the card.
std::unique_ptr<NowPlayingCardModel> makeNowPlayingCardModel(NowPlayingService* service, AudioOutputService& outputs,
                                                             SettingsStore& settings,
                                                             platform::InstalledApps& apps, const Clock& clock,
                                                             const NotchViewModel& notch);

}  // namespace orbly
