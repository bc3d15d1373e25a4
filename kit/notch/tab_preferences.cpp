/*
 * Maintains the tabs the panel shows, the tab it opens on and the comma-separated text they are
 * stored as. fromStoredText and setting build their results through the normalising constructor,
 * which gives canonical order without repeats, while ordered keeps the caller's order. Navigation,
 * number keys and resolve then rely on a filled list that contains the default tab. Edits return a
 * new value and leave the object as it was.
 */
#include "kit/notch/tab_preferences.h"

#include "kit/notch/compact_stored_text.h"

#include <QStringList>

#include <algorithm>

namespace orbly {
namespace {

NotchTab defaultAmong(const std::vector<NotchTab>& visible, NotchTab requested) {
    // front() needs a filled list, so both callers add home to an empty one first.
    return contains(visible, requested) ? requested : visible.front();
}

}  // namespace

TabPreferences::TabPreferences(const std::vector<NotchTab>& tabs, NotchTab defaultTab) {
    // The member initialiser has already put home in the list. Without clearing it, home would
    // show even when it was not asked for.
    visible.clear();
    // Walking the canonical list instead of the input sets the order and drops repeats in one
    // pass.
    for (const NotchTab tab : kAllNotchTabs) {
        if (contains(tabs, tab)) {
            visible.push_back(tab);
        }
    }
    if (visible.empty()) {
        visible.push_back(NotchTab::home);
    }
    this->defaultTab = defaultAmong(visible, defaultTab);
}

TabPreferences TabPreferences::ordered(const std::vector<NotchTab>& tabs, NotchTab defaultTab) {
    TabPreferences result;
    result.visible.clear();
    for (const NotchTab tab : tabs) {
        // The first mention fixes a tab's place.
        if (!contains(result.visible, tab)) {
            result.visible.push_back(tab);
        }
    }
    if (result.visible.empty()) {
        result.visible.push_back(NotchTab::home);
    }
    result.defaultTab = defaultAmong(result.visible, defaultTab);
    return result;
}

TabPreferences TabPreferences::fromStoredText(const std::optional<QString>& visibleText,
                                              const std::optional<QString>& defaultText) {
    std::vector<NotchTab> tabs;
    // Absent text shows all tabs, whereas present text that names no tab ends up as home alone.
    if (!visibleText) {
        tabs.assign(kAllNotchTabs.begin(), kAllNotchTabs.end());
    } else {
        for (const QStringView piece : QStringView(*visibleText).split(u',', Qt::SkipEmptyParts)) {
            if (const auto tab = notchTabFromString(compactText::trimmedSpacesAndTabs(piece))) {
                tabs.push_back(*tab);
            }
        }
    }
    std::optional<NotchTab> opening;
    if (defaultText) {
        opening = notchTabFromString(*defaultText);
    }
    return TabPreferences(tabs, opening.value_or(NotchTab::home));
}

QString TabPreferences::visibleText(const std::vector<NotchTab>& tabs) {
    QStringList names;
    for (const NotchTab tab : tabs) {
        names.append(toString(tab));
    }
    return names.join(u',');
}

QString TabPreferences::allTabsText() {
    return visibleText({kAllNotchTabs.begin(), kAllNotchTabs.end()});
}

std::vector<NotchTab> TabPreferences::legacyKnownTabs() {
    // mergingNewTabs treats these as known when no known text is stored, so a tab added here would
    // not be added to such a visible list.
    return {NotchTab::home, NotchTab::shelf, NotchTab::calendar, NotchTab::timers};
}

std::set<NotchTab> TabPreferences::tabSet(const std::optional<QString>& text) {
    std::set<NotchTab> tabs;
    if (!text) {
        return tabs;
    }
    for (const QStringView piece : QStringView(*text).split(u',', Qt::SkipEmptyParts)) {
        if (const auto tab = notchTabFromString(piece)) {
            tabs.insert(*tab);
        }
    }
    return tabs;
}

// Tells new tabs from hidden ones: a tab that the known text names but the visible text lacks
// stays hidden, and one missing from the known text is added.
std::optional<QString> TabPreferences::mergingNewTabs(const std::optional<QString>& visibleText,
                                                      const std::optional<QString>& knownText) {
    if (!visibleText) {
        return std::nullopt;
    }
    std::set<NotchTab> known;
    if (knownText) {
        known = tabSet(knownText);
    } else {
        const std::vector<NotchTab> legacy = legacyKnownTabs();
        known.insert(legacy.begin(), legacy.end());
    }
    std::vector<NotchTab> added;
    for (const NotchTab tab : kAllNotchTabs) {
        if (!known.contains(tab)) {
            added.push_back(tab);
        }
    }
    if (added.empty()) {
        return std::nullopt;
    }
    // An added tab may already be visible. The repeat this makes is dropped by the constructor
    // below.
    std::vector<NotchTab> tabs = fromStoredText(visibleText, std::nullopt).visible;
    tabs.insert(tabs.end(), added.begin(), added.end());
    // The class name is needed because the parameter visibleText hides the function.
    const QString merged = TabPreferences::visibleText(TabPreferences(tabs, NotchTab::home).visible);
    if (merged == *visibleText) {
        return std::nullopt;
    }
    return merged;
}

TabPreferences TabPreferences::setting(NotchTab tab, bool isVisible) const {
    std::vector<NotchTab> tabs = visible;
    if (isVisible) {
        // Appending is enough even for a tab already shown, as the constructor reorders and
        // removes the repeat.
        tabs.push_back(tab);
    } else {
        std::erase(tabs, tab);
        // The constructor would turn an empty list into home alone, so hiding the last tab would
        // swap it for home.
        if (tabs.empty()) {
            return *this;
        }
    }
    // If the hidden tab was the default, the constructor picks the first visible tab instead.
    return TabPreferences(tabs, defaultTab);
}

TabPreferences TabPreferences::withDefault(NotchTab tab) const {
    return TabPreferences(visible, tab);
}

NotchTab TabPreferences::resolve(std::optional<NotchTab> requested) const {
    if (requested && contains(visible, *requested)) {
        return *requested;
    }
    return defaultTab;
}

std::optional<NotchTab> TabPreferences::tabForNumber(std::int64_t number) const {
    // The lower bound is tested before the cast, which would turn a negative number into a huge
    // one.
    if (number < 1 || number > 9 || static_cast<std::size_t>(number) > visible.size()) {
        return std::nullopt;
    }
    return visible[static_cast<std::size_t>(number - 1)];
}

std::optional<int> TabPreferences::numberFor(NotchTab tab) const {
    const auto found = std::find(visible.begin(), visible.end(), tab);
    const auto position = found - visible.begin();
    // Positions 0 to 8 have keys 1 to 9, the inverse of tabForNumber; a tenth tab has no key.
    if (found == visible.end() || position >= 9) {
        return std::nullopt;
    }
    return static_cast<int>(position) + 1;
}

NotchTab TabPreferences::next(NotchTab after) const {
    const auto found = std::find(visible.begin(), visible.end(), after);
    if (found == visible.end()) {
        return defaultTab;
    }
    const auto following = found + 1;
    // Wraps from the last tab to the first, so a single tab is followed by itself.
    return following == visible.end() ? visible.front() : *following;
}

NotchTab TabPreferences::previous(NotchTab before) const {
    const auto found = std::find(visible.begin(), visible.end(), before);
    if (found == visible.end()) {
        return defaultTab;
    }
    return found == visible.begin() ? visible.back() : *(found - 1);
}

}  // namespace orbly
