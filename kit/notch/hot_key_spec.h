#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <optional>

namespace orbly {

// A set of modifier keys, one bit each in rawValue: control 1, option 2, shift 4, command
// 8. Other bits are kept as they came: they take part in equality and in the stored form
// but in neither the display text nor the registration mask.
struct HotKeyModifiers {
    std::uint8_t rawValue = 0;

    static const HotKeyModifiers control;
    static const HotKeyModifiers option;
    static const HotKeyModifiers shift;
    static const HotKeyModifiers command;

    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool contains(HotKeyModifiers other) const { return (rawValue & other.rawValue) == other.rawValue; }
    constexpr bool isSubsetOf(HotKeyModifiers other) const { return other.contains(*this); }
    constexpr bool isDisjointWith(HotKeyModifiers other) const { return (rawValue & other.rawValue) == 0; }
    constexpr HotKeyModifiers subtracting(HotKeyModifiers other) const {
        return {static_cast<std::uint8_t>(rawValue & ~other.rawValue)};
    }
    constexpr void insert(HotKeyModifiers other) { rawValue |= other.rawValue; }
    constexpr void remove(HotKeyModifiers other) { rawValue &= static_cast<std::uint8_t>(~other.rawValue); }

    friend constexpr HotKeyModifiers operator|(HotKeyModifiers a, HotKeyModifiers b) {
        return {static_cast<std::uint8_t>(a.rawValue | b.rawValue)};
    }
    friend constexpr HotKeyModifiers operator&(HotKeyModifiers a, HotKeyModifiers b) {
        return {static_cast<std::uint8_t>(a.rawValue & b.rawValue)};
    }
    friend constexpr HotKeyModifiers operator^(HotKeyModifiers a, HotKeyModifiers b) {
        return {static_cast<std::uint8_t>(a.rawValue ^ b.rawValue)};
    }

    // "Ctrl+Alt+Shift+Super+" for the members present, in that order: the modifiers as
    // Linux desktops write them before a key. The stored form keeps the bits.
    QString displayPrefix() const;
    // The global hot-key registration mask: control 0x1000, option 0x0800, shift 0x0200,
    // command 0x0100, ORed. The X11 backend maps the members to its own masks.
    std::uint32_t carbonModifiers() const;

    constexpr bool operator==(const HotKeyModifiers&) const = default;
};

inline constexpr HotKeyModifiers HotKeyModifiers::control{1};
inline constexpr HotKeyModifiers HotKeyModifiers::option{2};
inline constexpr HotKeyModifiers HotKeyModifiers::shift{4};
inline constexpr HotKeyModifiers HotKeyModifiers::command{8};

// A key, by its virtual key code (the position on an ANSI keyboard, whatever the layout),
// with the modifiers held.
struct HotKeySpec {
    std::uint16_t keyCode = 0;
    HotKeyModifiers modifiers;

    // The 68 keys that can be bound, by key code, with the names shown for them. Built
    // once; the space key's name is localised then.
    static const std::map<std::uint16_t, QString>& keyNames();

    // Control, option or command among the modifiers, and a key with a name.
    bool isValid() const;
    // The chord as Linux desktops write it, the one text every view shows for a shortcut:
    // the modifiers and the key's name ("?" for a key without one), "Ctrl+Alt+N".
    QString displayString() const;
    // The modifiers' raw value and the key code in decimal: "3:45".
    QString storageString() const;
    // The inverse of storageString; nothing unless the result is valid. Empty pieces
    // between colons are dropped; numbers take one leading "+", nothing is trimmed.
    static std::optional<HotKeySpec> fromStorageString(QStringView text);

    bool operator==(const HotKeySpec&) const = default;
};

}  // namespace orbly
