#pragma once

#include "kit/notch/jar_layout.h"
#include "kit/notch/panel_appearance.h"

#include <QLatin1String>
#include <QVariantMap>

namespace orbly {

class SettingsStore;

// The settings keys of the notch surface and its jars, their registered defaults and the
// launch migrations. At launch the shell registers registrationDefaults(), then
// panelDefaults(), then the features' defaults, and runs migrateKnownTabs,
// migrateJarLayout and migrateClipboardPrivacy in that order, before anything reads a
// setting.
namespace OrblyDefaults {

inline constexpr QLatin1String hoverDelay{"hoverDelay"};
inline constexpr QLatin1String enableOnNonNotchDisplays{"enableOnNonNotchDisplays"};
// Older switch, read only by the jar-layout migration.
inline constexpr QLatin1String showChargingActivity{"showChargingActivity"};
inline constexpr QLatin1String hideInFullScreen{"hideInFullScreen"};
// Older list of visible tabs, read only by the tab and jar migrations.
inline constexpr QLatin1String visibleTabs{"visibleTabs"};
inline constexpr QLatin1String defaultTab{"defaultTab"};
// Older switch, read only by the jar-layout migration.
inline constexpr QLatin1String showMirrorButton{"showMirrorButton"};
inline constexpr QLatin1String timerSound{"timerSound"};
inline constexpr QLatin1String calendarIncludeAllDay{"calendarIncludeAllDay"};
// The tabs that existed at the last launch; not registered.
inline constexpr QLatin1String knownTabs{"knownTabs"};
inline constexpr QLatin1String clipboardHistoryEnabled{"clipboardHistoryEnabled"};
inline constexpr QLatin1String clipboardPersistHistory{"clipboardPersistHistory"};
inline constexpr QLatin1String clipboardRetention{"clipboardRetention"};
// Set once the clipboard-privacy migration ran; not registered.
inline constexpr QLatin1String clipboardPrivacyMigrated{"clipboardPrivacyMigrated"};
// Not registered.
inline constexpr QLatin1String jarLayout{"jarLayout"};
// Not registered.
inline constexpr QLatin1String displayModes{"displayModes"};
inline constexpr QLatin1String hotKeys{"hotKeys"};
inline constexpr QLatin1String minimalMode{"minimalMode"};
inline constexpr QLatin1String haptics{"haptics"};
inline constexpr QLatin1String swipeSeekMode{"swipeSeekMode"};
inline constexpr QLatin1String hoverIntent{"hoverIntent"};
inline constexpr QLatin1String jiggleBasket{"jiggleBasket"};
inline constexpr QLatin1String swipeToOpen{"swipeToOpen"};
inline constexpr QLatin1String artworkTint{"artworkTint"};

// The panel's keys, registered by panelDefaults().
inline constexpr QLatin1String showInScreenCaptures{"showInScreenCaptures"};
inline constexpr QLatin1String panelFinish{"panelFinish"};
inline constexpr QLatin1String panelSize{"panelSize"};
inline constexpr QLatin1String hiddenApps{"hiddenApps"};

inline constexpr bool defaultShowInScreenCaptures = false;
inline constexpr PanelFinish defaultPanelFinish = PanelFinish::black;
inline constexpr PanelSize defaultPanelSize = PanelSize::standard;

// The 20 registered defaults; registering writes nothing to the stored settings.
QVariantMap registrationDefaults();
// The four panel keys and their defaults.
QVariantMap panelDefaults();

// Adds the tabs this version knows and an earlier launch did not to "visibleTabs", and
// records the current tabs under "knownTabs"; writes nothing when they are already recorded.
void migrateKnownTabs(SettingsStore& settings);
// Writes the layout built from the older keys to "jarLayout" unless a stored layout
// parses; returns the layout in effect.
JarLayout migrateJarLayout(SettingsStore& settings);
// Once per installation: keeps an existing clipboard history file in use by switching
// persistence on.
void migrateClipboardPrivacy(SettingsStore& settings, bool historyFileExists);

}  // namespace OrblyDefaults

}  // namespace orbly
