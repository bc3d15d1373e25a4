#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace orbly {

// The one-click actions a recognised copy offers on its card.
enum class ClipboardSmartAction {
    copyHex,
    copyRGB,
    copyHSL,
    formatJSON,
    minifyJSON,
    compose,
    reveal,
    call,
    copyWithoutPrompt,
};

inline constexpr std::array<ClipboardSmartAction, 9> kAllClipboardSmartActions = {
    ClipboardSmartAction::copyHex,    ClipboardSmartAction::copyRGB,
    ClipboardSmartAction::copyHSL,    ClipboardSmartAction::formatJSON,
    ClipboardSmartAction::minifyJSON, ClipboardSmartAction::compose,
    ClipboardSmartAction::reveal,     ClipboardSmartAction::call,
    ClipboardSmartAction::copyWithoutPrompt,
};

QString toString(ClipboardSmartAction action);
std::optional<ClipboardSmartAction> clipboardSmartActionFromString(QStringView rawValue);

// The localised menu title ("Copy as HEX") and chip title ("HEX"; the colour notations
// are not localised).
QString title(ClipboardSmartAction action);
QString shortTitle(ClipboardSmartAction action);
// True when the action's result is a text for the clipboard, false when it opens something.
bool producesText(ClipboardSmartAction action);

}  // namespace orbly
