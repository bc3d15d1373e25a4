#pragma once

#include "kit/dictation/dictation_settings.h"
#include "kit/dictation/dictation_trigger_key.h"
#include "kit/notch/hot_key_spec.h"

#include <QString>
#include <QStringView>
#include <QVariantMap>

#include <optional>

namespace orbly {

// The settings keys the dictation views read directly.
namespace DictationUIPreferences {

inline const QString& triggerKey = DictationSettings::Keys::trigger;
inline const QString& shortcutKey = DictationSettings::Keys::shortcut;
inline const QString& liveTextKey = DictationSettings::Keys::liveText;
inline const QString& keepOnClipboardKey = DictationSettings::Keys::keepOnClipboard;
inline const QString& languageKey = DictationSettings::Keys::language;
// Set once the one-time notices have been shown; unregistered, so missing reads as false.
inline const QString warnedCompetitorKey = QStringLiteral("dictation.warned.competitor");
inline const QString warnedFnUsageKey = QStringLiteral("dictation.warned.fnUsage");

inline constexpr HotKeySpec defaultShortcut = DictationSettings::defaultShortcut;

// Five of the settings' defaults, with the same values.
QVariantMap registrationDefaults();

// "fn" and "rightOption"; anything else, nothing included, is the shortcut trigger.
DictationTriggerKey trigger(const std::optional<QString>& stored);
// The stored shortcut, or the default when there is none or it does not parse. Unlike the
// settings, the empty text gives the default here: a view always has a key to show.
HotKeySpec shortcut(const std::optional<QString>& stored);

}  // namespace DictationUIPreferences

}  // namespace orbly
