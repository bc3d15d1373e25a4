#pragma once

#include <QObject>

namespace orbly {

// The app's notice that a shortcut recorder records ("app.corvana.orbly.
// dictationShortcutRecording" in logs): the dictation's chords stand aside meanwhile. One
// per app, made by the dictation install. Main thread only.
class DictationShortcutRecording : public QObject {
    Q_OBJECT
public:
    explicit DictationShortcutRecording(QObject* parent = nullptr);

    // A recorder starts (true) or stops (false) recording.
    void post(bool recording) { emit recordingChanged(recording); }

Q_SIGNALS:
    void recordingChanged(bool recording);
};

}  // namespace orbly
