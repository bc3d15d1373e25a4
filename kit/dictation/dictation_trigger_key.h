#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace orbly {

// How dictation is started: a keyboard shortcut, or holding the Fn (globe) key or the
// right Option key alone.
enum class DictationTriggerKey { shortcut, fn, rightOption };

inline constexpr std::array<DictationTriggerKey, 3> allDictationTriggerKeys{
    DictationTriggerKey::shortcut, DictationTriggerKey::fn, DictationTriggerKey::rightOption};

// The raw value, equal to the case name (the stored setting).
QString toString(DictationTriggerKey key);
// Exact raw value; nothing for any other text.
std::optional<DictationTriggerKey> dictationTriggerKeyFromString(QStringView rawValue);

// Held alone rather than pressed as a shortcut.
constexpr bool isModifierHold(DictationTriggerKey key) {
    return key == DictationTriggerKey::fn || key == DictationTriggerKey::rightOption;
}

}  // namespace orbly
