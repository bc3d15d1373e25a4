/*
 * Checks what the notch draws for live activities: the chips in its ears, the peeks below it and
 * the message peek, together with the timer that redraws the ears. The model tests drive an ears
 * model with a clock set by hand and read the date it arms next. The view tests put a layout, peek
 * or message into a model, load the QML view offscreen over it, let it settle and then read items
 * by name, click them or grab the frame. Clicks come back as actions recorded by the fixture. The
 * snapshot date and the contrast setting are shared by the whole process, so each test that
 * changes them must put them back.
 */
#include "app/activities/activity_actions.h"
#include "app/compose/app_qml_types.h"
#include "app/activities/activity_glyphs.h"
#include "app/shell/activity_hit_zones.h"
#include "app/activities/activity_ring_item.h"
#include "app/activities/activity_view_models.h"
#include "app/shell/morph_shape_item.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_overlay.h"
#include "app/shell/notch_root_layout.h"
#include "app/shell/notch_view_model.h"
#include "kit/notch/notch_message.h"
#include "corvana/ui/corvana_qml_api.h"
#include "kit/activities/activity_text.h"
#include "kit/foundation/clock.h"
#include "tests/app/activities/center_fixture.h"
#include "tests/kit/activities/activities_test_support.h"
#include "tests/support/plain_text_check.h"
#include "tests/support/qml_test_helper.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QCursor>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace orbly {
namespace {

namespace G = ActivityGlyphs;

// Wall time of the tests' clocks, seconds since 1970.
const double kWall = 1'800'000'000;
// The same moment as kWall on the scale that activities and armed dates use. The clock takes
// seconds since 1970, so the tests convert whenever they move between the two.
const double kViewsNow = secondsSinceReferenceDate(kWall);

// The ring shows the part of the duration that has passed: with the default 600 seconds and 150
// left, it stands at 0.75.
LiveActivity timerEndingIn(double seconds, double duration = 600) {
    return LiveActivity::Timer{QStringLiteral("Tea"), kViewsNow + seconds, duration};
}
LiveActivity playing(bool isPlaying = true) {
    return LiveActivity::NowPlaying{QStringLiteral("Song"), QStringLiteral("Band"), isPlaying};
}
LiveActivity download(double fraction) {
    return DownloadActivity(QStringLiteral("1"), QStringLiteral("report.pdf"), fraction, 2048);
}
// Without progress the chip shows the script's symbol and title; with progress it shows a ring and
// a percentage.
LiveActivity script(std::optional<double> progress, CustomActivity::State state = CustomActivity::State::running) {
    return CustomActivity(QStringLiteral("build"), QStringLiteral("Building"), QStringLiteral("hammer"), progress,
                          state, std::nullopt);
}

// Fills the places in order and ignores items after the third. Places without an item stay empty.
EarLayout layoutOf(std::vector<LiveActivity> items) {
    EarLayout layout;
    if (items.size() > 0) layout.primary = items[0];
    if (items.size() > 1) layout.secondary = items[1];
    if (items.size() > 2) layout.tertiary = items[2];
    return layout;
}

// The artist is fixed, so two tracks from here differ by title alone, and that is enough to give
// them different keys.
NowPlayingInfo track(const QString& title) {
    return NowPlayingInfo(NowPlayingInfo::Source::adapter, title, QStringLiteral("Band"), QString(), true,
                          std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

QImage filled(QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// The ears' timer: one precise single shot at the next change of the text.
TEST(EarsModelTimer, ACountdownArmsExactlyItsScheduleDates) {
    auto clock = std::make_shared<ManualClock>(0, kWall);
    EarsModel model;
    model.setClock(clock);
    model.setLayout(layoutOf({timerEndingIn(125)}));
    std::vector<double> armed;
    // The limit of 200 ends the loop if the model keeps arming itself. The right schedule has 62
    // dates, so the limit doesn't cut a good run.
    for (int i = 0; i < 200 && model.armedDate(); ++i) {
        armed.push_back(*model.armedDate() - kViewsNow);
        // Moves the clock to the armed date and fires by hand, in place of the real timer. The
        // model then works out its next date from the new time.
        clock->setNow(secondsSince1970(*model.armedDate()));
        model.fire();
    }
    // The text counts in minutes down to the last one. From 125 seconds it changes at 5, with 120
    // left, and at 65, with 60 left; after that it changes each second from 66 to 125.
    std::vector<double> expected{5, 65};
    for (int s = 66; s <= 125; ++s) {
        expected.push_back(s);
    }
    ASSERT_EQ(armed.size(), expected.size());
    for (size_t i = 0; i < armed.size(); ++i) {
        // The dates are large numbers converted between two scales, so they are compared within a
        // millisecond and not exactly.
        EXPECT_NEAR(armed[i], expected[i], 1e-3) << i;
    }
    // Past the end the ring is full and nothing is armed.
    const QVariantMap glyph = model.chips().at(0).toMap().value(QStringLiteral("glyph")).toMap();
    EXPECT_EQ(glyph.value(QStringLiteral("progress")).toDouble(), 1);
}

TEST(EarsModelTimer, MeetingsArmTheNextMinuteAndScriptsNothing) {
    // The clock starts 12.5 seconds into a minute. The next change is due on the minute, at 60,
    // and not a full minute later at 72.5.
    auto clock = std::make_shared<ManualClock>(0, kWall + 12.5);
    EarsModel model;
    model.setClock(clock);
    model.setLayout(layoutOf({LiveActivity::Meeting{QStringLiteral("Standup"), G::dateAt(kViewsNow + 3600),
                                                    G::dateAt(kViewsNow + 5400), true}}));
    ASSERT_TRUE(model.armedDate());
    EXPECT_DOUBLE_EQ(*model.armedDate(), kViewsNow + 60);
    // A new layout must also drop the date that the meeting had armed.
    model.setLayout(layoutOf({script(0.5), playing()}));
    EXPECT_FALSE(model.armedDate()) << "nothing on screen changes by time alone";
}

TEST(EarsModelTimer, ASnapshotDateDrawsThatMomentAndArmsNothing) {
    // The snapshot date takes the place of the clock: at 115 seconds into a countdown of 125, 10
    // seconds are left, hence "0:10", although the clock still stands at the start.
    NotchLook::shared().setSnapshotDate(G::dateAt(kViewsNow + 115));
    auto clock = std::make_shared<ManualClock>(0, kWall);
    EarsModel model;
    model.setClock(clock);
    model.setLayout(layoutOf({timerEndingIn(125)}));
    EXPECT_FALSE(model.armedDate());
    const QVariantMap value = model.chips().at(0).toMap().value(QStringLiteral("value")).toMap();
    EXPECT_EQ(value.value(QStringLiteral("text")).toString(), QStringLiteral("0:10"));
    // Clearing the date gives the shared look back to the other tests. It also reaches the living
    // model, which goes back to the clock and arms its timer without a new layout.
    NotchLook::shared().setSnapshotDate({});
    EXPECT_TRUE(model.armedDate());
}

// The views, loaded offscreen over a notch view model.
class ActivityViewsQml : public ::testing::Test {
protected:
    // The QML types must be registered and the engine prepared before a test loads its first view.
    // The actions are looked up by engine, so the views of this fixture report to the handler set
    // here.
    void SetUp() override {
        registerAppQmlTypes();
        corvana::prepareEngine(fixture.engine());
        ActivityActions::of(fixture.engine()).setMicMuteEnabled(false);
        ActivityActions::of(fixture.engine()).setCanAddToShelf(true);
        ActivityActions::of(fixture.engine()).handler = [this](const ActivityActions::Action& a) { actions.push_back(a); };
        // Every view draws one fixed moment.
        NotchLook::shared().setSnapshotDate(G::dateAt(kViewsNow));
    }
    // The handler set up above holds a pointer to this test, so it is replaced by an empty one
    // before the test object goes away.
    void TearDown() override {
        NotchLook::shared().setSnapshotDate({});
        ActivityActions::of(fixture.engine()).handler = [](const ActivityActions::Action&) {};
        ActivityActions::of(fixture.engine()).setMicMuteEnabled(false);
    }
    // The root is as wide as both ears and the notch of 180 between them: ears of 46 give 272.
    bool loadEars(double earWidth) {
        return load("EarsView.qml", {{QStringLiteral("leftSpace"), earWidth}, {QStringLiteral("rightSpace"), earWidth}},
                    2 * earWidth + 180);
    }
    // The properties come by value, so the notch's size and the view model are added to a copy and
    // win over entries of the same name. A false result leaves the reason in the fixture's errors.
    bool load(const char* file, QVariantMap properties, double width, double height = 32) {
        properties[QStringLiteral("viewModel")] = QVariant::fromValue<QObject*>(&model);
        properties[QStringLiteral("notchWidth")] = 180;
        properties[QStringLiteral("notchHeight")] = 32;
        const QUrl url(QStringLiteral("qrc:/Orbly/App/activities/qml/") + QString::fromLatin1(file));
        if (!fixture.load(url, properties)) {
            return false;
        }
        fixture.window()->resize(int(width), int(height));
        // The root item gets its size directly as well as the window, and the fixture settles
        // before returning, so a caller can read positions and sizes at once.
        qobject_cast<QQuickItem*>(fixture.root())->setSize({width, height});
        fixture.settle();
        return true;
    }
    QQuickItem* item(const QString& name) { return fixture.findItem(name); }
    QQuickItem* item(const char* name) { return item(QString::fromLatin1(name)); }
    // An item counts as shown if neither it nor a parent is hidden or at zero opacity. One that is
    // half faded counts as shown; one that doesn't exist counts as not shown, so a mistyped name
    // also passes a check for false.
    bool shows(const char* name) {
        QQuickItem* i = item(name);
        if (!i) return false;
        for (QQuickItem* p = i; p; p = p->parentItem()) {
            if (!p->isVisible() || p->opacity() <= 0) return false;
        }
        return true;
    }
    QString text(const char* name) {
        QQuickItem* i = item(name);
        // The marker keeps a missing item apart from one whose text is empty, which some tests
        // expect.
        return i ? i->property("text").toString() : QStringLiteral("<missing>");
    }
    // Items are numbered from 0 and the count stops at the first gap: with numbers 0 and 2
    // present, the result is 1.
    int count(const QString& prefix) {
        int n = 0;
        while (item(prefix + QString::number(n))) ++n;
        return n;
    }

    testing::FakeNowPlayingFeed nowPlaying;
    // The model holds a pointer to the feed, and the loaded views hold one to the model. Members
    // are destroyed in reverse order, so the order feed, model, QML fixture keeps each pointer
    // valid while it is in use.
    NotchViewModel model{NotchViewModel::Services{.nowPlaying = &nowPlaying}};
    test::QmlFixture fixture;
    std::vector<ActivityActions::Action> actions;
};

TEST_F(ActivityViewsQml, EarsSplitTheActivitiesByTheRoomTheyHave) {
    // As the ears get narrower, the last activities shrink to a bare symbol first: three are drawn
    // in full at 102, two at 88 and one at 60. A single activity stays full even in an ear of 20.
    // The sizes cover the full chips alone.
    const struct {
        int activities;
        double earWidth;
        int full;
        int collapsed;
        QVariantList sizes;
    } cases[] = {{3, 102, 3, 0, {18.0, 15.0, 15.0}},
                 {3, 88, 2, 1, {18.0, 15.0}},
                 {3, 60, 1, 2, {18.0}},
                 {2, 46, 1, 1, {18.0}},
                 {1, 20, 1, 0, {18.0}}};
    for (const auto& c : cases) {
        std::vector<LiveActivity> items{timerEndingIn(150), download(0.5), script(std::nullopt)};
        // The cases ask for one to three activities, so this cuts the list and the filler value is
        // not used.
        items.resize(size_t(c.activities), timerEndingIn(1));
        model.setEars(layoutOf(items));
        ASSERT_TRUE(loadEars(c.earWidth)) << fixture.errors().toStdString();
        SCOPED_TRACE(c.earWidth);
        EXPECT_EQ(count(QStringLiteral("earGlyph")), c.full);
        EXPECT_EQ(count(QStringLiteral("earValue")), c.full);
        EXPECT_EQ(count(QStringLiteral("collapsedSymbol")), c.collapsed);
        QVariantList sizes;
        // The chip sizes are read from the view's own model, since a glyph such as the ring may be
        // drawn smaller than its chip.
        for (const QVariant& chip : fixture.root()->property("model").value<QObject*>()->property("chips").toList()) {
            sizes.append(chip.toMap().value(QStringLiteral("size")));
        }
        EXPECT_EQ(sizes, c.sizes);
        // The first full chip is the timer's ring of 13 points at 0.75.
        auto* ring = item("earGlyph0")->findChild<QQuickItem*>(QStringLiteral("glyphRing"));
        ASSERT_NE(ring, nullptr);
        EXPECT_NEAR(ring->property("progress").toDouble(), 0.75, 1e-9);
        EXPECT_EQ(item("earGlyph0")->width(), 13);
        // The 150 seconds left are two and a half minutes, and the text rounds them up to 3.
        EXPECT_EQ(text("valueText"), QStringLiteral("3m"));
        EXPECT_EQ(item("leftEar")->width(), c.earWidth);
        EXPECT_EQ(item("earsGap")->width(), 180);
    }
    // The collapsed download's symbol, dimmed.
    model.setEars(layoutOf({timerEndingIn(150), download(0.5)}));
    ASSERT_TRUE(loadEars(46));
    EXPECT_EQ(item("collapsedSymbol0")->property("name").toString(), QStringLiteral("arrow.down"));
    // A colour keeps its alpha in whole steps, so 0.32 can't be expected to come back exactly.
    EXPECT_NEAR(item("collapsedSymbol0")->property("color").value<QColor>().alphaF(), 0.32, 0.005);
}

// A glyph that takes the chip's size: the track's artwork square, first or further.
TEST_F(ActivityViewsQml, TheFirstFullChipIs18PointsAndEveryFurther15) {
    for (size_t position = 0; position < 3; ++position) {
        std::vector<LiveActivity> items{timerEndingIn(150), download(0.5), script(std::nullopt)};
        // The track takes each place in turn, as the ring's own size would hide the size of the
        // chip.
        items[position] = playing();
        model.setEars(layoutOf(items));
        ASSERT_TRUE(loadEars(102)) << fixture.errors().toStdString();
        SCOPED_TRACE(position);
        ASSERT_EQ(count(QStringLiteral("earGlyph")), 3);
        const double size = position == 0 ? 18 : 15;
        EXPECT_EQ(item(QStringLiteral("earGlyph") + QString::number(position))->size(), QSizeF(size, size));
    }
}

TEST_F(ActivityViewsQml, EmptyEarsDrawTheGapAndDotsOnlyWithAFlag) {
    model.setEars(EarLayout{});
    ASSERT_TRUE(loadEars(46)) << fixture.errors().toStdString();
    // Ears without activities still take their space, which keeps the gap over the notch.
    EXPECT_TRUE(shows("leftEar"));
    EXPECT_TRUE(shows("earsGap"));
    EXPECT_TRUE(shows("rightEar"));
    EXPECT_EQ(count(QStringLiteral("earGlyph")), 0);
    EXPECT_FALSE(shows("privacyDots"));

    EarLayout layout;
    // The muted flag alone is enough for the dots, without the microphone being in use.
    layout.privacy.microphoneMuted = true;
    model.setEars(layout);
    fixture.settle();
    EXPECT_TRUE(shows("privacyDots"));
    EXPECT_TRUE(shows("micSlash"));
    EXPECT_FALSE(shows("cameraDot"));
    EXPECT_EQ(fixture.root()->property("model").value<QObject*>()->property("accessibleLabel").toString(),
              QStringLiteral("Microphone muted"));

    // With the microphone both muted and in use, muted wins: the slash stays and the label doesn't
    // call the microphone in use. The camera is reported beside it.
    layout.privacy.camera = true;
    layout.privacy.microphone = true;
    model.setEars(layout);
    fixture.settle();
    EXPECT_TRUE(shows("micSlash"));
    EXPECT_TRUE(shows("cameraDot"));
    auto* ears = fixture.root()->property("model").value<QObject*>();
    EXPECT_EQ(ears->property("accessibleLabel").toString(), QStringLiteral("Microphone muted, camera in use"));
}

TEST_F(ActivityViewsQml, MicDotIsAButtonOnlyWithMicMuteOn) {
    EarLayout layout;
    layout.privacy.microphone = true;
    model.setEars(layout);
    // Removed first, so that a zone found below can only come from the view loaded here.
    ActivityHitZones::of(fixture.engine()).remove(QStringLiteral("ears.mic"));
    ASSERT_TRUE(loadEars(46)) << fixture.errors().toStdString();
    EXPECT_TRUE(shows("micCircle"));
    // Without the setting this is a plain dot of 6 by 6 with no hit zone. Switching the setting on
    // turns the same item into a button of 18 by 22 without loading the view again.
    EXPECT_EQ(item("micDot")->size(), QSizeF(6, 6));
    EXPECT_EQ(ActivityHitZones::of(fixture.engine()).zones().count(QStringLiteral("ears.mic")), 0u);

    ActivityActions::of(fixture.engine()).setMicMuteEnabled(true);
    fixture.settle();
    EXPECT_EQ(item("micDot")->size(), QSizeF(18, 22));
    EXPECT_EQ(fixture.find(QStringLiteral("micTooltip"))->property("text").toString(), QStringLiteral("Mute Microphone"));
    ASSERT_EQ(ActivityHitZones::of(fixture.engine()).zones().count(QStringLiteral("ears.mic")), 1u);
    // The zone is tied to the collapsed notch, the state in which the ears are used.
    EXPECT_EQ(ActivityHitZones::of(fixture.engine()).zones().at(QStringLiteral("ears.mic")).presentation,
              NotchPresentation::collapsed);

    // The middle of the 18 by 22 button, turned into window coordinates for the click.
    const QPointF centre = item("micDot")->mapToScene({9, 11});
    QTest::mouseClick(fixture.window(), Qt::LeftButton, {}, centre.toPoint());
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0], ActivityActions::Action::toggleMicMute());

    // Muting changes the tooltip and the symbol but leaves the button in place. Switching the
    // setting off must take the hit zone away too, or the notch would go on claiming clicks there.
    layout.privacy.microphoneMuted = true;
    model.setEars(layout);
    fixture.settle();
    EXPECT_EQ(fixture.find(QStringLiteral("micTooltip"))->property("text").toString(), QStringLiteral("Unmute Microphone"));
    EXPECT_TRUE(shows("micSlash"));
    ActivityActions::of(fixture.engine()).setMicMuteEnabled(false);
    fixture.settle();
    EXPECT_EQ(ActivityHitZones::of(fixture.engine()).zones().count(QStringLiteral("ears.mic")), 0u);
}

TEST_F(ActivityViewsQml, AFlashReplacesTheValuesOnlyForNowPlaying) {
    EarLayout layout = layoutOf({playing(false)});
    layout.privacy.camera = true;
    model.setEarsVisible(true);
    model.setEars(layout);
    model.setEarFlash(track(QStringLiteral("New song")));
    ASSERT_TRUE(loadEars(46)) << fixture.errors().toStdString();
    // The track is the one activity here, so the flash may take the place of its values.
    EXPECT_FALSE(shows("earValues"));
    EXPECT_TRUE(shows("flashSlot0"));
    EXPECT_TRUE(shows("cameraDot")) << "the dots stay at the right end";
    const QRectF dot = item("cameraDot")->mapRectToScene(QRectF(0, 0, 6, 6));
    // The ears and the notch are 272 wide together. The dot's right edge lies 12 points inside
    // that, at 260.
    EXPECT_NEAR(dot.right(), 46 + 180 + 46 - 12, 0.5);

    // The flash is still set in the model, but a timer now comes first, so neither slot may show
    // it.
    model.setEars(layoutOf({timerEndingIn(30), playing()}));
    fixture.settle();
    EXPECT_TRUE(shows("earValues")) << "a timer's values stay";
    EXPECT_FALSE(shows("flashSlot0"));
    EXPECT_FALSE(shows("flashSlot1"));
}

// The swap is keyed on the flash's track: a new track takes the other slot, so the two
// cross-fade; the same track again keeps its slot.
TEST_F(ActivityViewsQml, OneFlashReplacingAnotherCrossFades) {
    const NowPlayingInfo first = track(QStringLiteral("First"));
    const NowPlayingInfo second = track(QStringLiteral("Second"));
    model.setEarsVisible(true);
    model.setEars(layoutOf({playing()}));
    model.setEarFlash(first);
    ASSERT_TRUE(loadEars(46)) << fixture.errors().toStdString();
    // Reads the key of the track that a slot holds, whether or not the slot is visible. This tells
    // a slot that is fading out from an empty one.
    auto key = [&](const char* slot) { return item(slot)->property("trackKey").toString(); };
    // The slot's track flash label: the track's peek line, kept while it fades out.
    auto line = [&](const char* slot) {
        const QList<QQuickItem*> children = item(slot)->childItems();
        return children.isEmpty() ? QString() : children.first()->property("text").toString();
    };
    EXPECT_TRUE(shows("flashSlot0"));
    EXPECT_EQ(key("flashSlot0"), first.trackKey());
    EXPECT_EQ(line("flashSlot0"), QStringLiteral("First \u2014 Band"));

    model.setEarFlash(second);
    fixture.settle();
    EXPECT_TRUE(shows("flashSlot1"));
    EXPECT_EQ(key("flashSlot1"), second.trackKey());
    EXPECT_EQ(line("flashSlot1"), QStringLiteral("Second \u2014 Band"));
    // The old slot keeps its text after losing the flash. If it were emptied at once, the fade
    // would show a blank label.
    EXPECT_EQ(line("flashSlot0"), QStringLiteral("First \u2014 Band"));
    EXPECT_FALSE(shows("flashSlot0"));

    // Gone and back: the same slot, never the same track twice on screen.
    model.setEarFlash(std::nullopt);
    fixture.settle();
    EXPECT_FALSE(shows("flashSlot0"));
    EXPECT_FALSE(shows("flashSlot1"));
    EXPECT_TRUE(shows("earValues"));
    // Slot 1 still holds this track's key from before, so the track returns there and the other
    // slot stays hidden.
    model.setEarFlash(second);
    fixture.settle();
    EXPECT_TRUE(shows("flashSlot1"));
    EXPECT_FALSE(shows("flashSlot0"));

    // Outside a snapshot the change animates: at the moment of the swap the old track is
    // still drawn and the new one has not yet appeared.
    NotchLook::shared().setSnapshotDate({});
    model.setEarFlash(first);
    // Slot 1 held the second track, so the first goes to slot 0. There is no settling before these
    // checks, since that would let the animation run on.
    EXPECT_EQ(key("flashSlot0"), first.trackKey());
    EXPECT_EQ(item("flashSlot1")->opacity(), 1);
    EXPECT_EQ(item("flashSlot0")->opacity(), 0);
}

TEST_F(ActivityViewsQml, NowPlayingChipIsArtworkAndBars) {
    const QColor red(255, 0, 0);
    // The artwork and the tint are independent: the bars take the tint even without artwork, and
    // the accent colour when there is no tint.
    const struct {
        const char* name;
        std::optional<QImage> artwork;
        std::optional<RGBColor> tint;
        QColor bars;
    } cases[] = {
        {"nothing published: the note and the accent", std::nullopt, std::nullopt, NotchLook::accent()},
        {"artwork and its tint", filled({64, 32}, red), RGBColor(0, 0, 1), QColor(0, 0, 255)},
        {"artwork without a tint", filled({32, 32}, red), std::nullopt, NotchLook::accent()},
        {"a tint without artwork", std::nullopt, RGBColor(0, 1, 0), QColor(0, 255, 0)},
    };
    // A paused track is used so that the bars rest at a known height, which is checked as 2.5 by
    // 2.5 below.
    model.setEars(layoutOf({playing(false)}));
    ASSERT_TRUE(loadEars(46)) << fixture.errors().toStdString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each change the service publishes redraws the ears.
        nowPlaying.setArtwork(c.artwork, c.tint);
        fixture.settle();
        QQuickItem* glyph = item("earGlyph0");
        EXPECT_EQ(glyph->size(), QSizeF(18, 18));
        EXPECT_TRUE(shows("glyphArtwork"));
        // The image and its placeholder exclude each other: in every case exactly one of them is
        // shown.
        EXPECT_EQ(shows("artworkImage"), c.artwork.has_value());
        EXPECT_EQ(shows("artworkPlaceholder"), !c.artwork.has_value());
        EXPECT_EQ(item("artworkPlaceholder")->property("name").toString(),
                  c.artwork ? QString() : QStringLiteral("music.note"));
        // The artwork fills the square: its middle is the image's colour.
        const QImage frame = fixture.window()->grabWindow();
        // The grabbed frame is in device pixels, while the glyph's place is in window points. At a
        // ratio of 2, the point (20, 16) is found at pixel (40, 32).
        const QPointF middle = glyph->mapToScene({9, 9}) * frame.devicePixelRatio();
        const QColor drawn = frame.pixelColor(middle.toPoint());
        if (c.artwork) {
            EXPECT_EQ(drawn, red);
        } else {
            // The middle of the placeholder may be symbol or background, so the check is just that
            // no red of an earlier artwork is left there.
            EXPECT_NE(drawn, red);
        }
        QQuickItem* wave = item("valueWave");
        ASSERT_TRUE(wave);
        int bars = 0;
        for (QQuickItem* bar : wave->childItems()) {
            // Children without a width aren't bars and are left out, so the count of four covers
            // what is really drawn.
            if (bar->width() > 0) {
                EXPECT_EQ(bar->size(), QSizeF(2.5, 2.5));
                EXPECT_EQ(bar->property("color").value<QColor>(), c.bars);
                ++bars;
            }
        }
        EXPECT_EQ(bars, 4);
    }
}

TEST(ArtworkImage, FillsTheFrameCroppedToTheMiddle) {
    // The crop is the largest middle part of the image with the frame's shape, in the image's own
    // pixels. For 64 by 32 in a square frame it is 32 by 32, starting at (64 - 32) / 2 = 16. An
    // empty image or frame gives an empty rectangle instead of a division by zero.
    const struct {
        QSizeF image;
        QSizeF frame;
        QRectF crop;
    } cases[] = {
        {{64, 32}, {18, 18}, {16, 0, 32, 32}},
        {{32, 64}, {18, 18}, {0, 16, 32, 32}},
        {{512, 512}, {15, 15}, {0, 0, 512, 512}},
        {{0, 0}, {18, 18}, {}},
        {{64, 64}, {0, 18}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ArtworkImageItem::cropFor(c.image, c.frame), c.crop) << c.image.width() << "x" << c.image.height();
    }
}

TEST_F(ActivityViewsQml, ScriptGlyphAndValue) {
    model.setEars(layoutOf({script(std::nullopt)}));
    ASSERT_TRUE(loadEars(46)) << fixture.errors().toStdString();
    // Without progress the script's own symbol is the glyph, and there is no ring.
    EXPECT_EQ(item("glyphSymbol")->property("name").toString(), QStringLiteral("hammer"));
    EXPECT_FALSE(shows("glyphRing"));
    model.setEars(layoutOf({script(0.42)}));
    fixture.settle();
    EXPECT_TRUE(shows("glyphRing"));
    // The ring of a script is 15 points although the first chip offers 18.
    EXPECT_EQ(item("earGlyph0")->size(), QSizeF(15, 15));
    EXPECT_EQ(text("valueText"), QStringLiteral("42%"));

    // A long title is cut at 64 points.
    model.setEars(layoutOf({CustomActivity(QStringLiteral("b"), QStringLiteral("Building the whole world and more"),
                                           QStringLiteral("hammer"), std::nullopt, CustomActivity::State::running,
                                           std::nullopt)}));
    fixture.settle();
    QQuickItem* title = item("valueText");
    EXPECT_LE(title->width(), 64);
    EXPECT_TRUE(title->property("truncated").toBool());
}

// A long title in an ear narrower than its 64 points keeps its beginning: it is cut at
// its end within the room the ear offers, beside the microphone button too.
TEST_F(ActivityViewsQml, ALongTitleInANarrowEarIsCutAtItsEndWithinTheEar) {
    const QString title = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const struct {
        double earWidth;
        bool micButton;
    } cases[] = {{46, false}, {46, true}, {60, true}, {200, false}};
    // The cases cover both limits: in an ear of 46 the room is the tighter one, and in an ear of
    // 200 the limit of 64 points is. The microphone button takes further room from the title.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.earWidth << (c.micButton ? " with the mic button" : ""));
        ActivityActions::of(fixture.engine()).setMicMuteEnabled(c.micButton);
        EarLayout layout = layoutOf({CustomActivity(QStringLiteral("b"), title, QStringLiteral("hammer"), std::nullopt,
                                                    CustomActivity::State::running, std::nullopt)});
        layout.privacy.microphone = c.micButton;
        model.setEars(layout);
        ASSERT_TRUE(loadEars(c.earWidth)) << fixture.errors().toStdString();
        QQuickItem* label = item("valueText");
        QQuickItem* ear = item("rightEar");
        ASSERT_TRUE(label && ear);
        const double offered = item("earValue0")->property("offeredWidth").toDouble();
        // The value is offered at most the ear's width less 12 points, which makes 34 in an ear of
        // 46.
        EXPECT_LE(offered, c.earWidth - 12);
        EXPECT_LE(label->property("paintedWidth").toDouble(), std::min(offered, 64.0) + 0.5);
        // The label keeps the whole title as its text; the cut happens in drawing alone.
        EXPECT_EQ(label->property("text").toString(), title);
        EXPECT_EQ(label->property("elide").toInt(), int(Qt::ElideRight));
        EXPECT_TRUE(label->property("truncated").toBool());
        // Nothing of it lies left of the ear, where the ear's clip would take the beginning.
        const QRectF drawn = label->mapRectToItem(ear, QRectF(0, 0, label->width(), label->height()));
        EXPECT_GE(drawn.left(), -0.5);
        EXPECT_LE(drawn.right(), ear->width() + 0.5);
    }
}

// The meeting ends 1200 seconds from now, which is 20 minutes. The words after the number are
// dropped when the ear is too narrow for them.
TEST_F(ActivityViewsQml, ANarrowEarShowsTheBareCountdownOfARunningMeeting) {
    const LiveActivity running = LiveActivity::Meeting{QStringLiteral("Standup"), G::dateAt(kViewsNow - 600),
                                                       G::dateAt(kViewsNow + 1200), false};
    model.setEars(layoutOf({running}));
    ASSERT_TRUE(loadEars(120)) << fixture.errors().toStdString();
    EXPECT_EQ(text("valueText"), QStringLiteral("20m left"));
    ASSERT_TRUE(loadEars(40));
    EXPECT_EQ(text("valueText"), QStringLiteral("20m"));
}

// Peeks.
class PeekViewQml : public ActivityViewsQml {
protected:
    // The peek is set before the view loads, so the view starts with it. An empty value clears the
    // peek left by an earlier load.
    bool loadPeek(const std::optional<LiveActivity>& activity) {
        model.setPeek(activity);
        return load("PeekView.qml", {}, 420, 80);
    }
    QColor colorOf(const char* name) { return item(name)->property("color").value<QColor>(); }
};

TEST_F(PeekViewQml, VolumeLightsSegmentsAndReadsThePercent) {
    ASSERT_TRUE(loadPeek(LiveActivity::Volume{0.5, false})) << fixture.errors().toStdString();
    EXPECT_EQ(item("peekIcon")->property("name").toString(), QStringLiteral("speaker.wave.2.fill"));
    EXPECT_EQ(item("peekIconSlot")->width(), 22);
    EXPECT_EQ(text("peekValue"), QStringLiteral("50%"));
    for (int i = 0; i < 16; ++i) {
        // Half of 16 segments is 8 lit ones: the first seven are white, the eighth, at the edge of
        // the level, has the accent colour and the rest are faint.
        const QColor expected = i < 7 ? NotchLook::white() : i == 7 ? NotchLook::accent() : G::Palette::faint();
        EXPECT_EQ(item(QStringLiteral("segment") + QString::number(i))->property("color").value<QColor>(), expected)
            << i;
    }
    QQuickItem* bar = item("volumeSegments");
    EXPECT_EQ(bar->property("lit").toInt(), 8);

    // Muting wins over the level: at 0.8 no segment is lit, and the text says "Muted" instead of a
    // percentage.
    model.setPeek(LiveActivity::Volume{0.8, true});
    fixture.settle();
    EXPECT_EQ(item("peekIcon")->property("name").toString(), QStringLiteral("speaker.slash.fill"));
    EXPECT_EQ(text("peekValue"), QStringLiteral("Muted"));
    EXPECT_EQ(item("volumeSegments")->property("lit").toInt(), 0);
}

TEST_F(PeekViewQml, EmptyAndEarOnlyPeeksShowOnlyTheValue) {
    ASSERT_TRUE(loadPeek(std::nullopt)) << fixture.errors().toStdString();
    EXPECT_EQ(text("peekValue"), QString());
    EXPECT_FALSE(shows("peekIcon"));
    // The cutout is as wide as the notch, even when there is nothing to show on either side of it.
    EXPECT_EQ(item("peekCutout")->width(), 180);
    // A timer is shown in the ears and has no icon or detail of its own as a peek, so its
    // remaining time stands alone.
    model.setPeek(timerEndingIn(30));
    fixture.settle();
    EXPECT_EQ(text("peekValue"), QStringLiteral("0:30"));
    EXPECT_FALSE(shows("peekIcon"));
    EXPECT_EQ(item("peekDetail")->property("item").value<QObject*>(), nullptr);
}

TEST_F(PeekViewQml, DisconnectedKeyboardIsDimmed) {
    // More contrast raises the dimmed alpha from 0.56 to 0.8. TearDown doesn't reset this shared
    // setting, so the test does so itself, and checks on the way that the open view follows.
    NotchLook::shared().setIncreaseContrast(true);
    ASSERT_TRUE(loadPeek(LiveActivity::Bluetooth{QStringLiteral("Keys"), BluetoothKind::keyboard, std::nullopt, false}))
        << fixture.errors().toStdString();
    EXPECT_EQ(item("peekIcon")->property("name").toString(), QStringLiteral("keyboard"));
    EXPECT_NEAR(colorOf("peekIcon").alphaF(), 0.8, 0.005);
    EXPECT_EQ(text("detailStatus"), QStringLiteral("Disconnected"));
    EXPECT_NEAR(colorOf("detailStatus").alphaF(), 0.8, 0.005);
    NotchLook::shared().setIncreaseContrast(false);
    fixture.settle();
    EXPECT_NEAR(colorOf("detailStatus").alphaF(), 0.56, 0.005);
}

TEST_F(PeekViewQml, FinishedDownloadButtonsAndAddToShelfOnce) {
    ActivityHitZones::of(fixture.engine()).remove(QStringLiteral("peek.download"));
    ASSERT_TRUE(loadPeek(LiveActivity::DownloadFinished{QStringLiteral("report.pdf"), QStringLiteral("/tmp/report.pdf"),
                                                        2048}))
        << fixture.errors().toStdString();
    EXPECT_EQ(item("peekIcon")->property("name").toString(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(text("detailName"), QStringLiteral("report.pdf"));
    EXPECT_TRUE(shows("revealButton"));
    EXPECT_EQ(item("revealButton")->property("label").toString(), QStringLiteral("Show in File Manager"));
    EXPECT_TRUE(shows("openButton"));
    EXPECT_TRUE(shows("addToShelfButton"));
    // The lookup throws if the view has registered no zone, so this checks that it exists as well
    // as the state it belongs to.
    EXPECT_EQ(ActivityHitZones::of(fixture.engine()).zones().at(QStringLiteral("peek.download")).presentation,
              NotchPresentation::liveActivity);

    QQuickItem* shelf = item("addToShelfButton");
    const QPoint centre = shelf->mapToScene({shelf->width() / 2, shelf->height() / 2}).toPoint();
    QTest::mouseClick(fixture.window(), Qt::LeftButton, {}, centre);
    // The second click lands on the same spot. The first must already have spent the button, so
    // just one action may be recorded.
    QTest::mouseClick(fixture.window(), Qt::LeftButton, {}, centre);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0], ActivityActions::Action::addToShelf(QStringLiteral("/tmp/report.pdf")));
    EXPECT_EQ(shelf->property("symbol").toString(), QStringLiteral("checkmark"));
    EXPECT_EQ(shelf->property("label").toString(), QStringLiteral("Added to Shelf"));
    EXPECT_FALSE(shelf->isEnabled());

    QQuickItem* reveal = item("revealButton");
    QTest::mouseClick(fixture.window(), Qt::LeftButton, {},
                      reveal->mapToScene({reveal->width() / 2, reveal->height() / 2}).toPoint());
    // The other buttons still work after the file has been added to the shelf.
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[1], ActivityActions::Action::reveal(QStringLiteral("/tmp/report.pdf")));

    // The button goes away with the setting, even after it has been used.
    ActivityActions::of(fixture.engine()).setCanAddToShelf(false);
    fixture.settle();
    EXPECT_FALSE(shows("addToShelfButton"));
}

TEST_F(PeekViewQml, EjectOnlyWhileMounted) {
    ActivityHitZones::of(fixture.engine()).remove(QStringLiteral("peek.drive"));
    ASSERT_TRUE(loadPeek(DriveActivity{QStringLiteral("USB Stick"), QStringLiteral("/media/usb"), std::nullopt,
                                       DriveActivity::Phase::mounted()}))
        << fixture.errors().toStdString();
    QQuickItem* eject = item("ejectButton");
    ASSERT_TRUE(eject);
    EXPECT_TRUE(shows("ejectButton"));
    EXPECT_EQ(eject->property("label").toString(), QStringLiteral("Eject USB Stick"));
    EXPECT_EQ(eject->property("title").toString(), QStringLiteral("Eject"));
    EXPECT_GE(eject->width(), 24 + 16);
    // The zone exists as long as there is a button to click.
    EXPECT_EQ(ActivityHitZones::of(fixture.engine()).zones().count(QStringLiteral("peek.drive")), 1u);
    QTest::mouseClick(fixture.window(), Qt::LeftButton, {},
                      eject->mapToScene({eject->width() / 2, eject->height() / 2}).toPoint());
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0], ActivityActions::Action::eject(QStringLiteral("/media/usb")));

    // Once ejecting has begun, a second request makes no sense, so the button and its hit zone
    // disappear together.
    model.setPeek(DriveActivity{QStringLiteral("USB Stick"), QStringLiteral("/media/usb"), std::nullopt,
                                DriveActivity::Phase::ejecting()});
    fixture.settle();
    EXPECT_FALSE(shows("ejectButton"));
    EXPECT_EQ(ActivityHitZones::of(fixture.engine()).zones().count(QStringLiteral("peek.drive")), 0u);
}

// The notch window is shaped to the notch: the drive's tooltips open whole in tooltip
// windows of their own, not as a sliver inside the notch's shape.
TEST_F(PeekViewQml, TheDrivesTooltipsOpenWholeInWindowsOfTheirOwn) {
    ASSERT_TRUE(loadPeek(DriveActivity{QStringLiteral("USB Stick"), QStringLiteral("/media/usb"), std::nullopt,
                                       DriveActivity::Phase::mounted()}))
        << fixture.errors().toStdString();
    fixture.window()->show();
    // The tooltips react to the pointer over a real window, so the window must be on screen before
    // the cursor moves.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fixture.window()));
    for (const char* owner : {"ejectButton", "detailName"}) {
        SCOPED_TRACE(owner);
        QObject* tip = nullptr;
        for (QObject* child : item(owner)->findChildren<QObject*>()) {
            // The engine appends a suffix of its own to the class names of QML types, so only the
            // beginning of the name is compared.
            if (QString::fromLatin1(child->metaObject()->className()).startsWith(QLatin1String("CorvanaToolTip"))) {
                tip = child;
            }
        }
        ASSERT_NE(tip, nullptr);
        QQuickItem* target = item(owner);
        // From outside, so the pointer enters the owner whatever an earlier test left.
        QCursor::setPos(fixture.window()->mapToGlobal(QPoint(2, 2)));
        QCursor::setPos(target->mapToGlobal(QPointF(target->width() / 2, target->height() / 2)).toPoint());
        // Without the delay the tooltip opens as soon as the pointer counts as inside, and the
        // wait below stays short.
        tip->setProperty("delay", 0);
        // The popup window is null until the tooltip opens, so this waits for the window itself
        // and not for a fixed time.
        ASSERT_TRUE(QTest::qWaitFor([&] { return tip->property("popup").value<QQuickWindow*>() != nullptr; }));
        auto* popup = tip->property("popup").value<QQuickWindow*>();
        auto* label = tip->property("label").value<QQuickItem*>();
        ASSERT_TRUE(popup && label);
        EXPECT_NE(popup, fixture.window());
        EXPECT_TRUE(popup->flags().testFlag(Qt::ToolTip));
        EXPECT_TRUE(label->property("text").toString().contains(QStringLiteral("USB Stick")));
        // The window must be at least as large as the painted text in both directions. The check
        // on the text's own height keeps an empty label from passing.
        EXPECT_GE(popup->height(), label->property("paintedHeight").toDouble());
        EXPECT_GT(label->property("paintedHeight").toDouble(), 4);
        EXPECT_GE(popup->width(), label->property("paintedWidth").toDouble());
        QCursor::setPos(fixture.window()->mapToGlobal(QPoint(2, 2)));
        // Leaving the owner must take the popup away again, before the next owner's tooltip is
        // tried.
        EXPECT_TRUE(QTest::qWaitFor([&] { return tip->property("popup").value<QQuickWindow*>() == nullptr; }));
    }
}

TEST_F(PeekViewQml, FailedScriptIsRed) {
    ASSERT_TRUE(loadPeek(script(std::nullopt, CustomActivity::State::failed))) << fixture.errors().toStdString();
    EXPECT_EQ(item("peekIcon")->property("name").toString(), QStringLiteral("xmark.circle.fill"));
    // The names hold red, green and blue without the alpha, so a dimmed red passes as well.
    EXPECT_EQ(colorOf("peekIcon").name(), NotchLook::red().name());
    EXPECT_EQ(text("detailTitle"), QStringLiteral("Building"));
    EXPECT_EQ(colorOf("detailStatus").name(), NotchLook::red().name());
}

// The text peeks size their detail from the text alone: a loop between the detail's
// width and its text's would log a warning at each of them.
TEST_F(PeekViewQml, TextPeeksLayOutWithoutABindingLoop) {
    // Static because a message handler is a plain function and its lambda can't capture a local.
    // It is cleared for the case that the test runs more than once in a process.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        if (m.contains(QStringLiteral("Binding loop"))) warnings.append(m);
    });
    const std::vector<LiveActivity> peeks{LiveActivity::CapsLock{true}, LiveActivity::CapsLock{false},
                                          LiveActivity::Charging{80, true}, LiveActivity::Charging{80, false}};
    for (const LiveActivity& peek : peeks) {
        ASSERT_TRUE(loadPeek(peek)) << fixture.errors().toStdString();
        EXPECT_TRUE(shows("detailText"));
        EXPECT_GT(item("detailText")->width(), 0);
        // The notch grows the peek from nothing as it opens.
        auto* view = qobject_cast<QQuickItem*>(fixture.root());
        // A loop may show up at some widths and not at others, so the view goes from nothing to
        // full width and settles at each step.
        for (double width : {0.0, 10.0, 40.0, 120.0, 420.0}) {
            view->setSize({width, 80});
            fixture.settle();
        }
    }
    // And into a view already on screen, from no peek or another kind of peek.
    for (const LiveActivity& peek : peeks) {
        // The other way in: the view exists already, and its detail is swapped while the bindings
        // are live. It starts once without a detail and once with that of the volume.
        for (const std::optional<LiveActivity>& before :
             {std::optional<LiveActivity>(), std::optional<LiveActivity>(LiveActivity::Volume{0.5, false})}) {
            ASSERT_TRUE(loadPeek(before));
            model.setPeek(peek);
            fixture.settle();
            EXPECT_TRUE(shows("detailText"));
        }
    }
    // Puts the earlier handler back before the result is reported, so later messages take their
    // usual way.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

// Titles and names come from scripts, files, drives and devices: markup in them shows as
// typed, in the peek's texts and in its tooltips, the Eject button's included.
TEST_F(PeekViewQml, MarkupInTitlesAndNamesShowsAsTyped) {
    // Read as markup, this tag would vanish from the text and change its colour and size, so
    // showing it as typed proves that the text is plain.
    const QString markup = QStringLiteral("<font color=red size=7>");
    const struct {
        const char* what;
        LiveActivity peek;
        // The least number of texts and tooltips that must contain the markup. Without it, a view
        // that shows none of them would pass with no faults. The drive has two tooltips, one on
        // the name and one on the button.
        int texts;
        int toolTips;
    } cases[] = {
        {"script", CustomActivity(QStringLiteral("b"), markup + QStringLiteral("Build"), QStringLiteral("hammer"),
                                  std::nullopt, CustomActivity::State::failed, std::nullopt),
         1, 1},
        {"download", LiveActivity::DownloadFinished{markup + QStringLiteral("a.pdf"), QStringLiteral("/tmp/a.pdf"), 1}, 1,
         1},
        {"drive", DriveActivity{markup + QStringLiteral("USB"), QStringLiteral("/media/usb"), std::nullopt,
                                DriveActivity::Phase::mounted()},
         1, 2},
        {"reminder", LiveActivity::Reminder{markup + QStringLiteral("Call"), G::dateAt(kViewsNow + 60)}, 1, 1},
        {"device", LiveActivity::Bluetooth{markup + QStringLiteral("Keys"), BluetoothKind::keyboard, std::nullopt, true},
         1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(loadPeek(c.peek)) << fixture.errors().toStdString();
        const test::PlainTextReport report = test::checkPlainText(fixture.root(), markup);
        EXPECT_TRUE(report.faults.isEmpty()) << report.faults.join(QLatin1Char('\n')).toStdString();
        // More than the minimum is fine, so a view may repeat a title without breaking the test.
        EXPECT_GE(report.texts, c.texts);
        EXPECT_GE(report.toolTips, c.toolTips);
    }
    // A script's title in the ear, and its tooltip.
    model.setEars(layoutOf({CustomActivity(QStringLiteral("b"), markup + QStringLiteral("Build"),
                                           QStringLiteral("hammer"), std::nullopt, CustomActivity::State::running,
                                           std::nullopt)}));
    ASSERT_TRUE(loadEars(120)) << fixture.errors().toStdString();
    const test::PlainTextReport ears = test::checkPlainText(fixture.root(), markup);
    EXPECT_TRUE(ears.faults.isEmpty()) << ears.faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_GE(ears.texts, 1);
    EXPECT_GE(ears.toolTips, 1);
}

// The message peek.
class MessagePeekQml : public ActivityViewsQml {
protected:
    bool loadMessage(const QString& title, std::optional<QString> subtitle) {
        // A missing subtitle stays missing and doesn't become an empty one.
        overlay.setMessage(NotchMessage::make(title, subtitle ? std::optional<QStringView>(*subtitle) : std::nullopt,
                                              QStringView(u"star.fill")));
        return load("MessagePeekView.qml", {{QStringLiteral("overlay"), QVariant::fromValue<QObject*>(&overlay)}}, 420,
                    80);
    }
    NotchOverlay overlay;
};

TEST_F(MessagePeekQml, SymbolLeftNothingRightTitleAlone) {
    ASSERT_TRUE(loadMessage(QStringLiteral("Saved"), std::nullopt)) << fixture.errors().toStdString();
    QQuickItem* symbol = item("messageSymbol");
    EXPECT_EQ(symbol->property("name").toString(), QStringLiteral("star.fill"));
    EXPECT_EQ(symbol->property("color").value<QColor>(), NotchLook::accent());
    EXPECT_EQ(symbol->x(), 16);
    EXPECT_EQ(text("messageTitle"), QStringLiteral("Saved"));
    EXPECT_FALSE(shows("messageSubtitle"));
    // Centred in the text row.
    QQuickItem* title = item("messageTitle");
    const QRectF r = title->mapRectToScene(QRectF(0, 0, title->width(), title->height()));
    // The peek is 420 wide, so 210 is its middle: the title is centred in the whole row and not in
    // the space beside the symbol.
    EXPECT_NEAR(r.center().x(), 210, 1);
    EXPECT_EQ(fixture.root()->property("title").toString(), QStringLiteral("Saved"));
}

TEST_F(MessagePeekQml, TheSubtitleGivesWayToALongTitle) {
    // Accented letters and a symbol outside the basic plane take part, so the widths are measured
    // on more than plain Latin text.
    const QString longTitle = QStringLiteral("Ünïcödé títle that goes on 🚀 and on and on across the row");
    ASSERT_TRUE(loadMessage(longTitle, QStringLiteral("and a subtitle that also wants room")))
        << fixture.errors().toStdString();
    QQuickItem* title = item("messageTitle");
    QQuickItem* subtitle = item("messageSubtitle");
    EXPECT_GT(title->width(), subtitle->width());
    // Both texts together must fit into the row less 36 points, which leaves 384. The half point
    // allows for rounding.
    EXPECT_LE(title->width() + subtitle->width(), 420 - 36 + 0.5);
    EXPECT_NEAR(subtitle->property("color").value<QColor>().alphaF(), 0.56, 0.005);
}

// Drawn as wide as the notch makes it for the message, no text is cut.
TEST_F(MessagePeekQml, AtTheWidthTheNotchGivesItNothingIsCut) {
    const QString title = QStringLiteral("Copy some text first");
    const QString subtitle = QStringLiteral("Then choose Translate Selection again.");
    const auto message = NotchMessage::make(title, QStringView(subtitle));
    // Making a message can yield nothing, so this is checked before the message is dereferenced
    // below.
    ASSERT_TRUE(message);
    overlay.setMessage(message);
    // The width comes from the same function that sizes the notch, so the test fails if its
    // measure and the view's layout drift apart. The window gets it with the fraction cut off, so
    // the texts must fit even with up to a point less.
    const double width = NotchRootLayout::messageWidth(*message);
    ASSERT_TRUE(load("MessagePeekView.qml", {{QStringLiteral("overlay"), QVariant::fromValue<QObject*>(&overlay)}},
                     int(width), 80))
        << fixture.errors().toStdString();
    EXPECT_EQ(text("messageSubtitle"), subtitle);
    EXPECT_FALSE(item("messageTitle")->property("truncated").toBool());
    EXPECT_FALSE(item("messageSubtitle")->property("truncated").toBool());
}

}  // namespace
}  // namespace orbly
