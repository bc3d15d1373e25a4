/*
 * Builds the titles of the Style and Type pickers for a rule, or for no rule yet, with Automatic
 * in front of the fixed choices.
 */
#include "app/dictation/dictation_app_rule_options.h"

#include "app/dictation/dictation_texts.h"
#include "kit/foundation/l10n.h"

namespace orbly {

namespace {
const QString kRulesTextsTable = QStringLiteral("DictationLibrary");
}

QString automaticOptionTitle(const QString& name) {
    return L10n::format(kRulesTextsTable, QStringLiteral("Automatic (%@)"), {FormatArg(name)});
}

QStringList dictationStyleOptions(const std::optional<DictationAppRule>& rule) {
    // Automatic takes position 0, so a mode at index i in allDictationModes has its title at i +
    // 1, and the sheet's -1 matches position 0.
    QStringList titles{automaticOptionTitle(displayName(rule ? rule->suggestedMode() : DictationMode::plain))};
    for (const DictationMode mode : allDictationModes) {
        titles << displayName(mode);
    }
    return titles;
}

QStringList dictationTypeOptions(const std::optional<DictationAppRule>& rule) {
    QStringList titles{automaticOptionTitle(displayName(rule ? rule->detectedCategory() : AppCategory::other))};
    // Titles must keep the array's order, because the sheet turns a picked index back into a
    // category through the same array.
    for (const AppCategory category : allAppCategories) {
        titles << displayName(category);
    }
    return titles;
}

}  // namespace orbly
