/*
 * Describes the settings panes through one table of raw names, titles and symbols. Lookups by pane
 * index the table directly, while parsing a raw name scans it.
 */
#include "app/settings/settings_pane.h"

#include "kit/foundation/l10n.h"

namespace orbly {

namespace {

struct PaneInfo {
    SettingsPane pane;
    const char* raw;
    const char* title;
    const char* symbol;
};

// Rows must follow the enum's declaration order, because info() uses the enum value as the index:
// calls has value 6 and so reads the last row.
constexpr std::array<PaneInfo, 7> kPanes{{
    {SettingsPane::general, "general", "General", "gearshape"},
    {SettingsPane::jars, "jars", "Jars", "square.stack.3d.up"},
    {SettingsPane::displays, "displays", "Displays", "display.2"},
    {SettingsPane::updates, "updates", "Updates", "arrow.triangle.2.circlepath"},
    {SettingsPane::activities, "activities", "Activities", "dot.radiowaves.left.and.right"},
    {SettingsPane::dictation, "dictation", "Dictation", "waveform.badge.mic"},
    {SettingsPane::calls, "calls", "Calls", "phone.bubble"},
}};

// There is no range check, so the pane must be a declared one.
const PaneInfo& info(SettingsPane pane) {
    return kPanes[static_cast<std::size_t>(pane)];
}

}  // namespace

QString toString(SettingsPane pane) {
    return QString::fromLatin1(info(pane).raw);
}

std::optional<SettingsPane> settingsPaneFromString(QStringView rawValue) {
    for (const PaneInfo& pane : kPanes) {
        if (rawValue == QLatin1String(pane.raw)) {
            return pane.pane;
        }
    }
    return std::nullopt;
}

QString title(SettingsPane pane) {
    // The table holds the untranslated title, which is looked up on each call.
    return L10n::string(QString::fromLatin1(info(pane).title));
}

QString symbol(SettingsPane pane) {
    return QString::fromLatin1(info(pane).symbol);
}

}  // namespace orbly
