/*
 * Loads the soft glass catalog page and checks it through its properties, simulated clicks and
 * rendered pictures. Three tests use a QmlFixture, which gives them a window, a lookup of items by
 * object name and a way to let events run; the picture test builds its own engine and component
 * and renders straight to an image. The tests share only the page's URL, and prepareEngine runs on
 * each engine before the page is loaded.
 */
#include "corvana/ui/corvana_environment.h"
#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_snapshot.h"
#include "corvana/ui/corvana_theme_store.h"
#include "corvana/ui/soft_glass.h"
#include "kit/foundation/settings_store.h"
#include "tests/support/qml_test_helper.h"
#include "tests/support/reference_image.h"

#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace corvana {
namespace {

const QUrl kCatalog(QStringLiteral("qrc:/Corvana/UI/SoftGlassCatalog.qml"));

// Each test's engine has a theme store of its own over settings in memory.
class CatalogTest : public ::testing::Test {};

// Mouse events are sent to the window, so the item's centre is mapped to scene coordinates first:
// a 60 by 20 item at (100, 40) is clicked at (130, 50). The item must lie inside the window at
// that moment, or the click misses it. The wait lets handlers and bindings run before the caller
// reads any state.
void click(orbly::test::QmlFixture& fixture, QQuickItem* item) {
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(fixture.window(), Qt::LeftButton, {}, centre.toPoint());
    fixture.settle(50);
}

TEST_F(CatalogTest, FirstDisplayAndTheTransitionToggle) {
    orbly::test::QmlFixture fixture;
    prepareEngine(fixture.engine());
    ASSERT_TRUE(fixture.load(kCatalog)) << fixture.errors().toStdString();
    QObject* catalog = fixture.root();
    EXPECT_EQ(catalog->property("segment").toString(), QStringLiteral("Day"));
    EXPECT_EQ(fixture.find(QStringLiteral("catalogSegmented"))->property("selection").toString(),
              QStringLiteral("Day"));
    EXPECT_TRUE(fixture.findItem(QStringLiteral("dockPlaceholder"))->isVisible());
    EXPECT_EQ(fixture.find(QStringLiteral("dockInput"))->property("text").toString(), QString());
    QQuickItem* toggle = fixture.findItem(QStringLiteral("transitionToggle"));
    QQuickItem* panel = fixture.findItem(QStringLiteral("transitionPanel"));
    QQuickItem* frame = fixture.findItem(QStringLiteral("transitionFrame"));
    ASSERT_TRUE(toggle && panel && frame);
    EXPECT_EQ(toggle->property("text").toString(), QStringLiteral("Hide"));
    EXPECT_TRUE(panel->isVisible());
    // The frame's height is checked in all three states, shown, hidden and shown again: it must
    // stay at 110 so that the page does not jump when the panel goes.
    EXPECT_EQ(frame->height(), 110);

    // The page is scrolled so the last section is on screen for the clicks.
    fixture.find(QStringLiteral("catalogScroll"))->setProperty("contentY", 400);
    fixture.settle(50);
    click(fixture, toggle);
    EXPECT_FALSE(catalog->property("showsCard").toBool());
    EXPECT_EQ(toggle->property("text").toString(), QStringLiteral("Show"));
    // Hidden with the 0.2 s ease-out of the dismiss role.
    EXPECT_EQ(panel->property("animation").toMap().value("duration").toInt(), 200);
    // Twice the 200 ms of the fade, since the panel counts as visible until its animation is over.
    fixture.settle(400);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(frame->height(), 110);

    click(fixture, toggle);
    EXPECT_TRUE(catalog->property("showsCard").toBool());
    EXPECT_EQ(panel->property("animation").toMap().value("duration").toInt(),
              animationParameters(SoftGlass::Motion::appearSpring).durationMs);
    // No longer wait here: the panel must be visible from the start of its appearance, not only
    // once the spring has ended.
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(frame->height(), 110);
}

TEST_F(CatalogTest, CardsSegmentsAndTheDisabledButton) {
    orbly::test::QmlFixture fixture;
    prepareEngine(fixture.engine());
    ASSERT_TRUE(fixture.load(kCatalog)) << fixture.errors().toStdString();
    // Object names count from 0 and titles from 1, so cardTitle0 reads "Card 1". The delays step
    // by 0.06 per card: 0, 0.06 and 0.12.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fixture.find(QStringLiteral("cardTitle%1").arg(i))->property("text").toString(),
                  QStringLiteral("Card %1").arg(i + 1));
        EXPECT_NEAR(fixture.find(QStringLiteral("cardAppear%1").arg(i))->property("delay").toDouble(),
                    i * 0.06, 1e-9);
    }
    // The opacity is compared with exactly 1 below, so the last card's delay and fade must both be
    // over by then.
    fixture.settle(900);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fixture.findItem(QStringLiteral("cardAppear%1").arg(i))->opacity(), 1);
    }

    QQuickItem* disabled = fixture.findItem(QStringLiteral("buttonDisabled"));
    EXPECT_FALSE(disabled->isEnabled());
    EXPECT_NEAR(disabled->opacity(), 0.45, 1e-9);

    click(fixture, fixture.findItem(QStringLiteral("segment-Week")));
    EXPECT_EQ(fixture.root()->property("segment").toString(), QStringLiteral("Week"));
}

TEST_F(CatalogTest, DarkSchemeUsesTheDarkPageAndGreen) {
    orbly::test::QmlFixture fixture;
    prepareEngine(fixture.engine());
    // The scheme is set on the surrounding item, not on the catalog, so this also checks that the
    // page inherits it from its parent.
    ASSERT_TRUE(fixture.loadData(R"(
import QtQuick
import Corvana.UI
Item {
    width: 640; height: 760
    Corvana.dark: true
    SoftGlassCatalog { anchors.fill: parent }
})")) << fixture.errors().toStdString();
    const QColor page = fixture.find(QStringLiteral("catalogBackground"))->property("color").value<QColor>();
    // Had the colour been rounded to eight bits, 0.11 would become 28/255, about 0.1098. The
    // tolerance admits that, but not the levels next to it, 27/255 (0.1059) and 29/255 (0.1137).
    EXPECT_NEAR(page.redF(), 0.11, 0.003);
    EXPECT_EQ(fixture.find(QStringLiteral("statusDot"))->property("color").value<QColor>(),
              SoftGlass::Palette::positive(true));
}

TEST_F(CatalogTest, MatchesTheReferencePictures) {
    QQmlEngine engine;
    prepareEngine(engine);
    // A qrc URL loads synchronously, so the component can be checked for readiness right away. It
    // is compiled once and rendered for both schemes.
    QQmlComponent component(&engine, kCatalog);
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    for (const bool dark : {false, true}) {
        const QString name = dark ? QStringLiteral("soft-glass-catalog-dark.png")
                                  : QStringLiteral("soft-glass-catalog-light.png");
        const QImage fresh = CorvanaSnapshot::renderToImage(component, {}, dark, 640, 760, 1.0);
        ASSERT_EQ(fresh.size(), QSize(640, 760));
        const QString failure = orbly::test::compareWithReference(
            fresh, QStringLiteral(CORVANA_REFERENCE_DIR), name, "CORVANA_UPDATE_REFERENCES");
        // An empty text means that the picture matches; otherwise it says what differs. EXPECT
        // rather than ASSERT lets the dark picture be compared even when the light one fails.
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    }
}

}  // namespace
}  // namespace corvana
