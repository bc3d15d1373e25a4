/*
 * Feeds track reports into a fake provider and checks what the card model then shows, which
 * commands it sends back and when it uses the audio output service. Reports reach the card through
 * the now-playing service, and button presses, accessible actions and list picks go the other way,
 * into provider->sent, the service or the fake audio objects. Whether outputs are observed depends
 * on three things together: the card is on screen, it has info, and no snapshot date is set.
 */
#include "app/home/audio_output_service.h"
#include "app/home/app_now_playing_service.h"
#include "app/home/lyrics_service.h"
#include "app/home/now_playing_activity_monitor.h"
#include "app/home/now_playing_card_model.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_view_model.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/settings_store.h"
#include "kit/media/now_playing_settings.h"
#include "platform/audio/fake_audio_objects.h"
#include "platform/mpris/mpris_client.h"
#include "platform/observers/app_identity.h"
#include "platform/observers/system_events.h"
#include "tests/app/home/card_fixture.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using namespace platform;
using testing::FakeProvider;
using testing::ManualBackground;
using testing::track;

using NowPlayingCardModelTest = testing::CardFixture;

TEST_F(NowPlayingCardModelTest, EmptyCardObservesNothing) {
    card->setOnScreen(true);
    EXPECT_FALSE(card->hasInfo());
    EXPECT_FALSE(card->badge().value(QStringLiteral("shown")).toBool());
    // Being on screen isn't enough: without info the card doesn't register as a user of the
    // outputs, and a transport press sends nothing.
    EXPECT_EQ(outputs.users(), 0);
    card->pressTransport(1);
    EXPECT_TRUE(provider->sent.empty());
}

TEST_F(NowPlayingCardModelTest, PlayingContentUsesOutputsWhileOnScreen) {
    card->setOnScreen(true);
    provider->report({track(QStringLiteral("Hoppípolla"))});
    ASSERT_TRUE(card->hasInfo());
    EXPECT_EQ(outputs.users(), 1);
    provider->report({track(QStringLiteral("Glósóli"))});
    // A new track must not register a second time, or the single setOnScreen(false) below would
    // leave the count at one.
    EXPECT_EQ(outputs.users(), 1);
    card->setOnScreen(false);
    EXPECT_EQ(outputs.users(), 0);

    // The environment's contrast alone strengthens the surface, not the texts.
    const QVariantMap texts = card->opacities();
    card->setEnvironmentContrast(true);
    EXPECT_EQ(card->surface().value(QStringLiteral("borderWidth")).toDouble(), 1);
    EXPECT_EQ(card->opacities(), texts);

    // A snapshot starts no observation.
    NotchLook::shared().setSnapshotDate(QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
    card->setOnScreen(true);
    // The same state, on screen with info, gave one user above; the snapshot date alone keeps the
    // count at zero.
    EXPECT_EQ(outputs.users(), 0);
}

TEST_F(NowPlayingCardModelTest, BadgeListsAndPicks) {
    NowPlayingInfo video = track(QStringLiteral("Clip"), false, 0, 200, QStringLiteral("org.example.Video"));
    provider->report({track(QStringLiteral("Hoppípolla")), video});
    const QVariantMap badge = card->badge();
    // The second session is what makes the badge clickable, since there is now another source to
    // choose.
    EXPECT_TRUE(badge.value(QStringLiteral("clickable")).toBool());
    EXPECT_EQ(badge.value(QStringLiteral("accessibleLabel")).toString(), QStringLiteral("Playing from Spotify"));

    card->toggleList(QStringLiteral("sources"));
    ASSERT_EQ(card->openListName(), QStringLiteral("sources"));
    EXPECT_EQ(card->listLabel(), QStringLiteral("Source"));
    ASSERT_EQ(card->rows().size(), 2u);
    EXPECT_EQ(card->rows()[1].title, QStringLiteral("Video"));
    // A pick does two things: it closes the list and makes the service follow the session with
    // that bundle ID.
    card->pickSource(QStringLiteral("org.example.Video"));
    EXPECT_EQ(card->openListName(), QString());
    EXPECT_EQ(service->info()->bundleID, QStringLiteral("org.example.Video"));

    // The output list: a vanished device selects nothing and still closes the list.
    card->setOnScreen(true);
    card->toggleList(QStringLiteral("outputs"));
    EXPECT_EQ(card->listLabel(), QStringLiteral("Audio Output"));
    ASSERT_EQ(card->rows().size(), 2u);
    card->pickOutput(QStringLiteral("12"));
    EXPECT_TRUE(objects.writes.empty());
    EXPECT_EQ(card->openListName(), QString());
    card->toggleList(QStringLiteral("outputs"));
    card->pickOutput(QStringLiteral("11"));
    ASSERT_FALSE(objects.writes.empty());
    // The row's id is text, but the fake audio object must receive the device number, 11 as an
    // unsigned 32-bit value.
    EXPECT_EQ(objects.writes.back().value, FakeAudioObjects::Value(std::uint32_t{11}));
}

TEST_F(NowPlayingCardModelTest, TransportAccessibleActionsAndTheLyricsSetting) {
    provider->report({track(QStringLiteral("Hoppípolla"))});
    card->pressTransport(1);
    EXPECT_TRUE(card->performAccessibleAction(QStringLiteral("Skip Back 10 Seconds")));
    EXPECT_FALSE(card->performAccessibleAction(QStringLiteral("Louder")));
    // Two entries, not three: the unknown action returns false and sends nothing. Button 1 is the
    // middle one, play or pause.
    ASSERT_EQ(provider->sent.size(), 2u);
    EXPECT_EQ(provider->sent[0].first, NowPlayingCommand::togglePlayPause());
    EXPECT_EQ(provider->sent[1].first, NowPlayingCommand::seek(-10));
    EXPECT_EQ(card->accessibleActionNames(),
              (QStringList{QStringLiteral("Next Track"), QStringLiteral("Previous Track"),
                           QStringLiteral("Skip Forward 10 Seconds"), QStringLiteral("Skip Back 10 Seconds")}));

    EXPECT_FALSE(card->lyricsShown());
    // The toggle stores the user's choice, which lyricsShown reports; lyricsShowing also needs
    // lyrics that belong to the current track.
    card->toggleLyrics();
    EXPECT_TRUE(settings.boolValue(QString(nowPlayingLyricsShownKey)));
    // No lyrics of this track: nothing shows in place of the title.
    EXPECT_FALSE(card->lyricsShowing());

    // The swipe's glint follows the notch's feedback; an output switch replaces it while
    // it shows.
    NotchViewModel notch{NotchViewModel::Services{}};
    card->followSwipeFeedback(notch);
    notch.showSwipeFeedback(NowPlayingCommand::seek(15));
    EXPECT_EQ(card->glintMap().value(QStringLiteral("label")).toString(), QStringLiteral("+15s"));
    outputs.refresh();
    // The refresh fills the device list; the assertion guards back(), which is undefined on an
    // empty list.
    ASSERT_FALSE(outputs.devices().empty());
    outputs.select(outputs.devices().back());
    EXPECT_EQ(card->glintMap().value(QStringLiteral("kind")).toString(), QStringLiteral("output"));
}

}  // namespace
}  // namespace orbly
