/*
 * Checks how the dictation card's controller puts its panel on screen, resizes it, fades it out
 * and releases it. Tests set the notch geometry on the model, make the controller and call show()
 * or hide(), then read the panel's geometry, input region and visibility. Time moves only when a
 * test advances the fixture's timeline, so a removal that waits for the fade can be caught before,
 * at and after its moment.
 */
#include "tests/app/dictation/dictation_card_fixture.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace orbly {
namespace {

using Content = DictationCardModel::Content;
using testing::cardNotchGeometry;
using testing::CardFixture;

// The leading :: is needed on the gtest base, because inside orbly a plain testing means
// orbly::testing, where CardFixture lives.
class DictationCardControllerTest : public ::testing::Test, public CardFixture {
protected:
    // Counts every time the panel leaves the screen.
    void watchPanel() {
        // Call this after the first show(), when a panel exists. The connection belongs to that
        // panel, so one made after close() is not counted.
        ASSERT_NE(panel(), nullptr);
        QObject::connect(panel(), &QWindow::visibleChanged, panel(), [this](bool shown) {
            if (!shown) {
                ++orderedOut;
            }
        });
    }
    int orderedOut = 0;
};

TEST_F(DictationCardControllerTest, WithoutANotchGeometryOnlyTheContentChanges) {
    // No geometry is set on the model, so there is nowhere to hang a panel: the content is kept,
    // but the card does not count as visible.
    auto& card = make();
    card.show(Content::confirm(std::nullopt));
    EXPECT_EQ(card.card().content(), Content::confirm(std::nullopt));
    card.show(Content::live());
    EXPECT_EQ(panel(), nullptr);
    EXPECT_FALSE(card.card().visible());
    EXPECT_EQ(card.card().content(), Content::live());
}

TEST_F(DictationCardControllerTest, ThePanelHangsUnderTheNotchAndTakesClicksOnlyOverTheCard) {
    model.setGeometry(cardNotchGeometry());
    auto& card = make();
    card.show(Content::live());
    ASSERT_TRUE(panelShown());
    // Anchor: the hover rectangle's bottom (y 750 up, 50 down); the panel's top 20 above it
    // (24 added, 4 below), so the card itself starts 4 below it.
    EXPECT_EQ(panel()->geometry(), QRect(436, 30, 408, 112));
    // The region is the panel less a margin of 24 on every side: 408 − 48 = 360 wide and 112 − 48
    // = 64 high.
    EXPECT_EQ(panel()->inputRegion(), QRect(24, 24, 360, 64));
    EXPECT_EQ(panel()->title(), u"Dictation");
    EXPECT_EQ(panel()->level(), DictationCardController::level);
    EXPECT_TRUE(card.card().visible());
    // Never focused: the panel is never made key.
    EXPECT_EQ(panels.makeKeyCount, 0);
    EXPECT_TRUE(shield.windows().contains(panel()));
}

TEST_F(DictationCardControllerTest, AShowDuringTheFadeKeepsThePanelOnScreen) {
    model.setGeometry(cardNotchGeometry());
    auto& card = make();
    card.show(Content::live());
    watchPanel();
    card.hide();
    EXPECT_FALSE(card.card().visible());
    // 0.1 is still inside the fade, so the removal is pending when the card is shown again.
    // Advancing by 1 afterwards goes well past its due time and proves that it no longer takes the
    // panel away.
    timeline.advance(0.1);
    card.show(Content::live());
    timeline.advance(1);
    EXPECT_EQ(orderedOut, 0);
    EXPECT_TRUE(panelShown());
    EXPECT_TRUE(card.card().visible());
}

TEST_F(DictationCardControllerTest, AHideTakesThePanelOffScreenAfterTheFade) {
    model.setGeometry(cardNotchGeometry());
    auto& card = make();
    card.show(Content::live());
    card.hide();
    // Brackets the removal: the panel is still there at 0.21 and gone at 0.22.
    timeline.advance(0.21);
    EXPECT_TRUE(panelShown());
    timeline.advance(0.01);
    EXPECT_FALSE(panelShown());
    // The content stays for the fade and the next showing.
    EXPECT_EQ(card.card().content(), Content::live());
    // Hiding again while off screen schedules nothing.
    card.hide();
    EXPECT_TRUE(timeline.tasks.empty());
}

TEST_F(DictationCardControllerTest, TheConfirmCardTurnsIntoTheLiveCardInPlace) {
    model.setGeometry(cardNotchGeometry());
    auto& card = make();
    card.show(Content::confirm(std::nullopt));
    EXPECT_EQ(panel()->geometry().size(), QSize(388, 152));
    EXPECT_EQ(panel()->inputRegion(), QRect(24, 24, 340, 104));
    watchPanel();
    // The same panel is resized from 388 by 152 to 408 by 112. A hide and show in between would
    // raise the count.
    card.show(Content::live());
    EXPECT_EQ(panel()->geometry().size(), QSize(408, 112));
    EXPECT_EQ(orderedOut, 0);
    EXPECT_TRUE(card.showsLive());
}

TEST_F(DictationCardControllerTest, CloseReleasesThePanelAndTheNextShowMakesANewOne) {
    model.setGeometry(cardNotchGeometry());
    auto& card = make();
    card.show(Content::live());
    card.hide();
    // QPointer becomes null when its object is destroyed, which shows that close() deletes the
    // panel and doesn't merely hide it. The hide() before it leaves a removal pending on purpose.
    const QPointer<NotchPanel> first = panel();
    card.close();
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(card.card().visible());
    // The removal that was pending finds nothing to do.
    timeline.advance(1);
    card.show(Content::live());
    ASSERT_NE(panel(), nullptr);
    EXPECT_TRUE(panelShown());
    EXPECT_EQ(panel()->geometry(), QRect(436, 30, 408, 112));
}

TEST_F(DictationCardControllerTest, TheLinkQuestionCallsTheCallbacksSetLast) {
    model.setGeometry(cardNotchGeometry());
    auto& card = make();
    QStringList calls;
    card.showConfirm(QStringLiteral("Firefox"), [&] { calls << "first start"; }, [&] { calls << "first cancel"; });
    // The second question replaces both callbacks and the app name. The first question's cancel is
    // not called on replacement, as the list of calls confirms.
    card.showConfirm(std::nullopt, [&] { calls << "second start"; }, [&] { calls << "second cancel"; });
    EXPECT_TRUE(card.showsConfirm());
    EXPECT_FALSE(card.card().hasAppName());
    card.card().start();
    card.card().cancel();
    EXPECT_EQ(calls, (QStringList{"second start", "second cancel"}));
}

TEST_F(DictationCardControllerTest, ACardTallerThanTheRoomBelowTheNotchIsCut) {
    // A screen only 60 points tall under the notch's window: the panel keeps what fits.
    NotchGeometry geometry = cardNotchGeometry();
    // Here y counts upwards: the notch's top is 60 + 32 = 92, the full screen height, and the
    // hover rectangle spans 42 to 92.
    geometry.notchRect = {590, 60, 100, 32};
    geometry.hoverRect = {560, 42, 160, 50};
    model.setGeometry(geometry);
    screens.setScreens({platform::ScreenInfo{QStringLiteral("A"), QStringLiteral("A"), 1, {0, 0, 1280, 92},
                                             {0, 0, 1280, 92}, false}},
                       platform::ScreenCoordinates{0, 92});
    auto& card = make();
    card.show(Content::live());
    // Top at 42 + 24 − 4 = 62, so 62 points of room.
    EXPECT_EQ(panel()->geometry().size(), QSize(408, 62));
    // Only the height gives way: the margins of 24 stay, leaving 62 − 48 = 14 of the card's usual
    // 64 for clicks.
    EXPECT_EQ(panel()->inputRegion(), QRect(24, 24, 360, 14));
}

}  // namespace
}  // namespace orbly
