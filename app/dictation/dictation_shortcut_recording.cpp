/*
 * Names the recording notifier, a signal relay that keeps no state itself.
 */
#include "app/dictation/dictation_shortcut_recording.h"

namespace orbly {

DictationShortcutRecording::DictationShortcutRecording(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("app.corvana.orbly.dictationShortcutRecording"));
}

}  // namespace orbly
