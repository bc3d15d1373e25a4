/*
 * Shows extras cards in a real overlay and reads the properties of their QML items by object name,
 * to pin texts, colours, hovering and closing. show() hands over a card and settles, after which
 * text() and color() can look items up. Tests move the fixture's clock by hand, so a mark or a
 * closing can be checked at an exact moment. The header is also loaded alone from its QML file, to
 * check its layout at a fixed width.
 */
#include "tests/app/extras/extras_fixture.h"
#include "tests/support/qml_test_helper.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

namespace orbly {
namespace {

using testing::colorCard;
using testing::OverlayFixture;

// The colour card as the overlay shows it, offscreen.
class ExtrasCardViewTest : public ::testing::Test, public OverlayFixture {
protected:
    // The overlay is built on the first call and kept, so a later card in the same test replaces
    // the one that is showing.
    void show(const ExtrasCard& card) {
        if (!overlay) {
            make();
        }
        overlay->show(card);
        settle();
    }
    QString text(const char* name) const {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<none>");
    }
    QColor color(const char* name) const {
        QQuickItem* found = item(name);
        return found ? found->property("color").value<QColor>() : QColor();
    }
};

TEST_F(ExtrasCardViewTest, BadgesAndSwatchTextOfWhiteAndBlack) {
    // Red shows how the numbers come about: its relative luminance is 0.2126, so white gives 1.05
    // / 0.2626 = 4.0 and black 0.2626 / 0.05 = 5.3. The first reaches only the 3:1 for large text,
    // the second the 4.5:1 for AA. Black has the higher contrast, and the swatch text is black.
    const struct {
        const char* name;
        ExtrasCard card;
        const char* onWhite;
        const char* onBlack;
        QColor swatchText;
    } cases[] = {
        {"white", colorCard(255, 255, 255), "On white 1.0:1", "On black 21.0:1 AAA", QColor(Qt::black)},
        {"black", colorCard(0, 0, 0), "On white 21.0:1 AAA", "On black 1.0:1", QColor(Qt::white)},
        {"red", colorCard(255, 0, 0), "On white 4.0:1 AA Large", "On black 5.3:1 AA", QColor(Qt::black)},
    };
    for (const auto& c : cases) {
        show(c.card);
        EXPECT_EQ(text("contrastBadge0"), QString::fromLatin1(c.onWhite)) << c.name;
        EXPECT_EQ(text("contrastBadge1"), QString::fromLatin1(c.onBlack)) << c.name;
        EXPECT_EQ(color("colorSwatchText"), c.swatchText) << c.name;
        EXPECT_EQ(text("colorSwatchText"), u"Aa") << c.name;
    }
}

TEST_F(ExtrasCardViewTest, TheHeaderNamesTheCopiedFormatWhileTheLargeTextStaysHex) {
    // Blue is the largest channel, so the hue is 60 * (4 + (90 - 55) / 175) = 252. The lightness
    // is (230 + 55) / 510, about 56%.
    show(colorCard(90, 55, 230, ClipboardColor::Format::hsl));
    EXPECT_EQ(text("cardHeaderTitle"), u"Copied hsl(252, 78%, 56%)");
    EXPECT_EQ(text("colorHexText"), u"#5A37E6");
    show(colorCard(90, 55, 230, ClipboardColor::Format::rgb));
    EXPECT_EQ(text("cardHeaderTitle"), u"Copied rgb(90, 55, 230)");
}

TEST_F(ExtrasCardViewTest, ATranslucentColourFillsTheSwatchOpaquely) {
    ColorCard card;
    card.color = ClipboardColor(10, 20, 30, 0.5, ClipboardColor::Format::hex);
    show(ExtrasCard::colorCard(card, ClipboardColor::Format::hex));
    // The expected colour has full alpha, though the card's is 0.5. The hex text does keep it: 0.5
    // * 255 rounds to 128, which is 80 in hex.
    EXPECT_EQ(color("colorSwatch"), QColor(10, 20, 30));
    EXPECT_EQ(text("colorHexText"), u"#0A141E80");
}

TEST_F(ExtrasCardViewTest, AChipCopiesForKeepsAndItsMarkLeavesOnTheFirstClicksTime) {
    show(colorCard(255, 255, 255));
    QQuickItem* chip = item("colorChipRGB");
    ASSERT_TRUE(chip);
    EXPECT_FALSE(chip->property("copied").toBool());
    // Emits the signal by name, so the test needs no pointer position.
    QMetaObject::invokeMethod(chip, "clicked");
    clock.advance(0.5);
    QMetaObject::invokeMethod(chip, "clicked");
    // Both clicks copy, even though the mark from the first is still showing at the second.
    EXPECT_EQ(copies, (QStringList{u"rgb(255, 255, 255)"_qs, u"rgb(255, 255, 255)"_qs}));
    EXPECT_TRUE(chip->property("copied").toBool());
    EXPECT_FALSE(item("colorChipHEX")->property("copied").toBool());
    // The mark lasts 1.2 seconds from the first click at 0. The second click at 0.5 doesn't extend
    // it, so it is still there at 1.19 and gone at 1.2.
    clock.advanceTo(1.19);
    EXPECT_TRUE(chip->property("copied").toBool());
    clock.advanceTo(1.2);
    EXPECT_FALSE(chip->property("copied").toBool());
    // The second click's reset finds the mark gone already.
    clock.advanceTo(1.7);
    EXPECT_FALSE(chip->property("copied").toBool());

    // A new card starts with every chip unmarked.
    QMetaObject::invokeMethod(item("colorChipHSL"), "clicked");
    show(colorCard(255, 255, 255));
    EXPECT_FALSE(item("colorChipHSL")->property("copied").toBool());
}

TEST_F(ExtrasCardViewTest, TonesFollowTheDesktopFlagAndTheBorderTheViewsContrast) {
    show(colorCard());
    // The border is a grouped property, an object of its own, so its colour takes a second lookup.
    // The fallback of -1 lies outside the range of an alpha and fails every comparison below.
    const auto border = [this] {
        QObject* group = item("extrasCardBorder")->property("border").value<QObject*>();
        return group ? group->property("color").value<QColor>().alphaF() : -1.0;
    };
    EXPECT_NEAR(color("cardHeaderTitle").alphaF(), 0.56, 0.01);
    EXPECT_NEAR(color("colorSwatch").alphaF(), 1, 0.01);
    EXPECT_NEAR(border(), 0.12, 0.01);

    // The desktop flag strengthens the title from 0.56 to 0.8 and leaves the border at 0.12.
    NotchLook::shared().setIncreaseContrast(true);
    settle();
    EXPECT_NEAR(color("cardHeaderTitle").alphaF(), 0.8, 0.01);
    EXPECT_NEAR(border(), 0.12, 0.01);

    // The look is shared by the whole process, so the flag must be off again before other tests
    // run. With only the view's property raised the effect is reversed: the border gets stronger
    // and the title returns to 0.56.
    NotchLook::shared().setIncreaseContrast(false);
    overlay->view()->setProperty("environmentContrast", true);
    settle();
    EXPECT_NEAR(border(), 0.45, 0.01);
    EXPECT_NEAR(color("cardHeaderTitle").alphaF(), 0.56, 0.01);
}

TEST_F(ExtrasCardViewTest, ThePointerOverTheCardHoldsItsClosing) {
    show(colorCard());
    QQuickItem* content = item("extrasCardContent");
    ASSERT_TRUE(content);
    // The mouse event takes window coordinates, so the centre of the item is mapped to the scene
    // first.
    const QPoint inside = content->mapToScene(QPointF(content->width() / 2, content->height() / 2)).toPoint();
    QTest::mouseMove(panel(), inside);
    settle();
    EXPECT_TRUE(overlay->hovering());
    // Far longer than the six seconds that are enough to close the card below, once the pointer
    // has left.
    clock.advance(30);
    EXPECT_EQ(overlay->cardName(), u"color");
    // The frame's padding is outside the hover region.
    QTest::mouseMove(panel(), QPoint(4, 4));
    settle();
    EXPECT_FALSE(overlay->hovering());
    clock.advance(6);
    EXPECT_FALSE(overlay->card());
}

TEST_F(ExtrasCardViewTest, TheCloseButtonClosesTheCard) {
    show(colorCard());
    QMetaObject::invokeMethod(item("colorCardHeader"), "close");
    EXPECT_FALSE(overlay->card());
}

TEST(ExtrasCardHeader, ALongTitleIsCutToOneLineAndTheCloseButtonKeepsTheTrailingEdge) {
    test::QmlFixture fixture;
    registerAppQmlTypes();
    corvana::prepareEngine(fixture.engine());
    ExtrasCardModel tones(colorCard(), {});
    // Covers both neighbours of the title: with no trailing text it ends before the close button,
    // otherwise before the note.
    for (const QString& trailing : {QString(), u"12 s"_qs}) {
        ASSERT_TRUE(fixture.load(QUrl(u"qrc:/Orbly/App/extras/qml/CardHeader.qml"_qs),
                                 {{u"tones"_qs, QVariant::fromValue<QObject*>(&tones)},
                                  {u"symbol"_qs, u"eyedropper"_qs},
                                  {u"title"_qs, u"Copied "_qs + QString(120, u'W')},
                                  {u"trailing"_qs, trailing},
                                  {u"width"_qs, 300}}))
            << fixture.errors().toStdString();
        fixture.settle();
        QQuickItem* title = fixture.findItem(u"cardHeaderTitle"_qs);
        QQuickItem* close = fixture.findItem(u"cardHeaderClose"_qs);
        QQuickItem* note = fixture.findItem(u"cardHeaderTrailing"_qs);
        ASSERT_TRUE(title && close && note);
        EXPECT_EQ(close->x() + close->width(), 300);
        EXPECT_EQ(close->width(), 18);
        EXPECT_TRUE(title->property("truncated").toBool());
        EXPECT_EQ(title->property("lineCount").toInt(), 1);
        const double end = note->isVisible() ? note->x() : close->x();
        // Keeps a gap of 8, with half a pixel allowed for rounding. Without a note the close
        // button starts at 300 - 18 = 282, so the title may reach 274.5 at most.
        EXPECT_LE(title->x() + title->width(), end - 8 + 0.5) << trailing.toStdString();
        if (note->isVisible()) {
            EXPECT_LE(note->x() + note->width(), close->x());
        }
    }
}

}  // namespace
}  // namespace orbly
