/*
 * Checks the panel's size, place and visibility as codes arrive and the notch, the pairing and the
 * screen lock change. Each test drives the fixture (pairing, start, delivered messages, model
 * changes), lets it settle, then reads the panel's geometry or the fade count. The expected place
 * is computed with AgentOverlayLayout from the model's current geometry, so only the sizes are
 * written out. Pairing before the start lets a code show as a card; without it the pairing
 * question comes first.
 */
#include "tests/app/mailcodes/mail_code_fixture.h"

#include "kit/agents/agent_overlay_layout.h"

namespace orbly {
namespace {

using testing::mailCode;
using testing::parcelleHello;

class MailCodePanelTest : public testing::MailCodeFixture {
protected:
    // The code lives 600 s from the fixture clock's present time, so the 21 s that pass in the
    // size test do not expire it.
    void code(const QString& id, const QString& sender = QStringLiteral("Acme")) {
        deliver(5, BridgeMessage::code(mailCode(id, clock->now() + 600, sender)));
    }
    // The panel's frame in model coordinates (y up), as the layout gives it.
    QRect expected(Size size, NotchPresentation presentation, bool ears, Rect screen = {0, 0, 1280, 800}) const {
        // Dereferenced unchecked: the model must have a geometry when this is called.
        const NotchGeometry geometry = *model.geometry();
        const double anchor = AgentOverlayLayout::anchorY(geometry, presentation, ears);
        return screens.coordinates().toDesktopPixels(
            AgentOverlayLayout::frame(size, geometry.notchRect.midX(), anchor, screen, MailCodeCenter::margin));
    }
};

TEST_F(MailCodePanelTest, TheSizeFollowsWhatIsShown) {
    start();
    deliver(5, parcelleHello());
    EXPECT_EQ(panelSize(), QSize(340, 92));
    center->ui().allow(true);
    settle();
    code(QStringLiteral("aa01"));
    EXPECT_EQ(panelSize(), QSize(340, 104));
    EXPECT_EQ(panel()->geometry(), expected({340, 104}, NotchPresentation::collapsed, false));
    const int fades = center->fadeCount();
    advance(21);
    EXPECT_EQ(panelSize(), QSize(150, 30));
    center->ui().hover(true);
    settle();
    EXPECT_EQ(panelSize(), QSize(340, 104));
    // Grown in place: no second fade.
    EXPECT_EQ(center->fadeCount(), fades);
}

TEST_F(MailCodePanelTest, ThePairingQuestionWinsOverCards) {
    pair();
    start();
    code(QStringLiteral("aa01"));
    pair(false);
    deliver(6, parcelleHello());
    EXPECT_TRUE(center->ui().askingToPair());
    EXPECT_EQ(panelSize(), QSize(340, 92));
}

TEST_F(MailCodePanelTest, LockingHidesAndUnlockingFadesBackIn) {
    pair();
    start();
    code(QStringLiteral("aa01"));
    const int fades = center->fadeCount();
    Q_EMIT events.screenLocked();
    EXPECT_FALSE(panelShown());
    Q_EMIT events.screenUnlocked();
    settle();
    EXPECT_TRUE(panelShown());
    EXPECT_EQ(center->fadeCount(), fades + 1);
}

TEST_F(MailCodePanelTest, ThePanelHangsBelowWhateverTheNotchShows) {
    pair();
    start();
    code(QStringLiteral("aa01"));
    const int closedY = panel()->geometry().y();
    struct Case {
        NotchPresentation presentation;
        bool ears;
    };
    for (const Case& c : {Case{NotchPresentation::expanded, false}, Case{NotchPresentation::collapsed, true}}) {
        model.setPresentation(c.presentation);
        model.setEarsVisible(c.ears);
        settle();
        EXPECT_EQ(panel()->geometry(), expected({340, 104}, c.presentation, c.ears));
        // Desktop pixels count y downwards, so a greater y means the panel hangs lower than under
        // the closed notch.
        EXPECT_GT(panel()->geometry().y(), closedY);
        model.setPresentation(NotchPresentation::collapsed);
        model.setEarsVisible(false);
        settle();
    }
}

TEST_F(MailCodePanelTest, ANotchOnNoScreenUsesTheWindowFrame) {
    NotchGeometry geometry = testing::mailNotchGeometry({2000, 600, 640, 200});
    // Centred on the window frame and flush with its top edge, y up: 2270 + 50 = 2000 + 320, and
    // 768 + 32 = 600 + 200.
    geometry.notchRect = {2270, 768, 100, 32};
    model.setGeometry(geometry);
    pair();
    start();
    code(QStringLiteral("aa01"));
    EXPECT_EQ(panel()->geometry(), expected({340, 104}, NotchPresentation::collapsed, false, {2000, 600, 640, 200}));
}

TEST_F(MailCodePanelTest, NoGeometryNoPanel) {
    model.setGeometry(std::nullopt);
    pair();
    start();
    code(QStringLiteral("aa01"));
    EXPECT_FALSE(panelShown());
    // The code delivered while there was no geometry is kept: the panel appears without a second
    // delivery.
    model.setGeometry(testing::mailNotchGeometry());
    settle();
    EXPECT_TRUE(panelShown());
}

}  // namespace
}  // namespace orbly
