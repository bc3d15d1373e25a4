/*
 * Builds, stores and edits an ordered list of jars with their switches. Stored text, or the older
 * settings when that text names no jar, goes through the normalising constructor, so the result
 * has a complete order and a tab in the panel. The setters change a copy of one state and pass it
 * to replaceState, which puts the old map back if the panel would end up without a tab. The
 * queries walk `order` and filter by the switches, so the sequence of jars also decides the
 * sequence of tabs.
 */
#include "kit/notch/jar_layout.h"

#include "kit/foundation/qstring_text.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/orbly_defaults.h"

#include <QStringList>

#include <algorithm>

namespace orbly {
namespace {

bool contains(const std::vector<Jar>& jars, Jar jar) {
    return std::find(jars.begin(), jars.end(), jar) != jars.end();
}

// The positions are enabled, panel, ears, the same order in which fromStorageString reads them, so
// on, off, on gives "101"; a new switch can only go at the end without changing the meaning of
// saved text.
QString switchDigits(const JarState& state) {
    QString digits;
    digits.append(state.enabled ? u'1' : u'0');
    digits.append(state.inPanel ? u'1' : u'0');
    digits.append(state.inEars ? u'1' : u'0');
    return digits;
}

}  // namespace

JarLayout::JarLayout() : JarLayout(std::vector<Jar>{}, std::map<Jar, JarState>{}) {}

// Removes duplicates by searching `order` as it grows: timers, home, timers becomes timers, home,
// and then shelf, clipboard and the rest follow in the sequence of allJars.
JarLayout::JarLayout(const std::vector<Jar>& givenOrder, const std::map<Jar, JarState>& givenStates) {
    for (const Jar jar : givenOrder) {
        if (!contains(order, jar)) {
            order.push_back(jar);
        }
    }
    for (const Jar jar : allJars) {
        if (!contains(order, jar)) {
            order.push_back(jar);
        }
    }
    for (const Jar jar : allJars) {
        const auto given = givenStates.find(jar);
        JarState corrected = given != givenStates.end() ? given->second : JarState::defaultFor(jar);
        // Masks the switch instead of rejecting the state, so "mirror:111" stays enabled but drops
        // out of the panel, as it is no tab.
        corrected.inPanel = corrected.inPanel && isTab(jar);
        corrected.inEars = corrected.inEars && supportsEars(jar);
        states[jar] = corrected;
    }
    // Has to come after both fields are filled, because hasPanelTab reads them; home's ears switch
    // is left as it was.
    if (!hasPanelTab()) {
        JarState& home = states[Jar::home];
        home.enabled = true;
        home.inPanel = true;
    }
}

const JarLayout& JarLayout::standard() {
    static const JarLayout layout;
    return layout;
}

std::optional<JarLayout> JarLayout::fromStorageString(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) {
        return std::nullopt;
    }
    // A jar listed twice keeps its first position but its last switches:
    // "home:111,shelf:110,home:000" gives home, shelf, with home off.
    std::vector<Jar> parsedOrder;
    std::map<Jar, JarState> parsedStates;
    for (const QStringView piece : QStringView(*text).split(u',', Qt::SkipEmptyParts)) {
        const QList<QStringView> parts = piece.split(u':', Qt::SkipEmptyParts);
        if (parts.isEmpty()) {
            continue;
        }
        const auto jar = jarFromString(parts.front());
        if (!jar) {
            continue;
        }
        parsedOrder.push_back(*jar);
        if (parts.size() < 2) {
            continue;
        }
        // Switches are read per character, so "1" with a combining mark is not "1".
        const QStringList switches = text::graphemes(parts[1]);
        const JarState fallback = JarState::defaultFor(*jar);
        // Only a missing position takes the fallback; a character other than "1" is off.
        // "timers:10" is thus enabled, out of the panel, and has its default in the ears.
        const auto switchAt = [&](qsizetype index, bool otherwise) {
            return index < switches.size() ? switches[index] == u"1" : otherwise;
        };
        parsedStates[*jar] = {switchAt(0, false), switchAt(1, fallback.inPanel), switchAt(2, fallback.inEars)};
    }
    // Text with unknown names alone yields nothing, so load turns to the older settings instead of
    // a default layout.
    if (parsedOrder.empty()) {
        return std::nullopt;
    }
    return JarLayout(parsedOrder, parsedStates);
}

QString JarLayout::storageString() const {
    QStringList entries;
    for (const Jar jar : order) {
        entries.append(toString(jar) + u':' + switchDigits(state(jar)));
    }
    return entries.join(u',');
}

JarLayout JarLayout::legacy(const std::optional<QString>& visibleTabs, bool showMirrorButton,
                            bool showChargingActivity) {
    const std::vector<NotchTab> visible = TabPreferences::fromStoredText(visibleTabs, std::nullopt).visible;
    std::map<Jar, JarState> legacyStates;
    for (const Jar jar : allJars) {
        JarState jarState = JarState::defaultFor(jar);
        // A hidden tab loses only its enabled switch and keeps inPanel from the default, so
        // switching the jar on again brings its tab back. The jars matched by no branch keep their
        // default.
        if (const auto tab = notchTabForJar(jar)) {
            jarState.enabled = std::find(visible.begin(), visible.end(), *tab) != visible.end();
        } else if (jar == Jar::mirror) {
            jarState.enabled = showMirrorButton;
        } else if (jar == Jar::charging) {
            jarState.enabled = showChargingActivity;
        }
        legacyStates[jar] = jarState;
    }
    return JarLayout({allJars.begin(), allJars.end()}, legacyStates);
}

JarLayout JarLayout::load(const SettingsStore& settings) {
    if (auto stored = fromStorageString(settings.stringValue(OrblyDefaults::jarLayout))) {
        return *std::move(stored);
    }
    return legacy(settings.stringValue(OrblyDefaults::visibleTabs), settings.boolValue(OrblyDefaults::showMirrorButton),
                  settings.boolValue(OrblyDefaults::showChargingActivity));
}

JarState JarLayout::state(Jar jar) const {
    const auto found = states.find(jar);
    return found != states.end() ? found->second : JarState::defaultFor(jar);
}

bool JarLayout::isEnabled(Jar jar) const {
    return state(jar).enabled;
}

std::vector<NotchTab> JarLayout::panelTabs() const {
    std::vector<NotchTab> tabs;
    for (const Jar jar : order) {
        const JarState jarState = state(jar);
        const auto tab = notchTabForJar(jar);
        if (tab && jarState.enabled && jarState.inPanel) {
            tabs.push_back(*tab);
        }
    }
    // Both fields are public, so a caller can empty the panel without the setters; home then
    // stands in even if it is disabled.
    if (tabs.empty()) {
        tabs.push_back(NotchTab::home);
    }
    return tabs;
}

bool JarLayout::showsTab(NotchTab tab) const {
    const std::vector<NotchTab> tabs = panelTabs();
    return std::find(tabs.begin(), tabs.end(), tab) != tabs.end();
}

TabPreferences JarLayout::tabPreferences(std::optional<NotchTab> defaultTab) const {
    return TabPreferences::ordered(panelTabs(), defaultTab.value_or(NotchTab::home));
}

std::set<ActivitySource> JarLayout::earSources() const {
    std::set<ActivitySource> sources;
    for (const Jar jar : order) {
        const JarState jarState = state(jar);
        const auto source = activitySource(jar);
        if (source && jarState.enabled && jarState.inEars) {
            sources.insert(*source);
        }
    }
    return sources;
}

bool JarLayout::hasPanelTab() const {
    return std::any_of(order.begin(), order.end(), [this](Jar jar) {
        const JarState jarState = state(jar);
        return isTab(jar) && jarState.enabled && jarState.inPanel;
    });
}

void JarLayout::replaceState(Jar jar, const JarState& newState) {
    // The change is applied first and the whole layout is then tested. With home as the only panel
    // tab, turning it off restores the map, and the caller gets no sign of that except by reading
    // the state again.
    const auto previous = states;
    states[jar] = newState;
    if (!hasPanelTab()) {
        states = previous;
    }
}

void JarLayout::setEnabled(bool on, Jar jar) {
    JarState changed = state(jar);
    changed.enabled = on;
    replaceState(jar, changed);
}

void JarLayout::setInPanel(bool on, Jar jar) {
    if (!isTab(jar)) {
        return;
    }
    JarState changed = state(jar);
    changed.inPanel = on;
    replaceState(jar, changed);
}

void JarLayout::setInEars(bool on, Jar jar) {
    if (!supportsEars(jar)) {
        return;
    }
    JarState changed = state(jar);
    changed.inEars = on;
    replaceState(jar, changed);
}

void JarLayout::move(const std::set<std::int64_t>& fromOffsets, std::int64_t toOffset) {
    const auto count = static_cast<std::int64_t>(order.size());
    std::vector<Jar> moved;
    std::vector<bool> isMoved(order.size(), false);
    for (const std::int64_t offset : fromOffsets) {
        if (offset >= 0 && offset < count) {
            moved.push_back(order[static_cast<std::size_t>(offset)]);
            isMoved[static_cast<std::size_t>(offset)] = true;
        }
    }
    if (moved.empty()) {
        return;
    }
    // `toOffset` counts positions before anything is taken out. Moving offsets 0 and 1 to 3 in
    // home, shelf, clipboard, calendar gives clipboard, home, shelf, calendar. Clamping makes a
    // negative value the front and a too large one the end.
    const auto destination = static_cast<std::size_t>(std::clamp<std::int64_t>(toOffset, 0, count));
    std::vector<Jar> reordered;
    for (std::size_t i = 0; i < destination; ++i) {
        if (!isMoved[i]) {
            reordered.push_back(order[i]);
        }
    }
    reordered.insert(reordered.end(), moved.begin(), moved.end());
    for (std::size_t i = destination; i < order.size(); ++i) {
        if (!isMoved[i]) {
            reordered.push_back(order[i]);
        }
    }
    order = std::move(reordered);
}

bool JarLayout::isLastTab(Jar jar) const {
    const JarState jarState = state(jar);
    if (!isTab(jar) || !jarState.enabled || !jarState.inPanel) {
        return false;
    }
    // Stays false when the jar is absent from `order`, since panelTabs would not list it either.
    bool listed = false;
    for (const Jar other : order) {
        const JarState otherState = state(other);
        if (!isTab(other) || !otherState.enabled || !otherState.inPanel) {
            continue;
        }
        if (other != jar) {
            return false;
        }
        listed = true;
    }
    return listed;
}

}  // namespace orbly
