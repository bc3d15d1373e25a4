#include "app/dictation/dictation_shortcut_recording.h"

namespace orbly {

DictationShortcutRecording::DictationShortcutRecording(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("app.corvana.orbly.dictationShortcutRecording"));
}

DictationShortcutRecording& DictationShortcutRecording::shared() {
    static auto* notifier = new DictationShortcutRecording;
    return *notifier;
}

}  // namespace orbly
