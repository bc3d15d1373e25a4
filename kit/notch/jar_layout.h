#pragma once

#include "kit/activities/activity_source.h"
#include "kit/notch/jar.h"
#include "kit/notch/tab_preferences.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace orbly {

class SettingsStore;

// The user's arrangement of the jars: their order and each jar's switches. Built by the
// constructor and changed by the operations below, every jar stands once in `order` with
// a state, only tab jars are in the panel, only jars that can show in the ears are in the
// ears, and at least one tab jar is enabled and in the panel.
struct JarLayout {
    std::vector<Jar> order;
    // A jar without an entry has its default state.
    std::map<Jar, JarState> states;

    // The default layout.
    JarLayout();
    // The normalising constructor: first occurrences kept, missing jars appended in jar
    // order, switches a jar does not have turned off, home enabled in the panel when no
    // tab would be.
    JarLayout(const std::vector<Jar>& order, const std::map<Jar, JarState>& states);

    // Every jar in jar order with its default state; built once.
    static const JarLayout& standard();

    // Parses the stored form ("home:111,shelf:110,…"); nothing when no entry names a jar.
    static std::optional<JarLayout> fromStorageString(const std::optional<QString>& text);
    // One "jar:xyz" entry per jar of `order`, joined by ",".
    QString storageString() const;

    // The layout that the older settings describe: the visible tabs (absent means all),
    // the mirror button and the charging peek switches.
    static JarLayout legacy(const std::optional<QString>& visibleTabs, bool showMirrorButton,
                            bool showChargingActivity);
    // The layout in effect: the stored "jarLayout" when it parses, else the one built
    // from the older keys. Writes nothing.
    static JarLayout load(const SettingsStore& settings);

    JarState state(Jar jar) const;
    bool isEnabled(Jar jar) const;
    // The enabled tab jars that are in the panel, in `order`; home alone when none is.
    std::vector<NotchTab> panelTabs() const;
    bool showsTab(NotchTab tab) const;
    // The panel's tabs in the user's order, opening on the given tab (home when none).
    TabPreferences tabPreferences(std::optional<NotchTab> defaultTab = std::nullopt) const;
    // The sources that may fill the ears.
    std::set<ActivitySource> earSources() const;

    // Each replaces one switch; a change that would leave no tab in the panel is undone,
    // and a switch the jar does not have is ignored.
    void setEnabled(bool on, Jar jar);
    void setInPanel(bool on, Jar jar);
    void setInEars(bool on, Jar jar);

    // Moves the jars at the given offsets (those out of range ignored) before `toOffset`,
    // keeping their relative order.
    void move(const std::set<std::int64_t>& fromOffsets, std::int64_t toOffset);

    // Whether the jar is the only tab left in the panel.
    bool isLastTab(Jar jar) const;

    bool operator==(const JarLayout&) const = default;

private:
    bool hasPanelTab() const;
    void replaceState(Jar jar, const JarState& newState);
};

}  // namespace orbly
