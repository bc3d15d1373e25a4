#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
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

// The label of the trigger picker.
QString displayName(DictationTriggerKey key);

// The warning shown while the Fn trigger is chosen and the system also gives the Fn key a
// job (its stored fn-usage value is present and not 0); nothing otherwise.
std::optional<QString> fnUsageWarning(std::optional<std::int64_t> systemValue, DictationTriggerKey trigger);

// What the system does when Fn is pressed; raw values are the system setting's.
enum class FnKeyUsage { doNothing = 0, changeInputSource = 1, showEmoji = 2, startDictation = 3 };

std::optional<FnKeyUsage> fnKeyUsageFromRawValue(std::int64_t rawValue);
// The system value is present and not 0.
constexpr bool fnKeyUsageInterferes(std::optional<std::int64_t> systemValue) {
    return systemValue.has_value() && *systemValue != 0;
}

}  // namespace orbly
