/*
 * Converts tabs to text and back through one shared table, so a name written by one direction is
 * understood by the other. A linear search serves both.
 */
#include "kit/notch/notch_tab.h"

#include <algorithm>

namespace orbly {
namespace {

struct TabName {
    NotchTab tab;
    const char16_t* raw;
};

// A new tab needs a row here; without one it turns into empty text and cannot be read back.
constexpr std::array<TabName, 6> kTabNames = {{
    {NotchTab::home, u"home"},
    {NotchTab::shelf, u"shelf"},
    {NotchTab::clipboard, u"clipboard"},
    {NotchTab::calendar, u"calendar"},
    {NotchTab::timers, u"timers"},
    {NotchTab::scratchpad, u"scratchpad"},
}};

}  // namespace

QString toString(NotchTab tab) {
    for (const TabName& name : kTabNames) {
        if (name.tab == tab) {
            return QString::fromUtf16(name.raw);
        }
    }
    return {};
}

std::optional<NotchTab> notchTabFromString(QStringView rawValue) {
    for (const TabName& name : kTabNames) {
        if (rawValue == QStringView(name.raw)) {
            return name.tab;
        }
    }
    return std::nullopt;
}

bool contains(const std::vector<NotchTab>& tabs, NotchTab tab) {
    return std::find(tabs.begin(), tabs.end(), tab) != tabs.end();
}

}  // namespace orbly
