/*
 * Supplies the default settings and upgrades stored ones at launch. The migrations depend on their
 * order: the tab migration may extend the visible tabs list, which the jar layout migration then
 * reads to build its first layout.
 */
#include "kit/notch/orbly_defaults.h"

#include "kit/foundation/settings_store.h"
#include "kit/notch/hot_key_map.h"
#include "kit/notch/tab_preferences.h"

namespace orbly::OrblyDefaults {

QVariantMap registrationDefaults() {
    const auto allTabs = std::vector<NotchTab>(kAllNotchTabs.begin(), kAllNotchTabs.end());
    return {
        {hoverDelay, 0.15},
        {enableOnNonNotchDisplays, false},
        {showChargingActivity, true},
        {hideInFullScreen, true},
        {visibleTabs, TabPreferences::visibleText(TabPreferences(allTabs, NotchTab::home).visible)},
        {defaultTab, QStringLiteral("home")},
        {showMirrorButton, true},
        {timerSound, true},
        {calendarIncludeAllDay, true},
        {clipboardHistoryEnabled, true},
        {clipboardPersistHistory, false},
        {clipboardRetention, QStringLiteral("24h")},
        {hotKeys, HotKeyMap::defaults().storageString()},
        {minimalMode, false},
        {haptics, true},
        {swipeSeekMode, QStringLiteral("tracks")},
        {hoverIntent, true},
        {jiggleBasket, true},
        {swipeToOpen, true},
        {artworkTint, true},
    };
}

QVariantMap panelDefaults() {
    return {
        {showInScreenCaptures, defaultShowInScreenCaptures},
        {panelFinish, toString(defaultPanelFinish)},
        {panelSize, toString(defaultPanelSize)},
        {hiddenApps, QString()},
    };
}

void migrateKnownTabs(SettingsStore& settings) {
    const std::optional<QString> known = settings.stringValue(knownTabs);
    const QString current = TabPreferences::allTabsText();
    // With nothing recorded yet the comparison fails, so a first launch goes through the merge
    // too.
    if (known == current) {
        return;
    }
    if (const auto merged = TabPreferences::mergingNewTabs(settings.stringValue(visibleTabs), known)) {
        settings.setValue(visibleTabs, *merged);
    }
    // Recorded last and even when the merge gave nothing, so the same tabs are not merged again at
    // the next launch.
    settings.setValue(knownTabs, current);
}

JarLayout migrateJarLayout(SettingsStore& settings) {
    if (auto stored = JarLayout::fromStorageString(settings.stringValue(jarLayout))) {
        return *std::move(stored);
    }
    // Reached when the stored text is absent or does not parse; in the latter case the new layout
    // replaces it.
    JarLayout layout = JarLayout::legacy(settings.stringValue(visibleTabs), settings.boolValue(showMirrorButton),
                                         settings.boolValue(showChargingActivity));
    settings.setValue(jarLayout, layout.storageString());
    return layout;
}

void migrateClipboardPrivacy(SettingsStore& settings, bool historyFileExists) {
    if (settings.boolValue(clipboardPrivacyMigrated)) {
        return;
    }
    // The registered default is off, so an existing file needs an explicit setting. The flag below
    // is set either way, so a user who later turns persistence off is not overruled.
    if (historyFileExists) {
        settings.setValue(clipboardPersistHistory, true);
    }
    settings.setValue(clipboardPrivacyMigrated, true);
}

}  // namespace orbly::OrblyDefaults
