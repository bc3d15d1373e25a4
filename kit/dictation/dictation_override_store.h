#pragma once

#include "kit/dictation/app_category.h"
#include "kit/dictation/dictation_mode_overrides.h"

#include <QMap>
#include <QString>

namespace orbly {

class SettingsStore;

// The two stored values behind the per-app and per-site rules. Nothing is cached: every
// call reads or writes the store at that moment.
namespace DictationOverrideStore {

// JSON text (a data value holding the same JSON is read too).
inline const QString modeOverridesKey = QStringLiteral("orbly.dictation.modeOverrides");
// A dictionary from bundle identifier or host to a raw category.
inline const QString categoryOverridesKey = QStringLiteral("orbly.dictation.categoryOverrides");
// A stored style text longer than this is not parsed; it reads as no overrides.
inline constexpr qsizetype maxModeOverridesBytes = 1024 * 1024;

// Never fails: a missing, oversized or malformed value reads as empty overrides, and the
// keys of a good one are normalised again.
DictationModeOverrides loadModeOverrides(const SettingsStore& defaults);
// Empty overrides remove the key; otherwise compact JSON with sorted keys ("/" as is) is
// stored as text. When encoding fails the stored value stays.
void saveModeOverrides(const DictationModeOverrides& overrides, SettingsStore& defaults);
// The entries whose value is one of the raw category texts, keyed by the key lower-cased
// and trimmed of spaces and tabs; entries with an empty key are dropped.
QMap<QString, AppCategory> loadCategoryOverrides(const SettingsStore& defaults);

}  // namespace DictationOverrideStore

}  // namespace orbly
