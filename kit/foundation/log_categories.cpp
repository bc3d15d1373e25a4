/*
 * Defines the Qt logging categories and connects the core log to them. Once installCoreLogBridge
 * has run, a core line arrives with an area name, logCategory finds the category for it, and write
 * sends it out at the matching Qt level. Failures logged with a Qt category go straight to write
 * and do not need the bridge.
 */
#include "kit/foundation/log_categories.h"

#include "kit/foundation/log.h"

#include <QDebug>
#include <QMessageLogger>

namespace orbly {

Q_LOGGING_CATEGORY(lcGeneral, "app.corvana.orbly")
Q_LOGGING_CATEGORY(lcFoundation, "app.corvana.orbly.foundation")
Q_LOGGING_CATEGORY(lcNotch, "app.corvana.orbly.notch")
Q_LOGGING_CATEGORY(lcActivities, "app.corvana.orbly.activities")
Q_LOGGING_CATEGORY(lcMedia, "app.corvana.orbly.media")
Q_LOGGING_CATEGORY(lcAgents, "app.corvana.orbly.agents")
Q_LOGGING_CATEGORY(lcBridge, "app.corvana.orbly.bridge")
Q_LOGGING_CATEGORY(lcCalls, "app.corvana.orbly.calls")
Q_LOGGING_CATEGORY(lcTranscripts, "app.corvana.orbly.transcripts")
Q_LOGGING_CATEGORY(lcDictation, "app.corvana.orbly.dictation")
Q_LOGGING_CATEGORY(lcClipboard, "app.corvana.orbly.clipboard")
Q_LOGGING_CATEGORY(lcShelf, "app.corvana.orbly.shelf")
Q_LOGGING_CATEGORY(lcExtras, "app.corvana.orbly.extras")
Q_LOGGING_CATEGORY(lcNotes, "app.corvana.orbly.notes")
Q_LOGGING_CATEGORY(lcTimers, "app.corvana.orbly.timers")
Q_LOGGING_CATEGORY(lcReminders, "app.corvana.orbly.reminders")
Q_LOGGING_CATEGORY(lcSettings, "app.corvana.orbly.settings")
Q_LOGGING_CATEGORY(lcPlatform, "app.corvana.orbly.platform")
Q_LOGGING_CATEGORY(lcApp, "app.corvana.orbly.app")
Q_LOGGING_CATEGORY(lcCallTranscript, "app.corvana.orbly.call-transcript")
Q_LOGGING_CATEGORY(lcDictationEngine, "app.corvana.orbly.dictation.engine")
Q_LOGGING_CATEGORY(lcExternal, "app.corvana.orbly.external")

namespace {

// Holds the accessor function that Q_LOGGING_CATEGORY defines, not the category object, so the
// table can be constexpr.
struct AreaCategory {
    std::string_view area;
    const QLoggingCategory& (*category)();
};

// A new category needs a row here as well; without one, core lines for its area end up in
// lcGeneral.
constexpr AreaCategory kAreas[] = {
    {"foundation", lcFoundation},
    {"notch", lcNotch},
    {"activities", lcActivities},
    {"media", lcMedia},
    {"agents", lcAgents},
    {"bridge", lcBridge},
    {"calls", lcCalls},
    {"transcripts", lcTranscripts},
    {"dictation", lcDictation},
    {"clipboard", lcClipboard},
    {"shelf", lcShelf},
    {"extras", lcExtras},
    {"notes", lcNotes},
    {"timers", lcTimers},
    {"reminders", lcReminders},
    {"settings", lcSettings},
    {"platform", lcPlatform},
    {"app", lcApp},
    {"call-transcript", lcCallTranscript},
    {"dictation.engine", lcDictationEngine},
    {"external", lcExternal},
};

// The logger is built without a source position, so these lines carry no file or line number.
// noquote() is needed because QDebug otherwise puts a QString in quotes and escapes its special
// characters.
void write(LogLevel level, const QLoggingCategory& category, const QString& text) {
    const QMessageLogger logger;
    switch (level) {
    case LogLevel::debug:
        logger.debug(category).noquote() << text;
        return;
    case LogLevel::info:
        logger.info(category).noquote() << text;
        return;
    case LogLevel::warning:
        logger.warning(category).noquote() << text;
        return;
    case LogLevel::error:
        logger.critical(category).noquote() << text;
        return;
    }
}

}  // namespace

const QLoggingCategory& logCategory(std::string_view area) {
    // Names must match exactly, including case, and there is no fallback to a parent area:
    // "dictation.engine" has its own row, while "dictation.other" would give lcGeneral and not
    // lcDictation.
    for (const auto& entry : kAreas) {
        if (entry.area == area) {
            return entry.category();
        }
    }
    return lcGeneral();
}

void installCoreLogBridge() {
    // The lambda captures nothing, so it can stay installed without depending on any object's
    // lifetime. The length is passed along with the data because a string_view need not end in a
    // null character.
    setLogSink([](LogLevel level, std::string_view category, std::string_view message) {
        write(level, logCategory(category),
              QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())));
    });
}

void logFailure(const QLoggingCategory& category, const QString& failure, const QString& description) {
    write(LogLevel::error, category, QStringLiteral("Orbly: ") + failure + QStringLiteral(": ") + description);
}

}  // namespace orbly
