/*
 * Checks how the extras overlay shows, replaces, places and closes its cards. Each test builds an
 * overlay through the fixture, shows cards, and then moves the manual clock, the notch model or
 * the fake pointer. Results are read from the card name, the panel's geometry and the shared log,
 * whose order shows what happened before a card was set. Closing has two stages that the tests
 * keep apart: the card is gone at once, while the panel stays up until the fade-out ends.
 */
#include "tests/app/extras/extras_fixture.h"

#include <QQuickWindow>

#include <gtest/gtest.h>

namespace orbly {
namespace {

using testing::colorCard;
using testing::notchGeometry;
using testing::OverlayFixture;
using testing::screen;

class ExtrasOverlayTest : public ::testing::Test, public OverlayFixture {};

TEST_F(ExtrasOverlayTest, TheSamplerRunsWithTheStatisticsCardOnly) {
    auto& overlay = make();
    overlay.show(ExtrasCard::statsCard());
    overlay.show(ExtrasCard::statsCard());
    // Showing stats again starts a running sampler again, which changes nothing; no stop
    // comes between.
    EXPECT_EQ(log, (std::vector<std::string>{"start with stats", "start with stats"}));

    log.clear();
    overlay.show(colorCard());
    // Stopped before the colour card is set.
    EXPECT_EQ(log, (std::vector<std::string>{"stop with stats"}));
    // The log entry still names the statistics card, so the sampler had stopped by the time the
    // colour card took its place.
    EXPECT_EQ(overlay.cardName(), u"color");
}

TEST_F(ExtrasOverlayTest, ACardWhileTheNotchIsOpenClosesTheNotchFirst) {
    auto& overlay = make();
    model.setPresentation(NotchPresentation::expanded);
    overlay.show(colorCard());
    ASSERT_FALSE(log.empty());
    // The name is empty because no card was set yet when the notch was dismissed.
    EXPECT_EQ(log.front(), "dismiss with ");
    EXPECT_EQ(overlay.cardName(), u"color");
    // An opening notch closes a card one turn later. The events are run here to show that no such
    // late close hits the new card.
    settle();
    // The card stays under the closed notch.
    EXPECT_TRUE(panelShown());
    EXPECT_EQ(overlay.cardName(), u"color");
}

TEST_F(ExtrasOverlayTest, TheColourCardClosesAfterSixSecondsUnlessThePointerRestsOnIt) {
    auto& overlay = make();
    overlay.show(colorCard());
    // Stops just short of the limit; the next hundredth brings the total to six seconds.
    clock.advance(5.99);
    EXPECT_EQ(overlay.cardName(), u"color");
    clock.advance(0.01);
    EXPECT_FALSE(overlay.card());

    overlay.show(colorCard());
    clock.advance(3);
    overlay.setHovering(true);
    // Far longer than six seconds, so the countdown must be stopped while the pointer rests, not
    // merely extended.
    clock.advance(30);
    EXPECT_EQ(overlay.cardName(), u"color");
    // Leaving starts a full six seconds.
    overlay.setHovering(false);
    clock.advance(5.99);
    EXPECT_EQ(overlay.cardName(), u"color");
    clock.advance(0.01);
    EXPECT_FALSE(overlay.card());
}

TEST_F(ExtrasOverlayTest, TranslationAndStatisticsCardsStayUntilClosed) {
    QObject job;
    for (const ExtrasCard& card : {ExtrasCard::statsCard(), ExtrasCard::translationCard(&job)}) {
        auto& overlay = make();
        // The colour card starts a countdown that the next card must cancel. If it went on, it
        // would close a card that is meant to stay.
        overlay.show(colorCard());
        overlay.show(card);
        clock.advance(120);
        EXPECT_EQ(overlay.card(), card) << overlay.cardName().toStdString();
        EXPECT_TRUE(panelShown());
    }
}

TEST_F(ExtrasOverlayTest, AShowDuringTheFadeOutKeepsThePanelUp) {
    auto& overlay = make();
    overlay.show(colorCard());
    overlay.hide();
    EXPECT_FALSE(overlay.card());
    // Half of the 0.2 second fade-out has passed when the next card comes.
    clock.advance(0.1);
    overlay.show(ExtrasCard::statsCard());
    // Goes past the moment when the first fade-out would have ended, which must no longer take the
    // panel down.
    clock.advance(1);
    EXPECT_TRUE(panelShown());
    ASSERT_TRUE(overlay.view());
    EXPECT_EQ(overlay.view()->property("card").value<QObject*>(), overlay.cardModel());
    EXPECT_EQ(overlay.cardModel()->kind(), u"stats");

    // A fade-out left alone orders the panel out and lets the card go.
    overlay.hide();
    clock.advance(0.19);
    EXPECT_TRUE(panelShown());
    clock.advance(0.01);
    EXPECT_FALSE(panelShown());
    EXPECT_EQ(overlay.view()->property("card").value<QObject*>(), nullptr);
}

TEST_F(ExtrasOverlayTest, ThePanelHangsOnTheScreenThatHoldsTheNotch) {
    // The panel column gives the expected x, y and width. Its height is a filler, as the real one
    // depends on the card's content.
    const struct {
        const char* name;
        std::vector<platform::ScreenInfo> screens;
        Rect windowFrame;
        QRect panel;
    } cases[] = {
        // A narrow second screen to the right; the notch's centre at x 1480 is on it.
        {"second screen", {screen("A", {0, 0, 1280, 800}), screen("B", {1280, 0, 400, 800})}, {1280, 600, 400, 200},
         {1318, 54, 324, 0}},
        // No screen holds the centre (its screen has just gone): the window frame bounds
        // the panel, 160 wide less two margins.
        {"no screen", {screen("A", {0, 0, 1280, 800})}, {1400, 600, 160, 200}, {1408, 54, 144, 0}},
    };
    for (const auto& c : cases) {
        screens.setScreens(c.screens, platform::ScreenCoordinates{0, 800});
        // The notch's centre is 1430 + 50 = 1480. A 324 wide panel centred there starts at 1480 -
        // 162 = 1318; in the second case 160 less two margins of 8 leaves 144, which starts at
        // 1480 - 72 = 1408.
        model.setGeometry(notchGeometry({1430, 768, 100, 32}, c.windowFrame));
        auto& overlay = make();
        overlay.show(colorCard());
        ASSERT_TRUE(panel()) << c.name;
        // Panel geometry counts y downwards: the notch's lower edge at 768 lies 32 below the top
        // of the display, and the panel starts 22 below that, at 54.
        const QRect geometry = panel()->geometry();
        EXPECT_EQ(geometry.x(), c.panel.x()) << c.name;
        EXPECT_EQ(geometry.y(), c.panel.y()) << c.name;
        EXPECT_EQ(geometry.width(), c.panel.width()) << c.name;
        EXPECT_GT(geometry.height(), 60) << c.name;
    }
}

TEST_F(ExtrasOverlayTest, TheColourAndStatisticsCardsAre324Wide) {
    auto& overlay = make();
    overlay.show(colorCard());
    EXPECT_EQ(panel()->geometry().width(), 324);
    EXPECT_EQ(overlay.view()->property("fittingWidth").toDouble(), 324);
    overlay.show(ExtrasCard::statsCard());
    EXPECT_EQ(overlay.view()->property("fittingWidth").toDouble(), 324);
    QObject job;
    overlay.show(ExtrasCard::translationCard(&job));
    // The translation card is wider than the other two, so replacing a card can also change the
    // width.
    EXPECT_EQ(overlay.view()->property("fittingWidth").toDouble(), 384);
}

TEST_F(ExtrasOverlayTest, RelayoutOfAHiddenPanelDoesNothing) {
    auto& overlay = make();
    overlay.show(colorCard());
    overlay.hide();
    clock.advance(1);
    ASSERT_FALSE(panelShown());
    const QRect before = panel()->geometry();
    // The notch moves far to the left, so a relayout that did run would show as a different
    // geometry.
    model.setGeometry(notchGeometry({200, 768, 100, 32}));
    overlay.relayout();
    EXPECT_EQ(panel()->geometry(), before);
    EXPECT_FALSE(panelShown());
}

TEST_F(ExtrasOverlayTest, WithoutAGeometryAShowOnlyBeeps) {
    auto& overlay = make();
    model.setGeometry(std::nullopt);
    overlay.show(ExtrasCard::statsCard());
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(overlay.card());
    EXPECT_EQ(panel(), nullptr);
    // Neither the sampler nor the notch was touched, so the geometry is checked before any side
    // effect.
    EXPECT_TRUE(log.empty());

    // A card that shows stays as it was.
    model.setGeometry(notchGeometry());
    overlay.show(colorCard());
    log.clear();
    model.setGeometry(std::nullopt);
    overlay.show(ExtrasCard::statsCard());
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(overlay.cardName(), u"color");
    // The refused card must not disturb the one that shows: no sampler start, no dismissal.
    EXPECT_TRUE(log.empty());
}

TEST_F(ExtrasOverlayTest, AClickInAnotherWindowClosesTheCardAndOneOnItDoesNot) {
    auto& overlay = make();
    overlay.show(colorCard());
    ASSERT_TRUE(panelShown());
    // The card's middle, in model coordinates (y up from the display's bottom).
    const QRect frame = panel()->geometry();
    // The panel counts y from the top and pointer events from the bottom, so y is turned over at
    // the display's height of 800. Adding 0.0 makes x a double, which the braces need because they
    // allow no narrowing from int.
    const Point onCard{frame.center().x() + 0.0, 800.0 - frame.center().y()};
    pointer.sendPointerEvent(platform::PointerEventType::leftMouseDown, onCard);
    EXPECT_EQ(overlay.cardName(), u"color");
    // Moves and releases outside close nothing.
    pointer.sendPointerEvent(platform::PointerEventType::mouseMoved, {100, 100});
    pointer.sendPointerEvent(platform::PointerEventType::leftMouseUp, {100, 100});
    EXPECT_EQ(overlay.cardName(), u"color");

    pointer.sendPointerEvent(platform::PointerEventType::leftMouseDown, {100, 100});
    EXPECT_FALSE(overlay.card());
    // Hidden: later clicks reach nothing.
    overlay.show(colorCard());
    // The card is gone but the panel is still fading, so this also covers a click that comes
    // before the fade has ended.
    overlay.hide();
    log.clear();
    pointer.sendPointerEvent(platform::PointerEventType::leftMouseDown, {100, 100});
    EXPECT_TRUE(log.empty());
}

TEST_F(ExtrasOverlayTest, TheNotchOpeningClosesTheCardOneTurnLater) {
    auto& overlay = make();
    overlay.show(colorCard());
    model.setPresentation(NotchPresentation::expanded);
    // Setting the presentation must not close the card within the same call; the close waits for
    // the event loop.
    EXPECT_EQ(overlay.cardName(), u"color");
    settle();
    EXPECT_FALSE(overlay.card());
}

TEST_F(ExtrasOverlayTest, FadesFollowReducedMotion) {
    auto& overlay = make();
    std::vector<double> fades;
    QObject::connect(&overlay, &ExtrasOverlay::fadeIn, [&](double s) { fades.push_back(s); });
    // Fade-outs are stored as negative numbers, so one list keeps both the order and the
    // direction.
    QObject::connect(&overlay, &ExtrasOverlay::fadeOut, [&](double s) { fades.push_back(-s); });
    overlay.show(colorCard());
    // A showing card changes content without a fade.
    overlay.show(ExtrasCard::statsCard());
    overlay.hide();
    clock.advance(1);
    // The property belongs to the view, which exists only once a card has been shown.
    overlay.view()->setProperty("reduceMotion", true);
    overlay.show(colorCard());
    overlay.hide();
    // A normal pair of 0.18 in and 0.2 out, then 0.1 each way with reduced motion. Four entries
    // for three shows and two hides confirm that the change of content added none.
    EXPECT_EQ(fades, (std::vector<double>{0.18, -0.2, 0.1, -0.1}));
}

}  // namespace
}  // namespace orbly
