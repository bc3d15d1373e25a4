/*
 * Turns the three dictation enums into stable text and back, and gives two of them display titles.
 * Each toString switch spells the raw names; the FromString functions share one template that
 * scans the enum's array and compares against toString, so a name changed in a switch changes both
 * directions. The titles go through the localisation lookup instead and are separate from the raw
 * names. Nothing here holds state.
 */
#include "kit/dictation/app_category.h"

#include "kit/foundation/l10n.h"

namespace orbly {

namespace {

// Needs `all` to list every enumerator: a value left out of the array would still convert to text
// but would not be recognised coming back. The comparison is case-sensitive, so "workChat" gives a
// value while "workchat" gives none, and empty text matches no name.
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
    // Reached only by a number cast to the enum that names no enumerator; with no default label
    // the compiler can warn when a new category lacks a case.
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

QString displayName(AppCategory category) {
    const char* title = "";
    switch (category) {
    case AppCategory::chat:
        title = "Chat";
        break;
    case AppCategory::workChat:
        title = "Work chat";
        break;
    case AppCategory::email:
        title = "Email";
        break;
    case AppCategory::code:
        title = "Code";
        break;
    case AppCategory::aiPrompt:
        title = "AI prompt";
        break;
    case AppCategory::docs:
        title = "Documents";
        break;
    case AppCategory::other:
        title = "Other";
        break;
    }
    // The English title serves as the lookup text, so rewording it here changes what L10n::string
    // is asked for.
    return L10n::string(QStringLiteral("DictationLibrary"), QString::fromUtf8(title));
}

QString displayName(DictationMode mode) {
    const char* title = "";
    switch (mode) {
    case DictationMode::casual:
        title = "Casual";
        break;
    case DictationMode::formal:
        title = "Formal";
        break;
    case DictationMode::prompt:
        title = "Prompt";
        break;
    case DictationMode::plain:
        title = "Plain";
        break;
    }
    return L10n::string(QStringLiteral("DictationLibrary"), QString::fromUtf8(title));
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
    // Both leave the switch for the plain style below, as would a value outside the enum.
    case AppCategory::docs:
    case AppCategory::other:
        break;
    }
    return DictationMode::plain;
}

}  // namespace orbly
