/*
 * Loads the appearance settings pane into a QML scene and checks its tie to the theme store in
 * both directions. Values set on the store must show in the picker, footer and swatches, and mouse
 * clicks in the pane must reach the store and the settings beneath it. The store is shared between
 * the test and the scene, so a test can change it before or after loading.
 */
#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_theme_store.h"
#include "kit/foundation/settings_store.h"
#include "tests/support/qml_test_helper.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace corvana {
namespace {

class AppearanceSettingsTest : public ::testing::Test {
protected:
    bool load(orbly::test::QmlFixture& fixture) {
        // The engine is prepared and given the store before the QML loads, because bindings are
        // first evaluated during the load.
        prepareEngine(fixture.engine());
        CorvanaThemeStore::attach(fixture.engine(), store);
        return fixture.loadData(R"(
import QtQuick
import Corvana.UI
Item {
    width: 520; height: 360
    Corvana.themed: true
    CorvanaAppearanceSettings { width: 480 }
})");
    }

    // Settings come before the store that is built on them. GoogleTest makes a new fixture object
    // for each test, so a theme chosen in one does not carry over to the next.
    orbly::MemorySettingsStore settings;
    CorvanaThemeStore store{settings};
};

TEST_F(AppearanceSettingsTest, DefaultThemeLeavesThePickerOn) {
    orbly::test::QmlFixture fixture;
    ASSERT_TRUE(load(fixture)) << fixture.errors().toStdString();
    QQuickItem* picker = fixture.findItem(QStringLiteral("appearancePicker"));
    EXPECT_TRUE(picker->isEnabled());
    EXPECT_EQ(picker->property("selection").toString(), QStringLiteral("System"));
    EXPECT_FALSE(fixture.findItem(QStringLiteral("appearanceFooter"))->isVisible());
    EXPECT_TRUE(fixture.find(QStringLiteral("swatch-system"))->property("selected").toBool());
    EXPECT_FALSE(fixture.find(QStringLiteral("swatch-nord"))->property("selected").toBool());
}

TEST_F(AppearanceSettingsTest, SingleAppearanceThemesDisableThePicker) {
    store.setThemeID(QStringLiteral("midnight"));
    // Light mode is set on purpose against a dark-only theme, so the two disagree and the check on
    // "dark" below shows which one wins.
    store.setMode(CorvanaAppearanceMode::light);
    orbly::test::QmlFixture fixture;
    ASSERT_TRUE(load(fixture)) << fixture.errors().toStdString();
    EXPECT_FALSE(fixture.findItem(QStringLiteral("appearancePicker"))->isEnabled());
    QQuickItem* footer = fixture.findItem(QStringLiteral("appearanceFooter"));
    EXPECT_TRUE(footer->isVisible());
    EXPECT_EQ(footer->property("text").toString(), QStringLiteral("Midnight is a dark-only theme."));
    // The themed pane is dark although the mode says light.
    EXPECT_TRUE(fixture.find(QStringLiteral("appearanceSettings"))->property("dark").toBool());

    // From here the theme changes under a pane that is already loaded, so the same footer item
    // must follow through its bindings.
    store.setThemeID(QStringLiteral("paper"));
    EXPECT_EQ(footer->property("text").toString(), QStringLiteral("Paper is a light-only theme."));

    // An unknown id brings back the enabled picker and hidden footer of the default theme, yet
    // selects none of these swatches, not even "system".
    store.setThemeID(QStringLiteral("no-such-theme"));
    EXPECT_TRUE(fixture.findItem(QStringLiteral("appearancePicker"))->isEnabled());
    EXPECT_FALSE(footer->isVisible());
    for (const char* id : {"system", "graphite", "nord", "paper"}) {
        EXPECT_FALSE(fixture.find(QStringLiteral("swatch-%1").arg(QLatin1String(id)))
                         ->property("selected").toBool());
    }
}

TEST_F(AppearanceSettingsTest, ClickingASwatchWritesTheTheme) {
    orbly::test::QmlFixture fixture;
    ASSERT_TRUE(load(fixture)) << fixture.errors().toStdString();
    QQuickItem* nord = fixture.findItem(QStringLiteral("swatch-nord"));
    ASSERT_TRUE(nord);
    // Nord shows its dark colours in a light window: it has no other palette.
    EXPECT_EQ(nord->property("colors").toMap().value("background").value<QColor>(),
              colorFromValue(0x2E3440));
    // The click needs scene coordinates, so the point is mapped from the swatch: one 100 wide with
    // its corner at (200, 50) is clicked at (250, 70).
    const QPointF centre = nord->mapToScene(QPointF(nord->width() / 2, 20));
    QTest::mouseClick(fixture.window(), Qt::LeftButton, {}, centre.toPoint());
    fixture.settle(20);
    EXPECT_EQ(settings.storedValue(CorvanaThemeStore::themeKey), QVariant(QStringLiteral("nord")));
    EXPECT_TRUE(nord->property("selected").toBool());
    EXPECT_FALSE(fixture.findItem(QStringLiteral("appearancePicker"))->isEnabled());

    // Choosing a mode through the picker persists it.
    store.setThemeID(QStringLiteral("graphite"));
    // Nord had turned the picker off, and Qt Quick gives a disabled item no mouse input, so the
    // theme changes and the scene settles before the segment is clicked.
    fixture.settle(20);
    QQuickItem* dark = fixture.findItem(QStringLiteral("segment-Dark"));
    const QPointF darkCentre = dark->mapToScene(QPointF(dark->width() / 2, dark->height() / 2));
    QTest::mouseClick(fixture.window(), Qt::LeftButton, {}, darkCentre.toPoint());
    fixture.settle(20);
    EXPECT_EQ(settings.storedValue(CorvanaThemeStore::appearanceKey), QVariant(QStringLiteral("dark")));
    EXPECT_EQ(store.mode(), CorvanaAppearanceMode::dark);
}

}  // namespace
}  // namespace corvana
