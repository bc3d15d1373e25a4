/*
 * Keeps the fixed facts about each jar in one table and answers lookups from it, by enum value or,
 * when reading a stored name, by searching the raw text. Which jars have a panel tab comes instead
 * from a pair of switches that map jars to tabs and back. defaultFor combines both sources into a
 * jar's starting state.
 */
#include "kit/notch/jar.h"

#include "kit/foundation/l10n.h"

namespace orbly {
namespace {

// The text fields point at string literals, which live as long as the program, so a row owns no
// text. title and detail are passed through L10n when asked for, while raw and symbol are returned
// as they stand.
struct JarInfo {
    Jar jar;
    const char16_t* raw;
    const char16_t* title;
    const char16_t* symbol;
    const char16_t* detail;
    std::optional<ActivitySource> source;
    bool enabled;
    bool ears;
};

// One row per jar, in jar order; the default panel switch is isTab.
const std::array<JarInfo, 13> kJars = {{
    {Jar::home, u"home", u"Now Playing", u"waveform", u"Track, artwork and controls, plus clock and battery",
     ActivitySource::nowPlaying, true, true},
    {Jar::shelf, u"shelf", u"Shelf", u"tray.full.fill", u"Park files, then convert, zip or AirDrop them",
     std::nullopt, true, false},
    {Jar::clipboard, u"clipboard", u"Clipboard", u"list.clipboard.fill", u"Recent copies; private items are skipped",
     std::nullopt, true, false},
    {Jar::calendar, u"calendar", u"Calendar", u"calendar", u"Today and tomorrow, with Join buttons",
     ActivitySource::meeting, true, true},
    {Jar::timers, u"timers", u"Timers", u"timer", u"Countdowns, Focus sessions and a stopwatch",
     ActivitySource::timer, true, true},
    {Jar::scratchpad, u"scratchpad", u"Notes", u"note.text", u"Up to 10 notes with checklists", std::nullopt, true,
     false},
    {Jar::mirror, u"mirror", u"Mirror", u"web.camera", u"Camera preview button in the panel header", std::nullopt,
     true, false},
    {Jar::charging, u"charging", u"Charging", u"bolt.fill", u"Peek when the charger connects or disconnects",
     ActivitySource::charging, true, true},
    {Jar::bluetooth, u"bluetooth", u"Bluetooth", u"headphones", u"Peek when headphones or accessories connect",
     ActivitySource::bluetooth, false, true},
    {Jar::privacy, u"privacy", u"Mic & Camera", u"mic.fill", u"Dots while an app uses the mic or camera",
     ActivitySource::privacy, true, true},
    {Jar::volumeHUD, u"volumeHUD", u"Volume HUD", u"speaker.wave.2.fill",
     u"Volume changes in the notch, beside the system HUD", ActivitySource::volume, false, true},
    {Jar::dictation, u"dictation", u"Dictation", u"waveform.badge.mic",
     u"Hold a shortcut and talk; text goes into any app, on-device", ActivitySource::dictation, false, true},
    {Jar::callNotes, u"callNotes", u"Call Notes", u"text.bubble.fill", u"Private notes under the camera during calls",
     std::nullopt, false, false},
}};

// The enum value is the row index, with no range check, so rows must follow the enum's order
// without gaps. A new jar needs its row at the matching position and a larger array size.
const JarInfo& info(Jar jar) {
    return kJars[static_cast<std::size_t>(jar)];
}

}  // namespace

QString toString(Jar jar) {
    return QString::fromUtf16(info(jar).raw);
}

// The match is exact and case-sensitive: "volumeHUD" finds its row, "volumehud" gives nothing.
std::optional<Jar> jarFromString(QStringView rawValue) {
    for (const JarInfo& row : kJars) {
        if (rawValue == QStringView(row.raw)) {
            return row.jar;
        }
    }
    return std::nullopt;
}

QString title(Jar jar) {
    return L10n::string(QString::fromUtf16(info(jar).title));
}

QString detail(Jar jar) {
    return L10n::string(QString::fromUtf16(info(jar).detail));
}

QString symbol(Jar jar) {
    return QString::fromUtf16(info(jar).symbol);
}

// Derived from the tab mapping rather than stored in the table, so the two cannot disagree.
bool isTab(Jar jar) {
    return notchTabForJar(jar).has_value();
}

bool supportsEars(Jar jar) {
    return info(jar).ears;
}

bool defaultEnabled(Jar jar) {
    return info(jar).enabled;
}

std::optional<ActivitySource> activitySource(Jar jar) {
    return info(jar).source;
}

std::optional<NotchTab> notchTabForJar(Jar jar) {
    switch (jar) {
    case Jar::home:
        return NotchTab::home;
    case Jar::shelf:
        return NotchTab::shelf;
    case Jar::clipboard:
        return NotchTab::clipboard;
    case Jar::calendar:
        return NotchTab::calendar;
    case Jar::timers:
        return NotchTab::timers;
    case Jar::scratchpad:
        return NotchTab::scratchpad;
    // Jars without a tab end here. A new jar that has one needs a case above and its counterpart
    // in jarForTab, and this default keeps the compiler from pointing out the omission.
    default:
        return std::nullopt;
    }
}

Jar jarForTab(NotchTab tab) {
    switch (tab) {
    case NotchTab::home:
        return Jar::home;
    case NotchTab::shelf:
        return Jar::shelf;
    case NotchTab::clipboard:
        return Jar::clipboard;
    case NotchTab::calendar:
        return Jar::calendar;
    case NotchTab::timers:
        return Jar::timers;
    case NotchTab::scratchpad:
        return Jar::scratchpad;
    }
    // Reached only by a value outside the cases above; the switch has no default, so compilers can
    // warn when a tab is left out.
    return Jar::home;
}

JarState JarState::defaultFor(Jar jar) {
    // The shelf starts as true, true, false: enabled, with a tab, without ears. Bluetooth starts
    // as false, false, true.
    return {defaultEnabled(jar), isTab(jar), supportsEars(jar)};
}

}  // namespace orbly
