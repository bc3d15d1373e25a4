/*
 * Checks the settings a launch registers and the migrations it then runs, against a store held in
 * memory. Registered defaults are only fallbacks for reading, while stored values are what a
 * migration or the user wrote, and the tests keep the two apart through storedValues and
 * hasStoredValue. The fixture's launch method replays the start sequence; tests put older values
 * into the store before calling it. Running it again must change nothing.
 */
#include "kit/notch/orbly_defaults.h"

#include "kit/foundation/settings_store.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace orbly {
namespace {

// A store prepared as the shell prepares it at launch, with optional stored values.
class LaunchFixture : public ::testing::Test {
protected:
    // The order matters. Defaults come first so that the migrations can read fallbacks, and the
    // tab migration runs before the layout one because a layout built from the older keys must
    // already include the tabs just added. The flag stands in for a clipboard history file on
    // disk; no file is touched.
    void launch(bool historyFileExists = false) {
        store.registerDefaults(OrblyDefaults::registrationDefaults());
        store.registerDefaults(OrblyDefaults::panelDefaults());
        OrblyDefaults::migrateKnownTabs(store);
        migrated = OrblyDefaults::migrateJarLayout(store);
        OrblyDefaults::migrateClipboardPrivacy(store, historyFileExists);
    }

    MemorySettingsStore store;
    // Layout returned by the latest launch, kept so that tests can compare it with what was
    // stored.
    JarLayout migrated;
};

TEST(OrblyDefaults, RegisteredDefaultsKeepTheirTypes) {
    const QVariantMap defaults = OrblyDefaults::registrationDefaults();
    // Adding or removing a default means changing this count as well, which makes a stray key show
    // up.
    EXPECT_EQ(defaults.size(), 20);
    // The first three are keys that the migrations write themselves, so the registered set must
    // not hold a value for them.
    for (const QLatin1String key : {OrblyDefaults::knownTabs, OrblyDefaults::clipboardPrivacyMigrated,
                                    OrblyDefaults::jarLayout, OrblyDefaults::displayModes}) {
        EXPECT_FALSE(defaults.contains(key)) << key.data();
    }
    EXPECT_EQ(defaults.value(OrblyDefaults::hoverDelay).typeId(), QMetaType::Double);
    EXPECT_EQ(defaults.value(OrblyDefaults::hoverDelay).toDouble(), 0.15);
    EXPECT_EQ(defaults.value(OrblyDefaults::hideInFullScreen).typeId(), QMetaType::Bool);
    EXPECT_EQ(defaults.value(OrblyDefaults::enableOnNonNotchDisplays), QVariant(false));
    EXPECT_EQ(defaults.value(OrblyDefaults::clipboardPersistHistory), QVariant(false));
    EXPECT_EQ(defaults.value(OrblyDefaults::minimalMode), QVariant(false));
    EXPECT_EQ(defaults.value(OrblyDefaults::visibleTabs),
              QVariant(QStringLiteral("home,shelf,clipboard,calendar,timers,scratchpad")));
    EXPECT_EQ(defaults.value(OrblyDefaults::defaultTab), QVariant(QStringLiteral("home")));
    EXPECT_EQ(defaults.value(OrblyDefaults::clipboardRetention), QVariant(QStringLiteral("24h")));
    EXPECT_EQ(defaults.value(OrblyDefaults::hotKeys), QVariant(QStringLiteral("palette=3:40;toggle=3:45")));
    EXPECT_EQ(defaults.value(OrblyDefaults::swipeSeekMode), QVariant(QStringLiteral("tracks")));
    EXPECT_EQ(defaults.value(OrblyDefaults::artworkTint), QVariant(true));

    const QVariantMap panel = OrblyDefaults::panelDefaults();
    // Compares the whole map, so an extra or a missing panel key fails too.
    EXPECT_EQ(panel, (QVariantMap{{QStringLiteral("showInScreenCaptures"), false},
                                  {QStringLiteral("panelFinish"), QStringLiteral("black")},
                                  {QStringLiteral("panelSize"), QStringLiteral("standard")},
                                  {QStringLiteral("hiddenApps"), QString()}}));
}

TEST_F(LaunchFixture, FreshInstallWritesOnlyWhatTheMigrationsOwn) {
    // Registers the defaults on their own first, to show that registering stores nothing.
    store.registerDefaults(OrblyDefaults::registrationDefaults());
    EXPECT_TRUE(store.storedValues().isEmpty());
    launch();
    // One stored key for each of the three migrations, and no other. Comparing the whole map also
    // proves that clipboardPersistHistory was not stored; the check further down reads its
    // registered value, false.
    EXPECT_EQ(store.storedValues(),
              (QVariantMap{{QStringLiteral("knownTabs"),
                            QStringLiteral("home,shelf,clipboard,calendar,timers,scratchpad")},
                           {QStringLiteral("jarLayout"),
                            QStringLiteral("home:111,shelf:110,clipboard:110,calendar:111,timers:111,scratchpad:110,"
                                           "mirror:100,charging:101,bluetooth:001,privacy:101,volumeHUD:001,"
                                           "dictation:001,callNotes:000")},
                           {QStringLiteral("clipboardPrivacyMigrated"), true}}));
    EXPECT_EQ(migrated, JarLayout::standard());
    EXPECT_FALSE(store.boolValue(OrblyDefaults::clipboardPersistHistory));

    // A second launch writes nothing.
    QSignalSpy writes(&store, &SettingsStore::changed);
    launch();
    EXPECT_EQ(writes.count(), 0);
}

// With no known tabs recorded, the older set of home, shelf, calendar and timers is taken as
// known. Clipboard and scratchpad are therefore new and get added, while timers was known and
// missing from the list, so it counts as hidden by the user and stays hidden.
TEST_F(LaunchFixture, OlderTabListGainsTheNewTabs) {
    store.setValue(OrblyDefaults::visibleTabs, QStringLiteral("home,shelf,calendar"));
    launch();
    EXPECT_EQ(store.stringValue(OrblyDefaults::visibleTabs), u"home,shelf,clipboard,calendar,scratchpad");
    // All tabs are recorded as known, including the hidden one, so a later launch does not add it.
    EXPECT_EQ(store.stringValue(OrblyDefaults::knownTabs), TabPreferences::allTabsText());
    // The layout follows the merged tab list: timers is off, and the two added tabs are on.
    EXPECT_FALSE(migrated.isEnabled(Jar::timers));
    for (const Jar jar : {Jar::home, Jar::shelf, Jar::clipboard, Jar::calendar, Jar::scratchpad}) {
        EXPECT_TRUE(migrated.isEnabled(jar));
        EXPECT_TRUE(migrated.state(jar).inPanel);
    }
    // What was stored must read back as the same layout that the migration returned.
    EXPECT_EQ(JarLayout::fromStorageString(store.stringValue(OrblyDefaults::jarLayout)), migrated);
}

TEST_F(LaunchFixture, KnownTabsAlreadyRecordedWritesNothing) {
    // This test calls one migration without launch, so it has to register the defaults itself. Its
    // own writes come before the spy and are not counted.
    store.registerDefaults(OrblyDefaults::registrationDefaults());
    store.setValue(OrblyDefaults::knownTabs, TabPreferences::allTabsText());
    store.setValue(OrblyDefaults::visibleTabs, QStringLiteral("home"));
    QSignalSpy writes(&store, &SettingsStore::changed);
    OrblyDefaults::migrateKnownTabs(store);
    EXPECT_EQ(writes.count(), 0);
    // Only home stays visible: the recorded list says the other tabs were already known, so none
    // of them is new.
    EXPECT_EQ(store.stringValue(OrblyDefaults::visibleTabs), u"home");
}

// A stored layout wins over the older keys. The mirror button is switched off here, yet the mirror
// jar stays enabled because the layout text says so.
TEST_F(LaunchFixture, StoredLayoutThatParsesIsKept) {
    const QString stored = QStringLiteral("mirror:100,home:111");
    store.setValue(OrblyDefaults::jarLayout, stored);
    store.setValue(OrblyDefaults::showMirrorButton, false);
    launch();
    // The text is kept exactly as it was, although it names just two jars; it is not filled up or
    // rewritten.
    EXPECT_EQ(store.stringValue(OrblyDefaults::jarLayout), stored);
    EXPECT_TRUE(migrated.isEnabled(Jar::mirror));
    // The order of the jars comes from the text, so mirror stays ahead of home.
    EXPECT_EQ(migrated.order.front(), Jar::mirror);
    EXPECT_EQ(JarLayout::load(store), migrated);
}

// A layout text in which no entry names a jar counts as absent, and the layout is built from the
// older switches instead.
TEST_F(LaunchFixture, LayoutNamingNoJarIsRebuiltFromTheOlderKeys) {
    store.setValue(OrblyDefaults::jarLayout, QStringLiteral("garbage,,x:1"));
    store.setValue(OrblyDefaults::showMirrorButton, false);
    store.setValue(OrblyDefaults::showChargingActivity, false);
    store.registerDefaults(OrblyDefaults::registrationDefaults());

    // The loader falls back without writing.
    const JarLayout loaded = JarLayout::load(store);
    EXPECT_FALSE(loaded.isEnabled(Jar::mirror));
    EXPECT_FALSE(loaded.isEnabled(Jar::charging));
    // Loading only reads, so the unusable text is still there. Replacing it is left to the
    // migration.
    EXPECT_EQ(store.stringValue(OrblyDefaults::jarLayout), u"garbage,,x:1");

    launch();
    // Loader and migration must agree, or the layout would change between a plain load and the
    // next launch.
    EXPECT_EQ(migrated, loaded);
    EXPECT_EQ(store.stringValue(OrblyDefaults::jarLayout), loaded.storageString());
}

// An existing history file turns persistence on once, so a history that was already kept goes on
// being kept.
TEST_F(LaunchFixture, ClipboardPrivacyRunsOnce) {
    launch(true);
    EXPECT_TRUE(store.boolValue(OrblyDefaults::clipboardPersistHistory));
    EXPECT_TRUE(store.boolValue(OrblyDefaults::clipboardPrivacyMigrated));
    // Plays a user who turns persistence off later. The marker is set by now, so the second call
    // must leave this choice alone even though the file still exists.
    store.setValue(OrblyDefaults::clipboardPersistHistory, false);
    OrblyDefaults::migrateClipboardPrivacy(store, true);
    EXPECT_FALSE(store.boolValue(OrblyDefaults::clipboardPersistHistory));
    // The migration must not write the separate history switch.
    EXPECT_FALSE(store.hasStoredValue(OrblyDefaults::clipboardHistoryEnabled));
}

TEST_F(LaunchFixture, RemovingAKeyBringsTheRegisteredValueBack) {
    launch();
    store.setValue(OrblyDefaults::hoverDelay, 0.4);
    EXPECT_EQ(store.doubleValue(OrblyDefaults::hoverDelay), 0.4);
    // Removing drops the stored 0.4 only; the registered 0.15 lies beneath it and shows again.
    store.remove(OrblyDefaults::hoverDelay);
    EXPECT_EQ(store.doubleValue(OrblyDefaults::hoverDelay), 0.15);
    EXPECT_FALSE(store.hasStoredValue(OrblyDefaults::hoverDelay));
}

}  // namespace
}  // namespace orbly
