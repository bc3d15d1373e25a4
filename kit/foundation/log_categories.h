#pragma once

#include <QLoggingCategory>
#include <QString>

#include <string_view>

// The app's logging categories: the bundle identifier and the area
// ("app.corvana.orbly.shelf"), the structured ones keeping their own names
// ("app.corvana.orbly.dictation.engine"). lcGeneral ("app.corvana.orbly") takes lines
// of no known area.
namespace orbly {

Q_DECLARE_LOGGING_CATEGORY(lcGeneral)
Q_DECLARE_LOGGING_CATEGORY(lcFoundation)
Q_DECLARE_LOGGING_CATEGORY(lcNotch)
Q_DECLARE_LOGGING_CATEGORY(lcActivities)
Q_DECLARE_LOGGING_CATEGORY(lcMedia)
Q_DECLARE_LOGGING_CATEGORY(lcAgents)
Q_DECLARE_LOGGING_CATEGORY(lcBridge)
Q_DECLARE_LOGGING_CATEGORY(lcCalls)
Q_DECLARE_LOGGING_CATEGORY(lcTranscripts)
Q_DECLARE_LOGGING_CATEGORY(lcDictation)
Q_DECLARE_LOGGING_CATEGORY(lcClipboard)
Q_DECLARE_LOGGING_CATEGORY(lcShelf)
Q_DECLARE_LOGGING_CATEGORY(lcExtras)
Q_DECLARE_LOGGING_CATEGORY(lcNotes)
Q_DECLARE_LOGGING_CATEGORY(lcTimers)
Q_DECLARE_LOGGING_CATEGORY(lcReminders)
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcCallTranscript)
Q_DECLARE_LOGGING_CATEGORY(lcDictationEngine)
Q_DECLARE_LOGGING_CATEGORY(lcExternal)

// The category of an area name ("shelf", "dictation.engine", "call-transcript"); an
// empty or unknown name gives lcGeneral.
const QLoggingCategory& logCategory(std::string_view area);

// Routes the core log (orbly::log) into these categories: debug, info, warning and error
// become qCDebug, qCInfo, qCWarning and qCCritical. Replaces any sink installed before.
void installCoreLogBridge();

// Writes the failure line "Orbly: " + failure + ": " + description as a critical
// message of the category, as plain text (never used as a format).
void logFailure(const QLoggingCategory& category, const QString& failure, const QString& description);

}  // namespace orbly
