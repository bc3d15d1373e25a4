/*
 * Works out how text should be delivered to a program window: by one of three paste chords or by
 * typing. pasteTargetOf reduces a running application to a PasteTarget, and PasteMethod::of turns
 * that into a method, looking at the window class first and the terminal flag second. The only
 * state is two constant class lists, built on first use.
 */
#include "platform/clipboard/paste_method.h"

#include "platform/observers/app_identity.h"
#include "platform/observers/workspace.h"

#include <QStringList>

namespace orbly::platform {

namespace {

// Window classes, lower case.
const QStringList& shiftInsertTerminals() {
    static const QStringList classes{
        QStringLiteral("xterm"), QStringLiteral("uxterm"), QStringLiteral("urxvt"), QStringLiteral("rxvt"),
        QStringLiteral("st"),    QStringLiteral("st-256color"), QStringLiteral("eterm"), QStringLiteral("aterm"),
    };
    return classes;
}

const QStringList& controlShiftVTerminals() {
    static const QStringList classes{
        QStringLiteral("gnome-terminal"), QStringLiteral("gnome-terminal-server"), QStringLiteral("lxterminal"),
        QStringLiteral("xfce4-terminal"), QStringLiteral("mate-terminal"), QStringLiteral("terminator"),
        QStringLiteral("tilix"), QStringLiteral("sakura"), QStringLiteral("guake"), QStringLiteral("tilda"),
        QStringLiteral("roxterm"), QStringLiteral("kgx"), QStringLiteral("ptyxis"), QStringLiteral("konsole"),
        QStringLiteral("yakuake"), QStringLiteral("qterminal"), QStringLiteral("terminology"),
        QStringLiteral("alacritty"), QStringLiteral("kitty"), QStringLiteral("org.wezfurlong.wezterm"),
        QStringLiteral("com.mitchellh.ghostty"), QStringLiteral("foot"),
    };
    return classes;
}

}  // namespace

PasteMethod PasteMethod::of(const PasteTarget& target) {
    // The lists are lower case and matched as whole strings, so "XTerm" is found as "xterm", while
    // a class with an extra suffix matches only if it is listed itself.
    const QString windowClass = target.windowClass.toLower();
    if (shiftInsertTerminals().contains(windowClass)) {
        return {Kind::chord, PasteChord::shiftInsert, true};
    }
    if (controlShiftVTerminals().contains(windowClass)) {
        return {Kind::chord, PasteChord::controlShiftV, true};
    }
    // A listed class wins over this flag: "kitty" gets Control+Shift+V even when terminal is
    // false.
    if (target.terminal) {
        return {Kind::type, PasteChord::controlV, false};
    }
    return {Kind::chord, PasteChord::controlV, false};
}

}  // namespace orbly::platform

namespace orbly::platform {

std::optional<PasteTarget> pasteTargetOf(const RunningApplication& app, InstalledApps* apps) {
    // Window 0 is X11's None, so it counts as no window.
    if (!app.window || *app.window == 0) {
        return std::nullopt;
    }
    PasteTarget target;
    target.window = *app.window;
    target.windowClass = app.identity.windowClass;
    // Without a lookup or an entry the flag stays false, and a terminal of unlisted class is then
    // pasted to with Control+V.
    if (apps && !app.identity.bundleID.isEmpty()) {
        const std::optional<InstalledApp> installed = apps->find(app.identity.bundleID);
        target.terminal = installed && installed->terminalEmulator;
    }
    return target;
}

}  // namespace orbly::platform
