#pragma once

#include "kit/clipboard/clipboard_color.h"
#include "kit/clipboard/clipboard_smart_action.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <array>
#include <optional>
#include <variant>

namespace orbly {

// What the recogniser found in a copied text: at most one of these.
struct ClipboardSmart {
    struct Color {
        ClipboardColor color;
        bool operator==(const Color&) const = default;
    };
    struct Json {
        bool operator==(const Json&) const = default;
    };
    struct Email {
        QString address;  // the trimmed text
        bool operator==(const Email&) const = default;
    };
    struct Phone {
        QString number;  // the trimmed text
        bool operator==(const Phone&) const = default;
    };
    struct Path {
        QString path;  // standardised, absolute
        bool operator==(const Path&) const = default;
    };
    struct Command {
        QString text;  // the command lines without their prompts
        bool hadPrompt = false;
        bool operator==(const Command&) const = default;
    };

    enum class Kind { color, json, email, phone, path, command };

    std::variant<Color, Json, Email, Phone, Path, Command> value;

    Kind kind() const { return static_cast<Kind>(value.index()); }
    bool isColor() const { return kind() == Kind::color; }

    // The actions offered for this recognition of `itemText` (possibly none); the first is
    // the one the card's chip shows.
    QList<ClipboardSmartAction> actions(QStringView itemText) const;
    // The text an action puts on the clipboard, or nothing.
    std::optional<QString> output(ClipboardSmartAction action, QStringView itemText) const;
    // The URL an action opens ("tel:", "mailto:"), or nothing.
    std::optional<QUrl> actionURL(ClipboardSmartAction action) const;

    bool operator==(const ClipboardSmart&) const = default;
};

inline constexpr std::array<ClipboardSmart::Kind, 6> kAllClipboardSmartKinds = {
    ClipboardSmart::Kind::color, ClipboardSmart::Kind::json, ClipboardSmart::Kind::email,
    ClipboardSmart::Kind::phone, ClipboardSmart::Kind::path, ClipboardSmart::Kind::command,
};

}  // namespace orbly
