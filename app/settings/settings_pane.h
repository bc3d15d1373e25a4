#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace orbly {

// The panes of the settings window, in declaration order (not the order of the tabs).
enum class SettingsPane { general, jars, displays, updates, activities, dictation, calls };

inline constexpr std::array<SettingsPane, 7> allSettingsPanes{
    SettingsPane::general,    SettingsPane::jars,      SettingsPane::displays, SettingsPane::updates,
    SettingsPane::activities, SettingsPane::dictation, SettingsPane::calls};

// The tabs as the window shows them.
inline constexpr std::array<SettingsPane, 7> settingsTabOrder{
    SettingsPane::general,   SettingsPane::jars,     SettingsPane::activities, SettingsPane::dictation,
    SettingsPane::calls,     SettingsPane::displays, SettingsPane::updates};

// The raw value: the case name.
QString toString(SettingsPane pane);
// Exact raw values only ("General" gives nothing).
std::optional<SettingsPane> settingsPaneFromString(QStringView rawValue);
// The tab's localised title and its symbol's system name.
QString title(SettingsPane pane);
QString symbol(SettingsPane pane);

}  // namespace orbly
