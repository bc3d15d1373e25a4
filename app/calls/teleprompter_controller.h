#pragma once

#include "kit/calls/call_notes_preferences.h"
#include "kit/calls/teleprompter.h"

#include <QObject>
#include <QString>

#include <functional>

namespace orbly {

// The teleprompter's observable state as the call notes use it: the script it shows, its
// pause and its shutdown. The moving text and the voice pacer build on it.
class TeleprompterController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool playing READ isPlaying NOTIFY changed)
public:
    explicit TeleprompterController(const CallNotesPreferences& prefs, QObject* parent = nullptr);

    // The prompter was left (its exit command); a no-op until the owner sets it.
    std::function<void()> onExit = [] {};

    const TeleprompterModel& model() const { return model_; }
    QString text() const { return model_.script().text; }
    bool isPlaying() const { return model_.isPlaying(); }
    bool isEmpty() const { return model_.script().isEmpty(); }

    void loadScript(const QString& text);
    void pause();
    // Pauses and lets go of what runs in the background.
    void stop();
    void perform(TeleprompterCommand command);

Q_SIGNALS:
    void changed();

private:
    TeleprompterModel model_;
};

}  // namespace orbly
