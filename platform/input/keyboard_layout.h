#pragma once

#include "platform/input/x11_connection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace orbly::platform {

// The current keyboard layout, as the shortcut recorders read a pressed key. Main thread.
class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;
    // The stored key code of the key with this X keycode (a key event's native scan
    // code) in the layout as it is now: hotKeyCodeOfX11Key of its unshifted keysym.
    // Nothing for a key no shortcut may use or when the layout cannot be read.
    virtual std::optional<std::uint16_t> hotKeyCode(std::uint32_t keycode) = 0;
    // The languages of the layout in use now, as "language-REGION" identifiers ("de-DE"),
    // the layout's first language first; empty when the layout names none or cannot be read.
    virtual QStringList inputLanguages() { return {}; }
};

// The languages xkeyboard-config's rules (evdev.xml) give a layout and variant: the
// variant's own languages and countries where it names them, else the layout's; each
// three-letter code made two-letter where ICU knows one ("deu" → "de"), with the first
// country as region. Empty for a layout the rules do not list or text that does not parse.
QStringList xkbLayoutLanguages(QStringView layout, QStringView variant, const QByteArray& rulesXML);
// The XKB rules file of Debian's xkb-data.
inline constexpr const char* xkbRulesPath = "/usr/share/X11/xkb/rules/evdev.xml";

// The layout of the X server, read for each key (layouts change while the app runs).
class X11KeyboardLayout final : public KeyboardLayout {
public:
    // An empty name means $DISPLAY.
    explicit X11KeyboardLayout(QByteArray displayName = {});
    ~X11KeyboardLayout() override;
    std::optional<std::uint16_t> hotKeyCode(std::uint32_t keycode) override;
    // The current group's layout and variant from the root's _XKB_RULES_NAMES, looked up
    // in the rules file (read once).
    QStringList inputLanguages() override;

    // Another rules file (tests).
    QString rulesPath = QString::fromLatin1(xkbRulesPath);

private:
    bool connect();

    QByteArray displayName_;
    std::unique_ptr<X11Connection> connection_;
    bool xkbReady_ = false;
    std::optional<QByteArray> rules_;
};

// For tests: the unshifted keysym of each keycode set by hand (a keycode not listed has
// none), read through the same conversion.
class FakeKeyboardLayout final : public KeyboardLayout {
public:
    std::optional<std::uint16_t> hotKeyCode(std::uint32_t keycode) override;
    QStringList inputLanguages() override { return languages; }

    std::map<std::uint32_t, std::uint32_t> unshiftedKeysyms;
    QStringList languages;
    // A US layout: every shortcut key's US keysym on its own place.
    static std::map<std::uint32_t, std::uint32_t> usLayout();
};

}  // namespace orbly::platform
