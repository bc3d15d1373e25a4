/*
 * Checks how the theme store reads, keeps and publishes the chosen theme and appearance mode, and
 * how QML views follow it. A choice goes from a setter to the settings and to the theme that
 * colours are resolved with, then through the engine the store is attached to into the views'
 * bindings. Each engine must be prepared and handed its store before its QML is loaded. The last
 * two tests use several engines in one process to check that a choice stays with its own store.
 */
#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_theme_store.h"
#include "corvana/ui/desktop_appearance.h"
#include "kit/foundation/settings_store.h"
#include "tests/support/qml_test_helper.h"

#include <QQmlEngine>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace corvana {
namespace {

// A store over settings in memory; views see it through their fixture's engine.
class ThemeStoreTest : public ::testing::Test {
protected:
    void SetUp() override { installStore(); }
    // Building a second store over the same settings stands for a restart. The new store is made
    // before the old one is destroyed, so the old one's end must not undo the theme the new one
    // has just published.
    void installStore() { store = std::make_unique<CorvanaThemeStore>(settings); }
    // Call this before loadData(): the test QML imports Corvana.UI and reads CorvanaThemeStore as
    // soon as its bindings run. The store is attached by reference, and a fixture local to a test
    // goes before it.
    void load(orbly::test::QmlFixture& fixture) {
        prepareEngine(fixture.engine());
        CorvanaThemeStore::attach(fixture.engine(), *store);
    }

    // Declared ahead of the store, which is built over it and so must be destroyed first.
    orbly::MemorySettingsStore settings;
    std::unique_ptr<CorvanaThemeStore> store;
};

TEST_F(ThemeStoreTest, FreshDefaultsFollowTheDesktop) {
    EXPECT_EQ(store->themeID(), QStringLiteral("system"));
    EXPECT_EQ(store->mode(), CorvanaAppearanceMode::system);
    store->apply();
    // An empty value forces neither light nor dark and leaves the application to the desktop.
    EXPECT_FALSE(store->applicationAppearance());
    EXPECT_EQ(CorvanaThemeStore::resolvingTheme(), CorvanaTheme::system());
    // Reading defaults and applying them must not write them: the settings stay empty until
    // something is chosen.
    EXPECT_TRUE(settings.storedValues().isEmpty());
}

TEST_F(ThemeStoreTest, ReadsStoredValuesAndKeepsUnknownIdentifiers) {
    settings.setValue(CorvanaThemeStore::themeKey, QStringLiteral("retired-theme"));
    settings.setValue(CorvanaThemeStore::appearanceKey, QStringLiteral("Dark"));
    // SetUp() has already built a store from empty settings, so a new one is needed to read these
    // values at construction.
    installStore();
    EXPECT_EQ(store->themeID(), QStringLiteral("retired-theme"));
    // The fallback happens only when the theme is looked up. The identifier and the stored value
    // keep the unknown name.
    EXPECT_EQ(store->theme(), CorvanaTheme::system());
    EXPECT_EQ(store->mode(), CorvanaAppearanceMode::system);  // case matters
    EXPECT_EQ(settings.storedValue(CorvanaThemeStore::themeKey),
              QVariant(QStringLiteral("retired-theme")));

    settings.setValue(CorvanaThemeStore::appearanceKey, QStringLiteral("light"));
    settings.setValue(CorvanaThemeStore::themeKey, QStringLiteral("nord"));
    installStore();
    EXPECT_EQ(store->mode(), CorvanaAppearanceMode::light);
    // Construction publishes the stored theme.
    EXPECT_EQ(CorvanaThemeStore::resolvingTheme(), CorvanaTheme::nord());
}

TEST_F(ThemeStoreTest, WritesPersistAndEqualWritesChangeNothing) {
    QSignalSpy themeSpy(store.get(), &CorvanaThemeStore::themeIDChanged);
    QSignalSpy appliedSpy(store.get(), &CorvanaThemeStore::applied);
    // Counts writes to the settings, so an equal write that still reached them would show.
    QSignalSpy settingsSpy(&settings, &orbly::SettingsStore::changed);
    store->setThemeID(QStringLiteral("graphite"));
    EXPECT_EQ(settings.storedValue(CorvanaThemeStore::themeKey), QVariant(QStringLiteral("graphite")));
    EXPECT_EQ(themeSpy.count(), 1);
    EXPECT_EQ(appliedSpy.count(), 1);
    EXPECT_EQ(CorvanaThemeStore::resolvingTheme(), CorvanaTheme::graphite());

    // Setting the same theme again must signal nothing, apply nothing and write nothing, so all
    // three counts stay at the 1 left by the first call.
    store->setThemeID(QStringLiteral("graphite"));
    EXPECT_EQ(themeSpy.count(), 1);
    EXPECT_EQ(appliedSpy.count(), 1);
    EXPECT_EQ(settingsSpy.count(), 1);

    store->setMode(CorvanaAppearanceMode::dark);
    EXPECT_EQ(settings.storedValue(CorvanaThemeStore::appearanceKey), QVariant(QStringLiteral("dark")));
    // A name that is no mode is ignored rather than read as system, so the mode stays dark.
    store->setModeString(QStringLiteral("sepia"));
    EXPECT_EQ(store->mode(), CorvanaAppearanceMode::dark);
}

TEST_F(ThemeStoreTest, SingleAppearanceThemesOverrideTheMode) {
    struct Case {
        const char* theme;
        CorvanaAppearanceMode mode;
        std::optional<bool> forced;
    };
    // The last column is true for dark, false for light and empty for following the desktop.
    // Midnight has only a dark palette, so mode light still gives true, and paper gives false
    // under mode dark. Graphite has both palettes, so there the mode decides.
    const Case cases[] = {
        {"midnight", CorvanaAppearanceMode::light, true},
        {"paper", CorvanaAppearanceMode::dark, false},
        {"graphite", CorvanaAppearanceMode::system, std::nullopt},
        {"graphite", CorvanaAppearanceMode::dark, true},
        {"system", CorvanaAppearanceMode::light, false},
    };
    // One store serves all rows, so each row sets both mode and theme to leave nothing over from
    // the row before. No apply() is called: the setters have to do it.
    for (const Case& c : cases) {
        store->setMode(c.mode);
        store->setThemeID(QString::fromLatin1(c.theme));
        EXPECT_EQ(store->appearanceName(), c.forced) << c.theme;
        EXPECT_EQ(store->applicationAppearance(), c.forced) << c.theme;
    }
}

TEST_F(ThemeStoreTest, SystemAppearanceFollowsTheDesktopScheme) {
    FakeDesktopAppearance desktop;
    store->setDesktopAppearance(&desktop);
    store->apply();
    // Made after apply(), so it counts only what the change of the desktop's scheme brings.
    QSignalSpy spy(store.get(), &CorvanaThemeStore::appearanceChanged);
    EXPECT_FALSE(store->applicationDark());
    desktop.setColorScheme(DesktopAppearance::ColorScheme::preferDark);
    EXPECT_TRUE(store->applicationDark());
    // At least one signal: the exact number is not part of the rule.
    EXPECT_GE(spy.count(), 1);
    store->setThemeID(QStringLiteral("paper"));
    // The desktop still prefers dark, but paper has only a light palette, and the theme wins.
    EXPECT_FALSE(store->applicationDark());
}

// Views read the environment: below a themed item they follow the store.
TEST_F(ThemeStoreTest, ThemedViewsFollowTheStore) {
    orbly::test::QmlFixture fixture;
    load(fixture);
    // The root turns theming on for its subtree and the probe inherits it, while "forced" sets its
    // own dark value. The fallbackAccent binding reads revision first and discards it with the
    // comma operator: that read ties the binding to revision, so it runs again when the theme
    // changes.
    ASSERT_TRUE(fixture.loadData(R"(
import QtQuick
import Corvana.UI
Item {
    width: 100; height: 100
    Corvana.themed: CorvanaThemeStore.themingEnabled
    property string storeThemeID: CorvanaThemeStore.themeID
    Item {
        objectName: "probe"
        property bool isDark: Corvana.dark
        property string themeID: Corvana.themeID
        property color background: Corvana.colors.background
        property color tint: Corvana.tint
        property color separator: Corvana.colors.separator
        property color fallbackAccent: Corvana.colors.revision, Corvana.colors.fallback("accent", "red")
    }
    Item {
        objectName: "forced"
        Corvana.dark: false
        property bool isDark: Corvana.dark
    }
})")) << fixture.errors().toStdString();
    QObject* probe = fixture.find(QStringLiteral("probe"));
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->property("themeID").toString(), QStringLiteral("system"));
    EXPECT_FALSE(probe->property("isDark").toBool());
    // The Default theme defines no accent, so the fallback passed in is returned. Nord defines
    // one, and the same binding gives that further down.
    EXPECT_EQ(probe->property("fallbackAccent").value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(probe->property("separator").value<QColor>(),
              platformColor(ThemeColorToken::separator, false));

    store->setThemeID(QStringLiteral("midnight"));
    EXPECT_EQ(fixture.root()->property("storeThemeID").toString(), QStringLiteral("midnight"));
    EXPECT_TRUE(probe->property("isDark").toBool());
    EXPECT_EQ(probe->property("themeID").toString(), QStringLiteral("midnight"));
    EXPECT_EQ(probe->property("background").value<QColor>(), colorFromValue(0x0B0E14));
    EXPECT_EQ(probe->property("tint").value<QColor>(), colorFromValue(0x7AA2FF));
    // A value set on an item beats the one it would inherit, even under a theme that is dark only.
    EXPECT_FALSE(fixture.find(QStringLiteral("forced"))->property("isDark").toBool());

    store->setThemeID(QStringLiteral("nord"));
    EXPECT_EQ(probe->property("fallbackAccent").value<QColor>(), colorFromValue(0x88C0D0));

    store->setThemeID(QStringLiteral("no-such-theme"));
    // The views see the theme that was resolved, while the store keeps the identifier that was
    // asked for.
    EXPECT_EQ(probe->property("themeID").toString(), QStringLiteral("system"));
    EXPECT_EQ(store->themeID(), QStringLiteral("no-such-theme"));
    EXPECT_EQ(probe->property("fallbackAccent").value<QColor>(), QColor(Qt::red));

    // With theming switched off the subtree is no longer themed.
    store->setThemeID(QStringLiteral("midnight"));
    // Midnight is still the stored choice; only the binding on Corvana.themed turns false, and the
    // probe goes back to the Default theme.
    store->setThemingEnabled(false);
    EXPECT_EQ(probe->property("themeID").toString(), QStringLiteral("system"));
    // Needed for the checks below, as graphite's colours reach the probe only while theming is on.
    store->setThemingEnabled(true);

    store->setThemeID(QStringLiteral("graphite"));
    store->setMode(CorvanaAppearanceMode::light);
    const QColor separator = probe->property("separator").value<QColor>();
    EXPECT_EQ(separator.rgb(), QColor::fromRgb(0x1D, 0x1D, 0x1F).rgb());
    // The tolerance leaves room for an alpha kept in 8 bits: 0.1 would become 26/255, about 0.102.
    EXPECT_NEAR(separator.alphaF(), 0.1, 0.005);
}

TEST_F(ThemeStoreTest, AccentPresetSetsTheAccentAndTint) {
    orbly::test::QmlFixture fixture;
    load(fixture);
    // The accent is named on the middle item and read from its child, so the child's values prove
    // inheritance; the root lies above the preset and must keep the default accent.
    ASSERT_TRUE(fixture.loadData(R"(
import QtQuick
import Corvana.UI
Item {
    property color plainAccent: Corvana.accentDark
    Item {
        objectName: "orange"
        Corvana.accentName: "orange"
        Item {
            objectName: "child"
            property color accentDark: Corvana.accentDark
            property color accentLight: Corvana.accentLight
            property color tint: Corvana.tint
        }
    }
})")) << fixture.errors().toStdString();
    EXPECT_EQ(fixture.root()->property("plainAccent").value<QColor>(), QColor::fromRgb(0x56, 0x36, 0xE6));
    QObject* child = fixture.find(QStringLiteral("child"));
    EXPECT_EQ(child->property("accentDark").value<QColor>(), QColor::fromRgb(0xFF, 0x64, 0x17));
    EXPECT_EQ(child->property("accentLight").value<QColor>(), QColor::fromRgb(0xFF, 0xB5, 0x47));
    EXPECT_EQ(child->property("tint").value<QColor>(), QColor::fromRgb(0xFF, 0x64, 0x17));
}

// Two apps in one process: each engine's views, and the appearance pane among them, follow
// the store handed to that engine and write only its settings; each store follows its own
// desktop.
TEST(ThemeStoreApps, EachEngineFollowsTheStoreHandedToIt) {
    orbly::MemorySettingsStore settings[2];
    settings[0].setValue(CorvanaThemeStore::themeKey, QStringLiteral("nord"));
    settings[1].setValue(CorvanaThemeStore::themeKey, QStringLiteral("paper"));
    CorvanaThemeStore first(settings[0]);
    CorvanaThemeStore second(settings[1]);
    CorvanaThemeStore* stores[2] = {&first, &second};
    // Declared after settings and stores, so the engines and their views are destroyed before the
    // stores they read.
    orbly::test::QmlFixture fixtures[2];
    for (int i = 0; i < 2; ++i) {
        prepareEngine(fixtures[i].engine());
        CorvanaThemeStore::attach(fixtures[i].engine(), *stores[i]);
        ASSERT_TRUE(fixtures[i].loadData(R"(
import QtQuick
import Corvana.UI
Item {
    width: 40; height: 40
    Corvana.themed: true
    property string stored: CorvanaThemeStore.themeID
    property string pane: model.themeID
    property string resolved: Corvana.themeID
    property bool isDark: Corvana.dark
    property QtObject model: CorvanaAppearanceSettingsModel {}
})")) << fixtures[i].errors().toStdString();
    }
    // Reads a property of one app's root item; the first argument is the index of the app.
    const auto view = [&fixtures](int app, const char* name) {
        return fixtures[app].root()->property(name);
    };
    // Three ways to the same choice: the store itself, the model of the appearance pane and the
    // theme resolved for the item. All have to agree within an app.
    for (const char* name : {"stored", "pane", "resolved"}) {
        EXPECT_EQ(view(0, name).toString(), QStringLiteral("nord")) << name;
        EXPECT_EQ(view(1, name).toString(), QStringLiteral("paper")) << name;
    }

    second.setThemeID(QStringLiteral("midnight"));
    EXPECT_EQ(view(1, "resolved").toString(), QStringLiteral("midnight"));
    EXPECT_TRUE(view(1, "isDark").toBool());
    for (const char* name : {"stored", "pane", "resolved"}) {
        EXPECT_EQ(view(0, name).toString(), QStringLiteral("nord")) << name;
    }
    EXPECT_TRUE(view(0, "isDark").toBool());  // Nord has only its dark palette.
    EXPECT_EQ(settings[0].storedValue(CorvanaThemeStore::themeKey), QVariant(QStringLiteral("nord")));

    // The first app's pane chooses for the first app alone.
    QObject* pane = view(0, "model").value<QObject*>();
    ASSERT_TRUE(pane);
    // The model comes back as a plain QObject, so its method is called by name. If the call
    // failed, the theme checks that follow would show it.
    QMetaObject::invokeMethod(pane, "chooseTheme", Q_ARG(QString, QStringLiteral("graphite")));
    EXPECT_EQ(first.themeID(), QStringLiteral("graphite"));
    EXPECT_EQ(view(0, "pane").toString(), QStringLiteral("graphite"));
    EXPECT_EQ(settings[0].storedValue(CorvanaThemeStore::themeKey), QVariant(QStringLiteral("graphite")));
    EXPECT_EQ(second.themeID(), QStringLiteral("midnight"));
    EXPECT_EQ(settings[1].storedValue(CorvanaThemeStore::themeKey), QVariant(QStringLiteral("midnight")));

    // Graphite in system mode follows the desktop: the first app's prefers dark, the second
    // app has none and draws light.
    FakeDesktopAppearance desktop;
    desktop.setColorScheme(DesktopAppearance::ColorScheme::preferDark);
    first.setDesktopAppearance(&desktop);
    first.apply();
    second.setThemeID(QStringLiteral("graphite"));
    EXPECT_TRUE(view(0, "isDark").toBool());
    EXPECT_FALSE(view(1, "isDark").toBool());
    // No apply() this time: a change of the desktop's scheme reaches the views by itself.
    desktop.setColorScheme(DesktopAppearance::ColorScheme::preferLight);
    EXPECT_FALSE(view(0, "isDark").toBool());
}

// An engine given no store has one of its own, apart from the one outside any app; an
// engine whose store went makes its own rather than reach a store that is gone.
TEST(ThemeStoreApps, AnEngineWithoutAStoreKeepsItsOwn) {
    QQmlEngine engine;
    // The first call makes the engine's store and later calls return the same one, whether the
    // engine is passed by reference or by pointer. A null engine gives the store outside any app.
    CorvanaThemeStore& own = CorvanaThemeStore::of(engine);
    EXPECT_EQ(&CorvanaThemeStore::of(&engine), &own);
    EXPECT_NE(&own, &CorvanaThemeStore::of(nullptr));
    own.setThemeID(QStringLiteral("paper"));
    EXPECT_NE(CorvanaThemeStore::of(nullptr).themeID(), QStringLiteral("paper"));

    QQmlEngine other;
    {
        orbly::MemorySettingsStore settings;
        CorvanaThemeStore handed(settings);
        CorvanaThemeStore::attach(other, handed);
        // The attached store lives only to the end of this block, while the engine outlives it.
        EXPECT_EQ(&CorvanaThemeStore::of(other), &handed);
    }
    CorvanaThemeStore& after = CorvanaThemeStore::of(other);
    EXPECT_EQ(after.themeID(), QStringLiteral("system"));
    EXPECT_NE(&after, &own);
}

}  // namespace
}  // namespace corvana
