/*
 * Gives the notch tests a fixed language and readable failure output. useEnglishTexts replaces the
 * text bundle held by L10n, so a test that compares visible texts calls it before the first
 * comparison. The PrintTo overloads are picked up by GoogleTest through argument-dependent lookup,
 * which is why each one sits in the namespace of the type it prints. When an EXPECT_EQ fails, they
 * write commands, palette items and strings as text.
 */
#pragma once

#include "kit/foundation/l10n.h"
#include "kit/notch/command_palette.h"
#include "kit/notch/notch_command.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <ostream>
#include <type_traits>

namespace orbly {

// English texts in the C locale, whatever the machine's language.
inline void useEnglishTexts() {
    L10n::setBundle(std::make_shared<L10nBundle>(QStringLiteral("en"), QLocale::c(), nullptr));
}

inline void PrintTo(const NotchCommand& command, std::ostream* out) {
    // Quotes a text that is present, so an empty one prints as "" and can be told from an absent
    // one, which prints as none.
    const auto text = [](const std::optional<QString>& value) {
        return value ? "\"" + value->toStdString() + "\"" : std::string("none");
    };
    // The branch is chosen at compile time for each alternative, so it may use members that only
    // its own case has. An alternative that matches no earlier test lands in the last else and
    // prints clearShelf, so a new one needs its own branch above that.
    std::visit(
        [&](const auto& c) {
            using Case = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<Case, NotchCommand::OpenPanel>) {
                *out << "openPanel(" << (c.tab ? toString(*c.tab).toStdString() : "none") << ")";
            } else if constexpr (std::is_same_v<Case, NotchCommand::StartTimer>) {
                *out << "startTimer(" << c.seconds << ", " << text(c.label) << ")";
            } else if constexpr (std::is_same_v<Case, NotchCommand::StartFocus>) {
                *out << "startFocus(" << (c.minutes ? std::to_string(*c.minutes) : "none") << ")";
            } else if constexpr (std::is_same_v<Case, NotchCommand::RunShortcut>) {
                *out << "runShortcut(" << c.name.toStdString() << ")";
            } else if constexpr (std::is_same_v<Case, NotchCommand::SearchClipboard>) {
                *out << "searchClipboard(" << c.text.toStdString() << ")";
            } else if constexpr (std::is_same_v<Case, NotchCommand::NewNote>) {
                *out << "newNote(" << text(c.text) << ")";
            } else if constexpr (std::is_same_v<Case, NotchCommand::ShowMessage>) {
                *out << "showMessage(" << c.message.title().toStdString() << ", "
                     << text(c.message.subtitle()) << ", " << c.message.symbol().toStdString()
                     << ", " << c.message.seconds() << ")";
            } else if constexpr (std::is_same_v<Case, NotchCommand::RunExtension>) {
                *out << "runExtension(" << c.id.toStdString() << ", " << text(c.argument) << ")";
            } else if constexpr (std::is_same_v<Case, NotchCommand::TogglePanel>) {
                *out << "togglePanel";
            } else if constexpr (std::is_same_v<Case, NotchCommand::ClosePanel>) {
                *out << "closePanel";
            } else if constexpr (std::is_same_v<Case, NotchCommand::OpenPalette>) {
                *out << "openPalette";
            } else {
                *out << "clearShelf";
            }
        },
        command.value);
}

inline void PrintTo(const PaletteItem& item, std::ostream* out) {
    *out << "{" << item.id.toStdString() << " | " << item.title.toStdString() << " | "
         << (item.subtitle ? item.subtitle->toStdString() : "-") << " | ";
    // Nests the command's own text, so items with equal texts but different commands can be told
    // apart.
    PrintTo(item.command, out);
    *out << "}";
}

}  // namespace orbly

// The Qt macros open the namespace Qt was configured with, if there is one, so lookup finds this
// overload beside QString in either kind of build.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE
