#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace orbly {

// What kind of app receives dictated text; it picks the default writing style.
enum class AppCategory { chat, workChat, email, code, aiPrompt, docs, other };

inline constexpr std::array<AppCategory, 7> allAppCategories{
    AppCategory::chat, AppCategory::workChat, AppCategory::email, AppCategory::code,
    AppCategory::aiPrompt, AppCategory::docs, AppCategory::other};

// The writing style the text pipeline applies.
enum class DictationMode { casual, formal, prompt, plain };

inline constexpr std::array<DictationMode, 4> allDictationModes{DictationMode::casual, DictationMode::formal,
                                                                DictationMode::prompt, DictationMode::plain};

// What a recognition run is for.
enum class DictationPurpose { dictation, callTranscript };

inline constexpr std::array<DictationPurpose, 2> allDictationPurposes{DictationPurpose::dictation,
                                                                      DictationPurpose::callTranscript};

// Raw values equal the case names; any other text, compared exactly, is no value.
QString toString(AppCategory category);
std::optional<AppCategory> appCategoryFromString(QStringView text);
QString toString(DictationMode mode);
std::optional<DictationMode> dictationModeFromString(QStringView text);
QString toString(DictationPurpose purpose);
std::optional<DictationPurpose> dictationPurposeFromString(QStringView text);

// The titles shown in the per-app rules ("Work chat", "Formal"), localised.
QString displayName(AppCategory category);
QString displayName(DictationMode mode);

// Chat apps are casual, mail formal, code and AI prompts get the prompt style, the rest plain.
DictationMode defaultMode(AppCategory category);

}  // namespace orbly
