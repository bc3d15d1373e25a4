#include "kit/dictation/app_category.h"

namespace orbly {

namespace {

template <typename Enum, std::size_t N>
std::optional<Enum> fromRaw(const std::array<Enum, N>& all, QStringView text) {
    for (const Enum value : all) {
        if (text == toString(value)) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace

QString toString(AppCategory category) {
    switch (category) {
    case AppCategory::chat:
        return QStringLiteral("chat");
    case AppCategory::workChat:
        return QStringLiteral("workChat");
    case AppCategory::email:
        return QStringLiteral("email");
    case AppCategory::code:
        return QStringLiteral("code");
    case AppCategory::aiPrompt:
        return QStringLiteral("aiPrompt");
    case AppCategory::docs:
        return QStringLiteral("docs");
    case AppCategory::other:
        return QStringLiteral("other");
    }
    return {};
}

std::optional<AppCategory> appCategoryFromString(QStringView text) { return fromRaw(allAppCategories, text); }

QString toString(DictationMode mode) {
    switch (mode) {
    case DictationMode::casual:
        return QStringLiteral("casual");
    case DictationMode::formal:
        return QStringLiteral("formal");
    case DictationMode::prompt:
        return QStringLiteral("prompt");
    case DictationMode::plain:
        return QStringLiteral("plain");
    }
    return {};
}

std::optional<DictationMode> dictationModeFromString(QStringView text) { return fromRaw(allDictationModes, text); }

QString toString(DictationPurpose purpose) {
    switch (purpose) {
    case DictationPurpose::dictation:
        return QStringLiteral("dictation");
    case DictationPurpose::callTranscript:
        return QStringLiteral("callTranscript");
    }
    return {};
}

std::optional<DictationPurpose> dictationPurposeFromString(QStringView text) {
    return fromRaw(allDictationPurposes, text);
}

DictationMode defaultMode(AppCategory category) {
    switch (category) {
    case AppCategory::chat:
    case AppCategory::workChat:
        return DictationMode::casual;
    case AppCategory::email:
        return DictationMode::formal;
    case AppCategory::code:
    case AppCategory::aiPrompt:
        return DictationMode::prompt;
    case AppCategory::docs:
    case AppCategory::other:
        break;
    }
    return DictationMode::plain;
}

}  // namespace orbly
