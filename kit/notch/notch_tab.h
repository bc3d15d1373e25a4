#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

namespace orbly {

// The panel's tabs, in canonical order; the raw value is the case name.
enum class NotchTab { home, shelf, clipboard, calendar, timers, scratchpad };

inline constexpr std::array<NotchTab, 6> kAllNotchTabs = {
    NotchTab::home,     NotchTab::shelf,  NotchTab::clipboard,
    NotchTab::calendar, NotchTab::timers, NotchTab::scratchpad,
};

QString toString(NotchTab tab);
// Exact, case-sensitive raw value; nothing for any other text.
std::optional<NotchTab> notchTabFromString(QStringView rawValue);
bool contains(const std::vector<NotchTab>& tabs, NotchTab tab);

}  // namespace orbly
