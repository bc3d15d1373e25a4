/*
 * Loads short QML snippets and reads back the colours, sizes, fonts and states that the Corvana.UI
 * components compute from them. Each test hands its snippet to load(), which prepares the engine
 * and attaches the theme store, and then finds items by object name. The store and its settings
 * belong to the test class, so each test starts with new ones and they outlive the QmlFixture
 * local to the test. Tests that depend on hover first park the mouse in a corner.
 */
#include "corvana/ui/corvana_accent.h"
#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_theme_store.h"
#include "corvana/ui/soft_glass.h"
#include "kit/foundation/settings_store.h"
#include "tests/support/qml_test_helper.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace corvana {
namespace {

class ComponentsTest : public ::testing::Test {
protected:
    // The store is attached before the snippet is created, so its bindings see the right theme
    // from their first evaluation. The two import lines come before the body, so line n of the
    // body is line n + 2 in a QML error. On failure the result is false and the reason stays in
    // the fixture, which is why callers stream fixture.errors().
    bool load(orbly::test::QmlFixture& fixture, const QByteArray& body) {
        prepareEngine(fixture.engine());
        CorvanaThemeStore::attach(fixture.engine(), store);
        return fixture.loadData("import QtQuick\nimport Corvana.UI\n" + body);
    }
    // An unknown property name gives an invalid colour, so a misspelt name fails the comparison
    // with the expected colour instead of crashing. The object itself must not be null.
    static QColor color(QObject* object, const char* name) {
        return object->property(name).value<QColor>();
    }
    // In scene coordinates, as mouse events go to the window; toPoint() rounds to whole pixels.
    static QPoint centre(QQuickItem* item) {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    // Must stay declared before the store: members are built in this order and destroyed in
    // reverse, so the settings exist for as long as the store built from them.
    orbly::MemorySettingsStore settings;
    CorvanaThemeStore store{settings};
};

TEST_F(ComponentsTest, CapsuleButtonsFollowProminenceSchemeAndState) {
    orbly::test::QmlFixture fixture;
    ASSERT_TRUE(load(fixture, R"(
Item {
    width: 400; height: 100
    Row {
        SoftCapsuleButton { objectName: "light"; text: "Go" }
        Item {
            width: 100; height: 40
            Corvana.dark: true
            SoftCapsuleButton { objectName: "dark"; text: "Go" }
        }
        SoftCapsuleButton { objectName: "large"; text: "Big"; size: "large" }
        Item {
            width: 100; height: 40
            Corvana.increasedContrast: true
            Corvana.reduceMotion: true
            SoftCapsuleButton { objectName: "secondary"; text: "Drop"; prominence: "secondary" }
        }
        SoftCapsuleButton { objectName: "disabled"; text: "No"; enabled: false; prominence: "secondary" }
    }
})")) << fixture.errors().toStdString();
    // The far corner of the 400 by 100 item, so that no hover colours the fills read below.
    QTest::mouseMove(fixture.window(), QPoint(399, 99));
    fixture.settle(20);
    QObject* light = fixture.find(QStringLiteral("light"));
    EXPECT_EQ(color(light, "fillColor"), colorFromHex(0x151515));
    EXPECT_EQ(color(light, "foreground"), QColor(Qt::white));
    QObject* dark = fixture.find(QStringLiteral("dark"));
    // The dark scheme turns the pair around: the light button's fill, 0x151515, is the dark
    // button's text colour.
    EXPECT_EQ(color(dark, "fillColor"), colorFromHex(0xECECEA));
    EXPECT_EQ(color(dark, "foreground"), colorFromHex(0x151515));
    QQuickItem* large = fixture.findItem(QStringLiteral("large"));
    EXPECT_EQ(large->height(), 33);

    QQuickItem* secondary = fixture.findItem(QStringLiteral("secondary"));
    // The sum is 0.128. Rounded to eight bits that is 33/255, about 0.1294, which the tolerance of
    // 0.005 admits.
    EXPECT_NEAR(color(secondary, "fillColor").alphaF(), 0.068 + 0.06, 0.005);
    // Each capsule has a child of this name, so the search starts at the button itself. The border
    // shows on the secondary button under increased contrast and stays hidden on the plain one.
    EXPECT_TRUE(secondary->findChild<QQuickItem*>(QStringLiteral("capsuleBorder"))->isVisible());
    EXPECT_FALSE(fixture.findItem(QStringLiteral("light"))
                     ->findChild<QQuickItem*>(QStringLiteral("capsuleBorder"))
                     ->isVisible());
    // Pressing with reduce motion dims instead of shrinking.
    QTest::mousePress(fixture.window(), Qt::LeftButton, {}, centre(secondary));
    // Scale and opacity are read while the button is held down; after the release they would no
    // longer show the pressed state.
    fixture.settle(30);
    EXPECT_EQ(secondary->scale(), 1);
    EXPECT_NEAR(secondary->opacity(), 0.8, 1e-9);
    // Released before the mouse moves on, since a button still held down would keep the mouse to
    // itself and the hover check below would prove nothing.
    QTest::mouseRelease(fixture.window(), Qt::LeftButton, {}, centre(secondary));

    QQuickItem* disabled = fixture.findItem(QStringLiteral("disabled"));
    EXPECT_NEAR(disabled->opacity(), 0.45, 1e-9);
    // The pointer really has to rest on the disabled button, or the absence of hover would hold
    // trivially.
    QTest::mouseMove(fixture.window(), centre(disabled));
    fixture.settle(20);
    EXPECT_FALSE(disabled->property("hovering").toBool());
}

TEST_F(ComponentsTest, IconButtonShapesAndFills) {
    orbly::test::QmlFixture fixture;
    ASSERT_TRUE(load(fixture, R"(
Row {
    width: 200; height: 60
    SoftIconButton { objectName: "round"; symbol: "gearshape" }
    SoftIconButton { objectName: "square"; symbol: "square.and.arrow.up"; cornerRadius: 8; showsRestingFill: true }
    SoftIconButton { objectName: "off"; symbol: "plus"; enabled: false }
})")) << fixture.errors().toStdString();
    QTest::mouseMove(fixture.window(), QPoint(199, 59));
    fixture.settle(20);
    QObject* round = fixture.find(QStringLiteral("round"));
    // At rest the role is an empty string unless showsRestingFill is set, which makes it "rest".
    // Both are read before the mouse reaches a button; hovering then turns the empty role into
    // "hover".
    EXPECT_EQ(round->property("fillRole").toString(), QString());
    EXPECT_EQ(fixture.find(QStringLiteral("square"))->property("fillRole").toString(), QStringLiteral("rest"));
    EXPECT_NEAR(fixture.findItem(QStringLiteral("off"))->opacity(), 0.4, 1e-9);
    QTest::mouseMove(fixture.window(), centre(fixture.findItem(QStringLiteral("round"))));
    fixture.settle(20);
    EXPECT_EQ(round->property("fillRole").toString(), QStringLiteral("hover"));
    // The glyph is a real icon of the font.
    EXPECT_EQ(fixture.find(QStringLiteral("round"))->findChild<QObject*>(QStringLiteral("iconGlyph"))
                  ->property("known").toBool(),
              true);
}

// A panel takes its content's size, also when the content is centred in it or fills it;
// that prints no binding loop.
TEST_F(ComponentsTest, GlassPanelSizedByCentredContent) {
    orbly::test::QmlFixture fixture;
    ASSERT_TRUE(load(fixture, R"(
Column {
    width: 300; height: 300
    SoftGlassPanel {
        objectName: "centred"
        radius: 22
        Text { objectName: "label"; anchors.centerIn: parent; text: "Centred"; font.pixelSize: 20 }
    }
    SoftGlassPanel {
        objectName: "filled"
        Rectangle { anchors.fill: parent; implicitWidth: 80; implicitHeight: 30 }
    }
    SoftGlassPanel {
        objectName: "fixed"
        Rectangle { anchors.centerIn: parent; width: 40; height: 20 }
    }
    SoftGlassPanel {
        objectName: "sized"
        width: 200; height: 50
        Text { objectName: "sizedLabel"; anchors.centerIn: parent; text: "In a set size" }
    }
})")) << fixture.errors().toStdString();
    fixture.settle(20);
    QQuickItem* centred = fixture.findItem(QStringLiteral("centred"));
    QQuickItem* label = fixture.findItem(QStringLiteral("label"));
    // Guards the comparisons that follow: with a label of width 0 they would hold for an empty
    // panel too.
    EXPECT_GT(label->width(), 0);
    EXPECT_EQ(centred->width(), label->implicitWidth());
    EXPECT_EQ(centred->height(), label->implicitHeight());
    // Centring gives (panel width - label width) / 2, which is 0 when the panel is exactly as wide
    // as its label.
    EXPECT_EQ(label->x(), 0);
    QQuickItem* filled = fixture.findItem(QStringLiteral("filled"));
    // The rectangle takes its width from the panel here, so the panel can only get 80 by 30 from
    // the implicit size; using the actual width would make each depend on the other.
    EXPECT_EQ(filled->width(), 80);
    EXPECT_EQ(filled->height(), 30);
    QQuickItem* fixed = fixture.findItem(QStringLiteral("fixed"));
    // The opposite case: this rectangle has a width and height but no implicit size, so the panel
    // must take the actual 40 by 20.
    EXPECT_EQ(fixed->width(), 40);
    EXPECT_EQ(fixed->height(), 20);
    QQuickItem* sizedLabel = fixture.findItem(QStringLiteral("sizedLabel"));
    // A size set from outside wins over the content, so the label's middle lies at half of 200.
    // Centred anchors align to whole pixels, which can move it by up to half a pixel.
    EXPECT_NEAR(sizedLabel->x() + sizedLabel->width() / 2, 100, 0.5);
}

TEST_F(ComponentsTest, KitButtonCardAndDecorations) {
    orbly::test::QmlFixture fixture;
    ASSERT_TRUE(load(fixture, R"(
Column {
    width: 400; height: 400
    Corvana.dark: true
    property real delay30: CorvanaKit.appearDelay(30)
    property real delay2: CorvanaKit.appearDelay(2)
    CorvanaButton { objectName: "quiet"; kind: "quiet"; text: "Later" }
    CorvanaButton { objectName: "prominent"; text: "Save"; enabled: false }
    CorvanaPill { objectName: "pill"; text: "Beta" }
    CorvanaSectionHeader { objectName: "header"; title: "recent items" }
    CorvanaAppear { objectName: "appear30"; index: 30; Text { text: "late" } }
    Item {
        width: 200; height: 80
        Corvana.accentName: "orange"
        CorvanaEmptyState { objectName: "empty"; systemImage: "tray.full"; title: "Nothing"; message: "Empty" }
    }
})")) << fixture.errors().toStdString();
    QTest::mouseMove(fixture.window(), QPoint(399, 399));
    fixture.settle(20);
    QObject* quiet = fixture.find(QStringLiteral("quiet"));
    EXPECT_EQ(fixture.find(QStringLiteral("quiet"))->findChild<QObject*>(QStringLiteral("buttonFill"))
                  ->property("fillColor").value<QColor>(),
              colorFromHex(0x3F3F46));
    EXPECT_TRUE(quiet->findChild<QQuickItem*>(QStringLiteral("buttonBorder"))->isVisible());
    // No kind is given, so prominent is the default. The orange accent is set on another item
    // further down and must not reach this button, whose fill stays indigo in its dark variant.
    QObject* prominent = fixture.find(QStringLiteral("prominent"));
    EXPECT_NEAR(fixture.findItem(QStringLiteral("prominent"))->opacity(), 0.45, 1e-9);
    // Disabled: no shadow.
    EXPECT_EQ(prominent->property("shadowLayers").toMap().value("ambient").toMap().value("opacity").toDouble(), 0);
    EXPECT_FALSE(prominent->findChild<QQuickItem*>(QStringLiteral("buttonBorder"))->isVisible());
    EXPECT_EQ(prominent->findChild<QObject*>(QStringLiteral("buttonFill"))->property("fillColor").value<QColor>(),
              CorvanaAccent::indigo().dark);

    // The pill was given no symbol, so the item for it must be hidden.
    EXPECT_FALSE(fixture.findItem(QStringLiteral("pillSymbol"))->isVisible());
    // The text itself must be in capitals; a capitalising font would leave this property in lower
    // case.
    EXPECT_EQ(fixture.find(QStringLiteral("sectionTitle"))->property("text").toString(),
              QStringLiteral("RECENT ITEMS"));
    EXPECT_EQ(fixture.find(QStringLiteral("emptyTile"))->property("color").value<QColor>(),
              CorvanaAccent::orange().wash(true, false));
    // Index 30 waits as long as 12.
    EXPECT_NEAR(fixture.root()->property("delay30").toDouble(), 0.48, 1e-9);
    // Each index adds 0.04: 2 * 0.04 is 0.08, and the limit of 12 * 0.04 gives the 0.48 above.
    EXPECT_NEAR(fixture.root()->property("delay2").toDouble(), 0.08, 1e-9);
    // The fade runs on the animation clock: a loaded machine may give it fewer frames than
    // 900 ms would, so wait for it to end rather than for a fixed time.
    QQuickItem* appear30 = fixture.findItem(QStringLiteral("appear30"));
    fixture.settle(900);
    // At most 100 further rounds of 50 ms, about five seconds, so a fade that never ends fails the
    // check below instead of hanging the run.
    for (int i = 0; i < 100 && appear30->opacity() < 1; ++i) {
        fixture.settle(50);
    }
    EXPECT_EQ(appear30->opacity(), 1);
}

// A weight given to a text of the scale keeps the style's size and face; `font.weight`
// alone would replace the whole font with the default one in Qt 6.4.
TEST_F(ComponentsTest, AWeightedTextKeepsItsStylesSizeAndFace) {
    orbly::test::QmlFixture fixture;
    ASSERT_TRUE(load(fixture, R"(
Column {
    CorvanaText { objectName: "plain"; style: "title"; text: "Orbly" }
    CorvanaText { objectName: "weighted"; style: "title"; weight: Font.DemiBold; text: "Orbly" }
    CorvanaText { objectName: "light"; style: "callout"; scale: 1.5; weight: Font.Light; text: "Orbly" }
    CorvanaText { objectName: "lightPlain"; style: "callout"; scale: 1.5; text: "Orbly" }
}
)")) << fixture.errors().toStdString();
    const auto font = [&](const char* name) { return fixture.find(QString::fromLatin1(name))->property("font").value<QFont>(); };
    struct Case {
        const char* weighted;
        const char* plain;
        QFont::Weight weight;
    };
    // The two texts of a pair differ only in weight. The second pair is also scaled by 1.5, so it
    // shows that the weight keeps a scaled size as well.
    for (const Case& c : {Case{"weighted", "plain", QFont::DemiBold}, Case{"light", "lightPlain", QFont::Light}}) {
        const QFont weighted = font(c.weighted);
        const QFont plain = font(c.plain);
        // A QFont sized in points reports a pixel size of -1, and one sized in pixels a point size
        // of -1. Comparing both also catches a change of unit.
        EXPECT_EQ(weighted.pixelSize(), plain.pixelSize()) << c.weighted;
        EXPECT_EQ(weighted.pointSizeF(), plain.pointSizeF()) << c.weighted;
        EXPECT_EQ(weighted.family(), plain.family()) << c.weighted;
        EXPECT_EQ(weighted.letterSpacing(), plain.letterSpacing()) << c.weighted;
        EXPECT_EQ(weighted.weight(), c.weight) << c.weighted;
    }
    // The pairs would also agree if both texts had fallen back to the same default font, so the
    // face is checked by name once.
    EXPECT_EQ(font("plain").family(), QStringLiteral("Inter"));
}

}  // namespace
}  // namespace corvana
