#include "app/calls/teleprompter_controller.h"

namespace orbly {

TeleprompterController::TeleprompterController(const CallNotesPreferences& prefs, QObject* parent)
    : QObject(parent), model_(QString(), prefs.prompterWPM, prefs.prompterFontSize) {
    model_.setMirrored(prefs.prompterMirror);
}

void TeleprompterController::loadScript(const QString& text) {
    model_.setText(text);
    Q_EMIT changed();
}

void TeleprompterController::pause() {
    if (model_.isPlaying()) {
        model_.pause();
        Q_EMIT changed();
    }
}

void TeleprompterController::stop() {
    pause();
}

void TeleprompterController::perform(TeleprompterCommand command) {
    model_.apply(command);
    Q_EMIT changed();
    if (command == TeleprompterCommand::exit && onExit) {
        onExit();
    }
}

}  // namespace orbly
