#include "kit/dictation/dictation_trigger_key.h"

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

}  // namespace orbly
