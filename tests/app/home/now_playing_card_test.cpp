/*
 * Checks the pure functions behind the now-playing card, its scrub bar and its lyrics lines,
 * mostly with tables of inputs and expected results, then steps two timer-driven models by hand. A
 * PlaybackPosition is a sample: elapsed time, duration, whether it plays, and the uptime at which
 * it was taken; the current playhead is worked out from it. Static functions take the present
 * moment as an argument, and the models read a ManualClock that the tests advance. Timers are
 * inspected, not waited for, so redrawDue is called directly where a timer would fire.
 */
#include "app/home/lyrics_lines.h"
#include "app/home/now_playing_card.h"
#include "app/home/scrub_bar.h"
#include "kit/foundation/clock.h"
#include "tests/app/home/now_playing_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orbly {
namespace {

using Card = std::optional<NowPlayingCard::OpenList>;
using NowPlayingCard::OpenList;
using testing::track;

// U+2212, the real minus sign; a label built with an ASCII hyphen would not compare equal.
const QString kMinus = QStringLiteral("\u2212");

AudioOutputDevice device(std::uint32_t id, const char* name, std::uint32_t transport = AudioTransport::usb) {
    AudioOutputDevice d;
    d.id = id;
    d.name = QString::fromUtf8(name);
    d.transport = transport;
    d.outputChannels = 2;
    return d;
}

TEST(NowPlayingCard, SurfaceTintAndContrast) {
    // A tint counts only when the switch is on and a colour exists; if either is missing, the
    // colour is white and the first surface value drops from 0.12 to 0.04. Contrast raises all
    // three values, for example 0.04, 0.20, 0.5 to 0.08, 0.45, 1, and one of the two contrast
    // flags is enough.
    const struct {
        bool tintEnabled;
        std::optional<RGBColor> tint;
        bool environment;
        bool increase;
        NowPlayingCard::Surface surface;
        QColor color;
    } cases[] = {
        {true, RGBColor(1, 0, 0), false, false, {0.12, 0.20, 0.5}, QColor(255, 0, 0)},
        {true, RGBColor(1, 0, 0), false, true, {0.20, 0.45, 1}, QColor(255, 0, 0)},
        // The environment's contrast alone changes the surface the same way.
        {true, RGBColor(1, 0, 0), true, false, {0.20, 0.45, 1}, QColor(255, 0, 0)},
        {true, std::nullopt, false, false, {0.04, 0.20, 0.5}, QColor(255, 255, 255)},
        {false, RGBColor(1, 0, 0), false, false, {0.04, 0.20, 0.5}, QColor(255, 255, 255)},
        {false, RGBColor(1, 0, 0), true, true, {0.08, 0.45, 1}, QColor(255, 255, 255)},
    };
    for (const auto& c : cases) {
        const bool tinted = NowPlayingCard::isTinted(c.tintEnabled, c.tint);
        // isTinted and highContrast first reduce the inputs to two booleans, and surface sees
        // nothing else. tintColor takes the raw inputs and has its own fallback to white.
        EXPECT_EQ(NowPlayingCard::surface(tinted, NowPlayingCard::highContrast(c.environment, c.increase)), c.surface)
            << c.tintEnabled << c.environment << c.increase;
        EXPECT_EQ(NowPlayingCard::tintColor(c.tintEnabled, c.tint), c.color);
    }
    // Texts and placeholders follow the system flag only.
    EXPECT_EQ(NowPlayingCard::secondaryOpacity(false), 0.56);
    EXPECT_EQ(NowPlayingCard::secondaryOpacity(true), 0.80);
    EXPECT_EQ(NowPlayingCard::placeholderFill(false), 0.045);
    EXPECT_EQ(NowPlayingCard::placeholderSymbolOpacity(true), 0.60);
}

TEST(NowPlayingCard, SubtitleAndMatchingLyrics) {
    NowPlayingInfo info = track(QStringLiteral("Song"));
    // The subtitle is a single field, not a join: the artist, else the album, else an empty
    // string.
    EXPECT_EQ(NowPlayingCard::subtitle(info), QStringLiteral("Sigur Rós"));
    info.artist.clear();
    EXPECT_EQ(NowPlayingCard::subtitle(info), QStringLiteral("Ágætis byrjun"));
    info.album.clear();
    EXPECT_EQ(NowPlayingCard::subtitle(info), QString());

    const Lyrics lyrics{PlainLyrics(u"one\ntwo")};
    const NowPlayingInfo shown = track(QStringLiteral("New"));
    const NowPlayingInfo previous = track(QStringLiteral("Old"));
    // The key names the track the lyrics were loaded for. It has to equal the key of the shown
    // track, because lyrics of the last track can still be held when the next one appears.
    EXPECT_EQ(NowPlayingCard::matchingLyrics(lyrics, shown.trackKey(), shown), lyrics);
    // Lyrics of the previous track, or none loaded: no lyrics (the toggle hides).
    EXPECT_EQ(NowPlayingCard::matchingLyrics(lyrics, previous.trackKey(), shown), std::nullopt);
    EXPECT_EQ(NowPlayingCard::matchingLyrics(lyrics, std::nullopt, shown), std::nullopt);
}

TEST(NowPlayingCard, SwipeGlintsAndTheOutputGlint) {
    // Seconds are cut toward zero, so -10.7 gives 10 where rounding would give 11, and the sign is
    // put in front as text. Infinity has no integer value, and converting it would be undefined,
    // so it shows as 0. Commands other than seek, next and previous get the plain circle and no
    // label.
    const struct {
        NowPlayingCommand command;
        const char* symbol;
        QString label;
    } cases[] = {
        {NowPlayingCommand::seek(15), "goforward", QStringLiteral("+15s")},
        {NowPlayingCommand::seek(-10.7), "gobackward", kMinus + QStringLiteral("10s")},
        {NowPlayingCommand::seek(0.4), "goforward", QStringLiteral("+0s")},
        {NowPlayingCommand::seek(std::numeric_limits<double>::infinity()), "goforward", QStringLiteral("+0s")},
        {NowPlayingCommand::nextTrack(), "forward.end.fill", QStringLiteral("NEXT")},
        {NowPlayingCommand::previousTrack(), "backward.end.fill", QStringLiteral("PREV")},
        {NowPlayingCommand::togglePlayPause(), "circle.fill", QString()},
        {NowPlayingCommand::setPosition(60), "circle.fill", QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SwipeGlint::symbolName(c.command), QString::fromLatin1(c.symbol)) << c.command.seconds;
        EXPECT_EQ(SwipeGlint::label(c.command), c.label) << c.command.seconds;
    }

    // An output switch replaces the swipe glint; once it clears, a fresh swipe shows again.
    const auto speakers = device(7, "Speakers");
    const auto swipe = NowPlayingCommand::nextTrack();
    using Glint = NowPlayingCard::Glint;
    // The result is a variant: the device wins when both are present, and monostate means that
    // there is nothing to show.
    EXPECT_EQ(NowPlayingCard::glint(speakers, swipe), Glint(speakers));
    EXPECT_EQ(NowPlayingCard::glint(std::nullopt, swipe), Glint(swipe));
    EXPECT_EQ(NowPlayingCard::glint(std::nullopt, std::nullopt), Glint(std::monostate{}));
    EXPECT_EQ(OutputGlint::accessibleLabel(speakers), QStringLiteral("Output switched to Speakers"));
}

TEST(NowPlayingCard, ListsOpenToggleAndClose) {
    // The state is one optional, so two lists can't be open at once: toggling the open list clears
    // it, and toggling the other overwrites it.
    const struct {
        Card open;
        OpenList toggled;
        Card result;
    } cases[] = {
        {std::nullopt, OpenList::outputs, OpenList::outputs},
        {OpenList::outputs, OpenList::outputs, std::nullopt},
        // The badge while the output list is open: the catcher lies over it, and a toggle
        // of another list opens that one.
        {OpenList::outputs, OpenList::sources, OpenList::sources},
        {OpenList::sources, OpenList::sources, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NowPlayingCard::toggleList(c.open, c.toggled), c.result);
    }
    EXPECT_EQ(NowPlayingCard::openListFromString(QStringLiteral("sources")), OpenList::sources);
    // An unknown name gives no list instead of falling back to one of the two.
    EXPECT_EQ(NowPlayingCard::openListFromString(QStringLiteral("other")), std::nullopt);

    // Four rows still fit the viewport; the fifth makes the list scroll.
    EXPECT_FALSE(CardList::scrolls(4));
    EXPECT_TRUE(CardList::scrolls(5));
    EXPECT_EQ(CardList::viewportHeight, 104);
    // B entered before A's exit arrives stays lit; A's own exit clears it.
    EXPECT_EQ(CardList::hoveredAfterExit(QStringLiteral("B"), QStringLiteral("A")), QStringLiteral("B"));
    EXPECT_EQ(CardList::hoveredAfterExit(QStringLiteral("A"), QStringLiteral("A")), std::nullopt);
}

TEST(NowPlayingCard, SourceRowsOthersAndBadge) {
    // The four sessions cover the cases a row must handle: the current session, one without an
    // artist, an ordinary other one, and an adapter session without a bundle ID.
    NowPlayingInfo spotify = track(QStringLiteral("Hoppípolla"));
    NowPlayingInfo music = track(QStringLiteral("Song"), false, 0, 200, QStringLiteral("com.apple.Music"),
                                 NowPlayingInfo::Source::music);
    music.artist.clear();
    NowPlayingInfo video = track(QStringLiteral("Clip"), false, 0, 200, QStringLiteral("org.example.Video"));
    NowPlayingInfo adapter = track(QStringLiteral("Radio"), false, 0, 200, std::nullopt, NowPlayingInfo::Source::adapter);
    const std::vector<NowPlayingInfo> sessions{spotify, music, video, adapter};

    // Drops the current session and keeps the order of the rest, so the front one is stable from
    // call to call.
    const auto others = NowPlayingCard::others(sessions, spotify);
    ASSERT_EQ(others.size(), 3u);
    EXPECT_EQ(others.front().bundleID, QStringLiteral("com.apple.Music"));  // the first other, behind

    // The lookups receive the optional ID itself, so the caller decides what an app without one is
    // called.
    const auto name = [](const std::optional<QString>& id) { return id ? id->toUpper() : QStringLiteral("Unknown App"); };
    // Finds an icon for one app only, so the rows below show both an icon that is present and a
    // missing one.
    const auto icon = [](const std::optional<QString>& id) -> std::optional<QIcon> {
        if (id == QStringLiteral("com.spotify.client")) {
            return QIcon();
        }
        return std::nullopt;
    };
    const auto rows = NowPlayingCard::sourceRows(sessions, spotify, name, icon);
    // A row's id is the bundle ID, or the source's name when there is none, as in the last row.
    // The detail joins title and artist with a dash; for the session whose artist was cleared it
    // is the title alone, with no dash left hanging.
    const std::vector<CardListRow> expected{
        {QStringLiteral("com.spotify.client"), std::nullopt, QIcon(), QStringLiteral("COM.SPOTIFY.CLIENT"),
         QStringLiteral("Hoppípolla \u2014 Sigur Rós"), true},
        {QStringLiteral("com.apple.Music"), std::nullopt, std::nullopt, QStringLiteral("COM.APPLE.MUSIC"),
         QStringLiteral("Song"), false},
        {QStringLiteral("org.example.Video"), std::nullopt, std::nullopt, QStringLiteral("ORG.EXAMPLE.VIDEO"),
         QStringLiteral("Clip \u2014 Sigur Rós"), false},
        {QStringLiteral("adapter"), std::nullopt, std::nullopt, QStringLiteral("Unknown App"),
         QStringLiteral("Radio \u2014 Sigur Rós"), false},
    };
    EXPECT_EQ(rows, expected);
    // The tooltip joins title and detail with a dash, while the accessible label uses a comma.
    EXPECT_EQ(CardList::tooltip(rows[0]), QStringLiteral("COM.SPOTIFY.CLIENT \u2014 Hoppípolla \u2014 Sigur Rós"));
    EXPECT_EQ(CardList::accessibleLabel(rows[1]), QStringLiteral("COM.APPLE.MUSIC, Song"));

    // The second argument tells whether there are other sessions. Without them the badge can't be
    // clicked and its tooltip is only the app's name, but the accessible label reads the same
    // either way.
    const auto withOthers = SourceBadge::look(QStringLiteral("Spotify"), true);
    EXPECT_TRUE(withOthers.clickable);
    EXPECT_EQ(withOthers.tooltip, QStringLiteral("Playing from Spotify. Click to choose the source."));
    EXPECT_EQ(withOthers.accessibleHint, QStringLiteral("Choose which app Orbly follows"));
    const auto alone = SourceBadge::look(QStringLiteral("Spotify"), false);
    EXPECT_FALSE(alone.clickable);
    EXPECT_EQ(alone.tooltip, QStringLiteral("Spotify"));
    EXPECT_EQ(alone.accessibleLabel, QStringLiteral("Playing from Spotify"));
}

TEST(NowPlayingCard, OutputRowsButtonAndPick) {
    const std::vector<AudioOutputDevice> devices{device(10, "Speakers", AudioTransport::builtIn),
                                                 device(11, "Desk Headset", AudioTransport::usb),
                                                 device(12, "Living Room TV", AudioTransport::hdmi)};
    const auto rows = NowPlayingCard::outputRows(devices, 11u);
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The id is the device number in decimal text, the form in which a pick later comes back
        // to pickedDevice.
        EXPECT_EQ(rows[i].id, QString::number(devices[i].id));
        // The expected symbol is computed with the same classifier, so this checks that a row
        // passes its own name and transport on, not which symbol a kind of device has.
        EXPECT_EQ(rows[i].symbol, symbolName(AudioOutputList::classify(devices[i].name, devices[i].transport)));
        EXPECT_EQ(rows[i].title, devices[i].name);
        EXPECT_EQ(rows[i].detail, std::nullopt);
        EXPECT_EQ(rows[i].selected, i == 1);
    }
    // Without a current device no row may be marked, not even the first.
    const auto unselected = NowPlayingCard::outputRows(devices, std::nullopt);
    EXPECT_TRUE(std::none_of(unselected.begin(), unselected.end(), [](const CardListRow& row) { return row.selected; }));

    const struct {
        std::optional<std::uint32_t> currentID;
        QString symbol;
        QString tooltip;
        QString value;
    } buttons[] = {
        {11u, symbolName(AudioOutputList::classify(u"Desk Headset", AudioTransport::usb)),
         QStringLiteral("Output: Desk Headset"), QStringLiteral("Desk Headset")},
        // The current device is not listed, or there is none.
        {99u, QStringLiteral("speaker.wave.2.fill"), QStringLiteral("Audio Output"), QString()},
        {std::nullopt, QStringLiteral("speaker.wave.2.fill"), QStringLiteral("Audio Output"), QString()},
    };
    for (const auto& b : buttons) {
        // The current device is looked up by ID in the list. An ID that isn't there, such as 99,
        // gives an empty optional just like having no ID, so both end in the general symbol and
        // tooltip and an empty value.
        const auto current = OutputButton::current(devices, b.currentID);
        EXPECT_EQ(OutputButton::symbol(current), b.symbol);
        EXPECT_EQ(OutputButton::tooltip(current), b.tooltip);
        EXPECT_EQ(OutputButton::accessibleValue(current), b.value);
    }

    EXPECT_EQ(NowPlayingCard::pickedDevice(devices, QStringLiteral("12")), devices[2]);
    // A device that vanished meanwhile selects nothing.
    EXPECT_EQ(NowPlayingCard::pickedDevice(devices, QStringLiteral("13")), std::nullopt);
    // The text has to match a row's id exactly. Read as a number, 012 would be 12 and would pick
    // the TV.
    EXPECT_EQ(NowPlayingCard::pickedDevice(devices, QStringLiteral("012")), std::nullopt);
}

TEST(NowPlayingCard, TransportToggleAndAccessibleActions) {
    const auto playing = NowPlayingCard::transportButtons(true);
    // The order is fixed as previous, toggle, next, and callers address the buttons by index, so a
    // reordering would send the wrong command.
    EXPECT_EQ(playing[0], (NowPlayingCard::TransportButton{QStringLiteral("Previous Track"), QStringLiteral("backward.fill"),
                                                           13, NowPlayingCommand::previousTrack()}));
    EXPECT_EQ(playing[1].text, QStringLiteral("Pause"));
    EXPECT_EQ(playing[1].symbol, QStringLiteral("pause.fill"));
    EXPECT_EQ(playing[1].symbolSize, 17);
    EXPECT_EQ(NowPlayingCard::transportButtons(false)[1].symbol, QStringLiteral("play.fill"));
    // The middle button sends the same toggle command in both states; only its text and symbol
    // follow the playing flag.
    EXPECT_EQ(NowPlayingCard::transportButtons(false)[1].command, NowPlayingCommand::togglePlayPause());
    EXPECT_EQ(playing[2].command, NowPlayingCommand::nextTrack());

    // The label names what a press will do, not the state: while lyrics show, it says Hide Lyrics.
    EXPECT_EQ(NowPlayingCard::lyricsToggle(true),
              (NowPlayingCard::LyricsToggle{QStringLiteral("quote.bubble.fill"), QStringLiteral("Hide Lyrics"), true}));
    EXPECT_EQ(NowPlayingCard::lyricsToggle(false),
              (NowPlayingCard::LyricsToggle{QStringLiteral("quote.bubble"), QStringLiteral("Show Lyrics"), false}));

    // Accessible actions are matched by name, and these four are the ones that card models offer.
    // Pause is the text of a transport button, not such an action, so it gives no command.
    const struct {
        const char* name;
        std::optional<NowPlayingCommand> command;
    } actions[] = {
        {"Next Track", NowPlayingCommand::nextTrack()},
        {"Previous Track", NowPlayingCommand::previousTrack()},
        {"Skip Forward 10 Seconds", NowPlayingCommand::seek(10)},
        {"Skip Back 10 Seconds", NowPlayingCommand::seek(-10)},
        {"Pause", std::nullopt},
    };
    for (const auto& a : actions) {
        EXPECT_EQ(NowPlayingCard::accessibleCommand(QString::fromLatin1(a.name)), a.command) << a.name;
    }
}

TEST(NowPlayingCard, ObservationBeginsOnceAndAsksForLyricsOnChanges) {
    using Effects = NowPlayingCard::Observation::Effects;
    const NowPlayingInfo first = track(QStringLiteral("One"));
    // Shares the first track's key but differs in playing state and playhead, neither of which may
    // cause a new lyrics request.
    NowPlayingInfo paused = first;
    paused.isPlaying = false;
    paused.elapsed = 42;
    const NowPlayingInfo second = track(QStringLiteral("Two"));
    NowPlayingInfo otherPlayer = second;
    otherPlayer.bundleID = QStringLiteral("org.example.Player");

    NowPlayingCard::Observation card;
    // The three effects are begin, end and ask for lyrics. The rows share one Observation, so
    // their order matters: each expects the state left by the row above. "Back" begins again only
    // because the lost track ended the observation before it, and the last row ends nothing
    // because the snapshot rows never began one.
    const struct {
        const char* what;
        bool onScreen;
        std::optional<NowPlayingInfo> info;
        bool snapshot;
        Effects effects;
    } steps[] = {
        {"empty card observes nothing", true, std::nullopt, false, {}},
        {"playing content appears", true, first, false, {true, false, true}},
        {"same track, other playhead", true, paused, false, {}},
        {"new track key", true, second, false, {false, false, true}},
        {"new player", true, otherPlayer, false, {false, false, true}},
        {"service lost its track", true, std::nullopt, false, {false, true, false}},
        {"back: begins again", true, first, false, {true, false, true}},
        {"panel closed", false, first, false, {false, true, false}},
        {"snapshot: nothing started", true, first, true, {}},
        {"snapshot: nothing asked", true, second, true, {}},
        {"snapshot leaves: nothing to end", false, second, true, {}},
    };
    for (const auto& s : steps) {
        // update both returns the effects and moves the state on, so it must run exactly once for
        // each step.
        EXPECT_EQ(card.update(s.onScreen, s.info, s.snapshot), s.effects) << s.what;
    }
}

TEST(ScrubBar, FractionsTextsAndAccessibleValue) {
    const double now = 1000;
    // The first row: 30 s plus 12 s since the sample is 42 s, 42 / 200 is 0.21, and 158 s remain,
    // shown as 2:38. A paused sample doesn't age. 190 + 60 is held at the duration of 200, and a
    // sample 5 s in the future counts as just taken, not as 25 s. In the hours row 7200 - 3599
    // leaves 3601 s, or 1:00:01.
    const struct {
        const char* what;
        std::optional<PlaybackPosition> position;
        std::optional<double> fraction;
        const char* elapsed;
        const char* remaining;
    } cases[] = {
        {"playing, sampled 12 s ago", PlaybackPosition(30, 200, true, now - 12), 0.21, "0:42", "2:38"},
        {"paused", PlaybackPosition(30, 200, false, now - 12), 0.15, "0:30", "2:50"},
        {"past the end", PlaybackPosition(190, 200, true, now - 60), 1.0, "3:20", "0:00"},
        {"sampled in the future", PlaybackPosition(30, 200, true, now + 5), 0.15, "0:30", "2:50"},
        {"hours on the right", PlaybackPosition(3599, 7200, false, now), 3599.0 / 7200, "59:59", "1:00:01"},
        {"no duration", PlaybackPosition(30, std::nullopt, true, now), std::nullopt, "", ""},
        {"no position", std::nullopt, std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        const auto fraction = ScrubBar::playedFraction(c.position, now);
        // This must be an assertion: if only one side had a value, the dereferences below would be
        // undefined.
        ASSERT_EQ(fraction.has_value(), c.fraction.has_value()) << c.what;
        if (!fraction) {
            continue;
        }
        EXPECT_NEAR(*fraction, *c.fraction, 1e-12) << c.what;
        // A fraction exists only when there is a duration, so reading the duration here is allowed
        // after the check above.
        const auto texts = ScrubBar::texts(*fraction, *c.position->duration);
        EXPECT_EQ(texts.elapsed, QString::fromLatin1(c.elapsed)) << c.what;
        EXPECT_EQ(texts.remaining, QString::fromLatin1(c.remaining)) << c.what;
    }
    // The second time is the full duration, 200 s, and not the time that remains.
    EXPECT_EQ(ScrubBar::accessibleValue(0.21, 200), QStringLiteral("0:42 of 3:20"));
}

TEST(ScrubBar, DragFractionsAndReleases) {
    // The fraction is x divided by the width, with the width taken as at least 1 and the result
    // held between 0 and 1. So 0.4 on a bar 0.5 wide gives 0.4, not 0.8, and a width of 0 gives 3
    // / 1, held at 1, without a division by zero.
    const struct {
        double x;
        double width;
        double fraction;
    } drags[] = {
        {-30, 200, 0},   // left of the bar
        {260, 200, 1},   // right of it
        {50, 200, 0.25},
        {0.4, 0.5, 0.4},  // a bar narrower than 1 pt takes x itself
        {3, 0, 1},
    };
    for (const auto& d : drags) {
        EXPECT_EQ(ScrubBar::dragFraction(d.x, d.width), d.fraction) << d.x << " " << d.width;
    }
    EXPECT_EQ(ScrubBar::release(0, 200), NowPlayingCommand::setPosition(0));
    EXPECT_EQ(ScrubBar::release(1, 200), NowPlayingCommand::setPosition(200));
    // The fraction is turned into seconds here: 0.25 of 240 is 60.
    EXPECT_EQ(ScrubBar::release(0.25, 240), NowPlayingCommand::setPosition(60));
    EXPECT_EQ(ScrubBar::release(0.25, std::nullopt), std::nullopt);
    // NaN needs its own check, since every ordering comparison with it is false and a clamp can
    // let it through to the player.
    EXPECT_EQ(ScrubBar::release(std::nan(""), 240), std::nullopt);
}

TEST(ScrubBar, ModelTicksOnlyWhilePlayingWithoutASnapshot) {
    ManualClock clock(1000, 1.7e9);
    std::vector<NowPlayingCommand> sent;
    // The callback holds a reference to sent, which is declared first and therefore outlives the
    // model.
    ScrubBarModel bar(clock, [&sent](const NowPlayingCommand& c) { sent.push_back(c); });

    // No duration: the placeholder, nothing interactive, nothing sent.
    bar.setPosition(PlaybackPosition(30, std::nullopt, true, 1000));
    EXPECT_FALSE(bar.hasDuration());
    EXPECT_FALSE(bar.tickTimer().isActive());
    // Both kinds of input are dropped: the release, which needs a duration to find a position, and
    // the relative skip too.
    bar.release(50, 200);
    bar.increment();
    EXPECT_TRUE(sent.empty());

    bar.setPosition(PlaybackPosition(30, 240, true, 1000));
    EXPECT_TRUE(bar.tickTimer().isActive());
    EXPECT_EQ(bar.tickTimer().interval(), 1000);
    clock.advance(12);
    // No event loop runs, so the tick timer hasn't fired; the text is right because it is worked
    // out from the sample and the clock when read: 30 + 12 = 42.
    EXPECT_EQ(bar.elapsedText(), QStringLiteral("0:42"));
    bar.setSnapshot(true);
    EXPECT_FALSE(bar.tickTimer().isActive());
    bar.setSnapshot(false);
    // A sample taken at the clock's present time, paused at 42 s; the last check of this test
    // relies on that playhead.
    bar.setPosition(PlaybackPosition(42, 240, false, clock.uptime()));
    EXPECT_FALSE(bar.tickTimer().isActive());

    // The drag shows the pointer's place and sends only at the end.
    bar.dragTo(300, 200);
    EXPECT_TRUE(bar.dragging());
    // 300 on a bar 200 wide is held at 1, so the remaining time reads zero although the player is
    // still at 42 s.
    EXPECT_EQ(bar.fraction(), 1);
    EXPECT_EQ(bar.remainingText(), QStringLiteral("0:00"));
    EXPECT_TRUE(sent.empty());
    // The release uses its own point, not the last dragged one: 50 / 200 of 240 s is 60, where the
    // drag's place would have sent 240.
    bar.release(50, 200);
    EXPECT_FALSE(bar.dragging());
    bar.increment();
    bar.decrement();
    EXPECT_EQ(sent, (std::vector<NowPlayingCommand>{NowPlayingCommand::setPosition(60), NowPlayingCommand::seek(10),
                                                    NowPlayingCommand::seek(-10)}));
    // Sending a command doesn't move the model's own position: it stays at 42 s until a new sample
    // is set, although a jump to 60 was sent.
    EXPECT_EQ(bar.accessibleValue(), QStringLiteral("0:42 of 4:00"));
}

// Names each line after its time, so an expected text such as "at 5" tells at once which line was
// chosen.
SyncedLyrics syncedAt(std::initializer_list<double> times) {
    QList<LyricLine> lines;
    for (const double t : times) {
        lines.append({t, QStringLiteral("at %1").arg(t)});
    }
    return SyncedLyrics(lines);
}

TEST(LyricsLines, MomentsOfSyncedAndPlainLyrics) {
    const Lyrics synced{syncedAt({2, 5, 9})};
    QString ten;
    for (int i = 0; i < 10; ++i) {
        ten += QStringLiteral("line %1\n").arg(i);
    }
    const Lyrics plain{PlainLyrics(ten)};
    const double now = 500;
    const struct {
        const char* what;
        const Lyrics& lyrics;
        std::optional<PlaybackPosition> position;
        const char* current;
        const char* next;
    } cases[] = {
        {"synced at 4 s playing", synced, PlaybackPosition(4, 200, true, now), "at 2", "at 5"},
        {"synced 3 s after a sample at 4 s", synced, PlaybackPosition(4, 200, true, now - 3), "at 5", "at 9"},
        {"synced at 1 s", synced, PlaybackPosition(1, 200, true, now), "\u266A", "at 2"},
        {"synced after the last line", synced, PlaybackPosition(30, 200, false, now), "at 9", ""},
        {"synced without position", synced, std::nullopt, "\u266A", "at 2"},
        {"synced without duration", synced, PlaybackPosition(6, std::nullopt, false, now), "at 5", "at 9"},
        {"plain at 35 %", plain, PlaybackPosition(70, 200, false, now), "line 3", "line 4"},
        {"plain at 100 %", plain, PlaybackPosition(200, 200, false, now), "line 9", ""},
        {"plain without duration", plain, PlaybackPosition(70, std::nullopt, false, now), "line 0", "line 1"},
    };
    for (const auto& c : cases) {
        const auto moment = LyricsLines::moment(c.lyrics, c.position, now);
        EXPECT_EQ(moment.shownCurrent(), QString::fromUtf8(c.current)) << c.what;
        EXPECT_EQ(moment.next, QString::fromUtf8(c.next)) << c.what;
    }
    // A control character separates the two parts, so pairs such as "ab", "c" and "a", "bc" don't
    // end up with the same key.
    EXPECT_EQ((LyricsLines::Moment{QStringLiteral("a"), QStringLiteral("b")}.key()), QStringLiteral("a\u001Fb"));
}

TEST(LyricsLines, SyncedLinesRedrawByOneTimerAtTheSchedule) {
    const LyricsSchedule schedule{syncedAt({2, 5, 9}), PlaybackPosition(4, 200, true, 100)};
    const auto entries = schedule.entries(100);
    ASSERT_EQ(entries.size(), 3u);
    // The playhead is at 4 s when the uptime is 100, so the lines at 5 and 9 are due 1 s and 5 s
    // later. Each entry comes 0.02 s after that, so that a redraw finds the new line already
    // begun; the line at 2 has passed and gets no entry.
    EXPECT_NEAR(entries[1] - 100, 1.02, 1e-9);
    EXPECT_NEAR(entries[2] - 100, 5.02, 1e-9);

    ManualClock clock(100, 1.7e9);
    LyricsLinesModel lines(clock);
    lines.setLyrics(Lyrics{syncedAt({2, 5, 9})});
    lines.setPosition(PlaybackPosition(4, 200, true, 100));
    EXPECT_EQ(lines.current(), QStringLiteral("at 2"));
    ASSERT_TRUE(lines.redrawTimer().isActive());
    EXPECT_TRUE(lines.redrawTimer().isSingleShot());
    // The wait until the next entry in milliseconds: 1.02 s.
    EXPECT_EQ(lines.redrawTimer().interval(), 1020);
    clock.advance(1.02);
    // Stands in for the timer's timeout. The clock has to be advanced first, because the redraw
    // picks the line and the next wait from the present time.
    lines.redrawDue();
    EXPECT_EQ(lines.current(), QStringLiteral("at 5"));
    // From 101.02 to the entry at 105.02 is 4 s exactly; the margin is already part of both
    // moments and isn't added again.
    EXPECT_EQ(lines.redrawTimer().interval(), 4000);
    clock.advance(4);
    lines.redrawDue();
    EXPECT_EQ(lines.current(), QStringLiteral("at 9"));
    EXPECT_FALSE(lines.redrawTimer().isActive());  // after the last line

    // Paused: drawn once, no redraw; a resume starts again from the new sample.
    lines.setPosition(PlaybackPosition(4, 200, false, clock.uptime()));
    EXPECT_FALSE(lines.redrawTimer().isActive());
    EXPECT_EQ(lines.current(), QStringLiteral("at 2"));
    lines.setPosition(PlaybackPosition(4.5, 200, true, clock.uptime()));
    // From 4.5 s to the line at 5 is 0.5 s, plus the 0.02 s margin.
    EXPECT_EQ(lines.redrawTimer().interval(), 520);

    // Plain lyrics every 2 s; a snapshot draws its moment and arms nothing.
    lines.setLyrics(Lyrics{PlainLyrics(u"a\nb\nc")});
    // Plain lines have no times of their own to schedule by, so the wait is a fixed interval.
    EXPECT_EQ(lines.redrawTimer().interval(), 2000);
    EXPECT_TRUE(lines.redrawTimer().isActive());
    lines.setSnapshotOffset(0);
    // The last position set is still a playing one, so it is the snapshot alone that stops the
    // timer.
    EXPECT_FALSE(lines.redrawTimer().isActive());
}

}  // namespace
}  // namespace orbly
