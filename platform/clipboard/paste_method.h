#pragma once

#include "platform/clipboard/key_poster.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace orbly::platform {

class InstalledApps;
struct RunningApplication;

// The window a paste or typed text is meant for: the top-level window of a program, as it
// had the keyboard when the user chose it, with what tells how that program pastes.
struct PasteTarget {
    std::uint32_t window = 0;
    // WM_CLASS's class name ("XTerm", "Lxterminal").
    QString windowClass;
    // The program's desktop entry names it a terminal emulator.
    bool terminal = false;

    bool operator==(const PasteTarget&) const = default;
};

// How a program takes pasted text. Terminals differ: xterm, urxvt and st paste PRIMARY
// with Shift+Insert and take Control+Shift+V as a control character; VTE terminals,
// Konsole, Alacritty, kitty and their kin paste the clipboard with Control+Shift+V. A
// terminal of no known family is typed to, as no paste chord is sure to fit it.
struct PasteMethod {
    enum class Kind { chord, type };

    Kind kind = Kind::chord;
    PasteChord chord = PasteChord::controlV;
    // The text goes into PRIMARY as well as the clipboard while it is pasted.
    bool primary = false;

    bool operator==(const PasteMethod&) const = default;

    static PasteMethod of(const PasteTarget& target);
};

// The target of an application as the workspace reported it (its window then); none when
// the desktop named no window. Without the installed apps, terminals are known by their
// window class alone.
std::optional<PasteTarget> pasteTargetOf(const RunningApplication& app, InstalledApps* apps);

}  // namespace orbly::platform
