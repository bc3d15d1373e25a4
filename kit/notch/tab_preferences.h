#pragma once

#include "kit/notch/notch_tab.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace orbly {

// The panel's tab list and the tab it opens on. Built by the constructors below, the list
// is never empty and has no repeats, and the default tab is one of it.
struct TabPreferences {
    std::vector<NotchTab> visible{NotchTab::home};
    NotchTab defaultTab = NotchTab::home;

    // Home alone.
    TabPreferences() = default;
    // Puts the tabs into canonical order; an empty list becomes home alone, a default tab
    // that is not visible becomes the first visible one.
    TabPreferences(const std::vector<NotchTab>& tabs, NotchTab defaultTab);
    // As the normalising constructor, but keeps the given order (later repeats dropped):
    // the panel shows the tabs in the user's jar order.
    static TabPreferences ordered(const std::vector<NotchTab>& tabs, NotchTab defaultTab);
    // From the stored texts: an absent list means all tabs; pieces are trimmed of spaces
    // and tabs and kept when they name a tab. The default must name a tab exactly, else home.
    static TabPreferences fromStoredText(const std::optional<QString>& visibleText,
                                         const std::optional<QString>& defaultText);

    // The stored form of a tab list: raw values joined by ",".
    static QString visibleText(const std::vector<NotchTab>& tabs);
    // Every tab in canonical order, as stored text.
    static QString allTabsText();
    // The tabs that existed before the app recorded which tabs it knows.
    static std::vector<NotchTab> legacyKnownTabs();
    // The tabs a stored text names, untrimmed.
    static std::set<NotchTab> tabSet(const std::optional<QString>& text);
    // The visible-tabs text with every tab added that the known text does not name (the
    // legacy tabs when it is absent); nothing when there is nothing to change.
    static std::optional<QString> mergingNewTabs(const std::optional<QString>& visibleText,
                                                 const std::optional<QString>& knownText);

    // Shows (appends) or hides (removes) a tab; the result is in canonical order. Hiding
    // the last tab gives the preferences unchanged.
    TabPreferences setting(NotchTab tab, bool isVisible) const;
    // The same list with a new default tab (the first visible one when it is hidden).
    TabPreferences withDefault(NotchTab tab) const;
    // The tab to open for a request: the requested tab when it is visible, else the default.
    NotchTab resolve(std::optional<NotchTab> requested) const;
    // The tab of number key 1 to 9.
    std::optional<NotchTab> tabForNumber(std::int64_t number) const;
    // The number key of a visible tab among the first nine.
    std::optional<int> numberFor(NotchTab tab) const;
    // Navigation with wrap-around; a tab that is not visible gives the default tab.
    NotchTab next(NotchTab after) const;
    NotchTab previous(NotchTab before) const;

    bool operator==(const TabPreferences&) const = default;
};

}  // namespace orbly
