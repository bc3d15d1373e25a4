/*
 * Sets up a now-playing card over real services whose surroundings are fakes: a provider, a sound
 * system, system events, a media player client and installed apps. The constructor fills the sound
 * system, hands the provider, monitor and lyrics to the now-playing service, starts it and only
 * then builds the card on top. A derived test acts through the fakes and the clock and reads the
 * result from the card.
 */
#pragma once

#include "app/home/audio_output_service.h"
#include "app/home/app_now_playing_service.h"
#include "app/home/lyrics_service.h"
#include "app/home/now_playing_activity_monitor.h"
#include "app/home/now_playing_card_model.h"
#include "app/shell/notch_look.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/settings_store.h"
#include "platform/audio/fake_audio_objects.h"
#include "platform/mpris/mpris_client.h"
#include "platform/observers/app_identity.h"
#include "platform/observers/system_events.h"
#include "tests/app/home/now_playing_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace orbly::testing {

using namespace platform;

constexpr AudioAddress kDevices{AudioSelector::devices};
constexpr AudioAddress kDefaultOutput{AudioSelector::defaultOutput};
constexpr AudioAddress kStreams{AudioSelector::streams, AudioScope::output, 0};

// The card over the real now-playing and output services, driven by a fake provider and a
// fake sound system.
class CardFixture : public ::testing::Test {
protected:
    CardFixture() {
        objects.set(kAudioSystemObject, kDefaultOutput, std::uint32_t{10}, true);
        objects.set(kAudioSystemObject, AudioAddress{AudioSelector::defaultSystemOutput}, std::uint32_t{10}, true);
        std::vector<std::uint32_t> ids;
        // Both devices get every property the output service asks about, so both can be listed: 10
        // is built in with stream 1000, 11 is on USB with stream 1100.
        for (const auto& [id, name] : {std::pair{10u, "Speakers"}, std::pair{11u, "Desk Headset"}}) {
            objects.set(id, kStreams, std::vector<std::uint32_t>{id * 100});
            objects.set(id, {AudioSelector::uid}, QStringLiteral("uid-%1").arg(id));
            objects.set(id, {AudioSelector::name}, QString::fromLatin1(name));
            objects.set(id, {AudioSelector::transport}, id == 10 ? AudioTransport::builtIn : AudioTransport::usb);
            objects.set(id, {AudioSelector::hidden}, std::uint32_t{0});
            ids.push_back(id);
        }
        objects.set(kAudioSystemObject, kDevices, ids);

        std::vector<std::unique_ptr<NowPlayingProvider>> providers;
        auto fake = std::make_unique<FakeProvider>(QStringLiteral("Players"), false, true);
        // The pointer is taken before ownership moves to the service, and it is valid for as long
        // as the service lives.
        provider = fake.get();
        providers.push_back(std::move(fake));
        auto monitor = std::make_unique<NowPlayingActivityMonitor>(events, settings);
        // The bus name is read when lyrics are wanted, not here, so a test can set lyricsBus after
        // the fixture is built.
        auto lyrics = std::make_unique<LyricsService>(
            client, [this](const QString&) { return lyricsBus; }, background.executor());
        service = std::make_unique<AppNowPlayingService>(std::move(providers), std::move(monitor), std::move(lyrics),
                                                         clock, background.executor());
        service->start();
        // The first app has two different identifiers and a name ending in ".APP", while the
        // second uses one identifier for both and a plain name.
        apps.apps = {{QStringLiteral("com.spotify.client"), QStringLiteral("spotify"), QStringLiteral("Spotify.APP"), {}},
                     {QStringLiteral("org.example.Video"), QStringLiteral("org.example.Video"), QStringLiteral("Video"), {}}};
        card = std::make_unique<NowPlayingCardModel>(
            NowPlayingCardModel::Services{*service, outputs, settings, apps, clock});
    }
    // The card goes before the shared look is reset, so it does not react to the reset. The look
    // outlives the test, and a snapshot date left in it would reach the next one.
    ~CardFixture() override {
        card.reset();
        NotchLook::shared().setSnapshotDate({});
    }

    // The music player's bus name for lyrics; none reads nothing.
    std::optional<QString> lyricsBus;
    ManualClock clock{1000, 1.7e9};
    MemorySettingsStore settings;
    FakeSystemEvents events;
    FakeMprisClient client;
    ManualBackground background;
    FakeAudioObjects objects;
    // The scheduler drops its calls, so the mark left by a switch is not cleared with time here.
    // Refusals are silent.
    AudioOutputService outputs{objects, {[](int, std::function<void()>) {}, [] {}, QLocale::c()}};
    FakeInstalledApps apps;
    FakeProvider* provider = nullptr;
    std::unique_ptr<AppNowPlayingService> service;
    // Declared after the services it refers to, so that it is built from live ones and destroyed
    // before them.
    std::unique_ptr<NowPlayingCardModel> card;
};

}  // namespace orbly::testing
