/*
 * Converts trigger keys to and from stored text, gives them localized labels, and decides when the
 * Fn trigger deserves a warning. Reading stored text searches allDictationTriggerKeys through
 * toString, so both directions share one spelling, but a new key has to be added to that array as
 * well as to both switches.
 */
#include "kit/dictation/dictation_trigger_key.h"

#include "kit/foundation/l10n.h"

namespace orbly {

QString toString(DictationTriggerKey key) {
    switch (key) {
    case DictationTriggerKey::shortcut:
        return QStringLiteral("shortcut");
    case DictationTriggerKey::fn:
        return QStringLiteral("fn");
    case DictationTriggerKey::rightOption:
        return QStringLiteral("rightOption");
    }
    // Only a value outside the enumerators gets here; with no default label, compilers can warn
    // about an unhandled key.
    return {};
}

std::optional<DictationTriggerKey> dictationTriggerKeyFromString(QStringView rawValue) {
    for (DictationTriggerKey key : allDictationTriggerKeys) {
        if (rawValue == toString(key)) {
            return key;
        }
    }
    return std::nullopt;
}

QString displayName(DictationTriggerKey key) {
    const auto text = [](const char* english) {
        return L10n::string(QStringLiteral("DictationLibrary"), QString::fromUtf8(english));
    };
    switch (key) {
    case DictationTriggerKey::shortcut:
        return text("Keyboard shortcut");
    case DictationTriggerKey::fn:
        return text("Hold Fn");
    case DictationTriggerKey::rightOption:
        return text("Hold right Alt");
    }
    return {};
}

std::optional<QString> fnUsageWarning(std::optional<std::int64_t> systemValue, DictationTriggerKey trigger) {
    if (trigger != DictationTriggerKey::fn || !fnKeyUsageInterferes(systemValue)) {
        return std::nullopt;
    }
    return L10n::string(QStringLiteral("DictationLibrary"),
                        QStringLiteral("The desktop also uses Fn. Set the Fn key to do nothing in the "
                                       "desktop's keyboard settings."));
}

std::optional<FnKeyUsage> fnKeyUsageFromRawValue(std::int64_t rawValue) {
    // The bounds are the first and last FnKeyUsage values, so the cast yields only named cases: 3
    // converts, 4 gives nothing.
    if (rawValue < 0 || rawValue > 3) {
        return std::nullopt;
    }
    return static_cast<FnKeyUsage>(rawValue);
}

}  // namespace orbly
