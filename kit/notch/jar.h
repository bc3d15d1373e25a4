#pragma once

#include "kit/activities/activity_source.h"
#include "kit/notch/notch_tab.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace orbly {

// The app's switchable features. The first six are the panel's tabs; the order is the
// canonical order of jars.
enum class Jar {
    home,
    shelf,
    clipboard,
    calendar,
    timers,
    scratchpad,
    mirror,
    charging,
    bluetooth,
    privacy,
    volumeHUD,
    dictation,
    callNotes,
};

inline constexpr std::array<Jar, 13> allJars{
    Jar::home,     Jar::shelf,    Jar::clipboard, Jar::calendar, Jar::timers,    Jar::scratchpad, Jar::mirror,
    Jar::charging, Jar::bluetooth, Jar::privacy,  Jar::volumeHUD, Jar::dictation, Jar::callNotes,
};

// The raw value, equal to the case name.
QString toString(Jar jar);
// Exact, case-sensitive raw value; nothing for any other text.
std::optional<Jar> jarFromString(QStringView rawValue);

// Localised title and one-line description for the settings window.
QString title(Jar jar);
QString detail(Jar jar);
// The symbol name.
QString symbol(Jar jar);

// One of the six panel tabs.
bool isTab(Jar jar);
// Its live activity may show in the ears.
bool supportsEars(Jar jar);
// Switched on in a fresh layout.
bool defaultEnabled(Jar jar);
// The live-activity source the jar gates, if any.
std::optional<ActivitySource> activitySource(Jar jar);

// The tab of a tab jar; nothing for the other jars.
std::optional<NotchTab> notchTabForJar(Jar jar);
// The tab jar of a tab.
Jar jarForTab(NotchTab tab);

// A jar's three switches.
struct JarState {
    bool enabled = false;
    bool inPanel = false;
    bool inEars = false;

    // The state of a fresh layout: in the panel exactly for tab jars, in the ears exactly
    // where the jar can show there.
    static JarState defaultFor(Jar jar);

    bool operator==(const JarState&) const = default;
};

}  // namespace orbly
