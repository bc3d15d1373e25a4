/*
 * Builds the media service with its providers, activity monitor and lyrics, and then the card
 * model on top of it. The service takes ownership of the parts made here, while the clients,
 * settings and clock are passed by reference and must outlive what is built from them.
 */
#include "app/home/now_playing_setup.h"

#include "app/home/app_now_playing_service.h"
#include "app/home/lyrics_service.h"
#include "app/home/media_remote_adapter_provider.h"
#include "app/home/mpris_player_provider.h"
#include "app/home/now_playing_activity_monitor.h"
#include "app/home/now_playing_card_model.h"
#include "app/home/audio_output_service.h"
#include "app/shell/notch_view_model.h"
#include "platform/observers/app_identity.h"

namespace orbly {

std::unique_ptr<AppNowPlayingService> makeNowPlayingService(platform::MprisClient& mpris,
                                                            platform::InstalledApps& apps,
                                                            platform::SystemEvents& events,
                                                            const SettingsStore& settings, const Clock& clock) {
    // The resolver turns a player's desktop file id into the bundle identifier that the installed
    // apps know it by.
    auto players = std::make_unique<MprisPlayerProvider>(
        mpris,
        [&apps](const QString& desktopFileID) {
            platform::AppIdentityHints hints;
            hints.desktopFileHint = desktopFileID;
            return apps.resolve(hints).bundleID;
        },
        clock);
    // Taken before the move below, which leaves players null. Moving the unique_ptr doesn't move
    // the provider itself, so this pointer stays valid for the lyrics callback.
    MprisPlayerProvider* provider = players.get();
    std::vector<std::unique_ptr<NowPlayingProvider>> providers;
    // Any app's playback through the helper, when it is installed, ahead of the named players.
    if (auto adapter = MediaRemoteAdapterProvider::make(MediaRemoteAdapterProvider::installedHelperPath(), clock)) {
        providers.push_back(std::move(adapter));
    }
    providers.push_back(std::move(players));
    // The lyrics read the music player the provider found; both live as long as the service.
    auto lyrics = std::make_unique<LyricsService>(mpris, [provider](const QString& bundleID) {
        return provider->busName(bundleID);
    });
    auto monitor = std::make_unique<NowPlayingActivityMonitor>(events, settings);
    return std::make_unique<AppNowPlayingService>(std::move(providers), std::move(monitor), std::move(lyrics), clock);
}

std::unique_ptr<NowPlayingCardModel> makeNowPlayingCardModel(NowPlayingService* service, AudioOutputService& outputs,
                                                             SettingsStore& settings,
                                                             platform::InstalledApps& apps, const Clock& clock,
                                                             const NotchViewModel& notch) {
    // The cast gives null both for a null service and for one of another type; callers must be
    // ready for no card.
    auto* app = dynamic_cast<AppNowPlayingService*>(service);
    if (!app) {
        return nullptr;
    }
    // The card takes the notch's own look for its haptics, so that look must live as long as the
    // card.
    auto card = std::make_unique<NowPlayingCardModel>(
        NowPlayingCardModel::Services{*app, outputs, settings, apps, clock, &notch.look()});
    // Done before the card is handed out, so its first reading already has the notch's current
    // swipe.
    card->followSwipeFeedback(notch);
    return card;
}

}  // namespace orbly
