/*
 * Turns the state of a CallNotesUIModel and its prompter into the strings, symbols and flags a
 * pane binds to, and passes the pane's requests back to them. Nothing derived is stored: the
 * property getters compute from ui_ on each call and fall back to a fixed result when it is null.
 * One signal, changed(), serves all the properties; it fires when the ui object is replaced, when
 * its editing flag changes and when the prompter reports a change.
 */
#include "app/calls/teleprompter_pane_model.h"

#include "app/calls/call_notes_ui_model.h"
#include "app/calls/teleprompter_controller.h"
#include "kit/calls/teleprompter.h"
#include "kit/foundation/l10n.h"

namespace orbly {

namespace {

QString callNotes(const char* key) {
    return L10n::string(QStringLiteral("CallNotes"), QString::fromUtf8(key));
}

// Minutes are not folded into hours: 65 gives "1:05" and 3725 gives "62:05". Negative input counts
// as 0.
QString minutesAndSeconds(int seconds) {
    seconds = std::max(seconds, 0);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

TeleprompterPaneModel::TeleprompterPaneModel(QObject* parent) : QObject(parent) {}

QObject* TeleprompterPaneModel::uiObject() const {
    return ui_;
}

// An object of another type casts to null, so it clears the model just as a null pointer does.
void TeleprompterPaneModel::setUiObject(QObject* ui) {
    auto* next = qobject_cast<CallNotesUIModel*>(ui);
    if (next == ui_) {
        return;
    }
    // The handles are kept so that exactly these connections can be cut; otherwise the former
    // model would go on raising changed() here.
    for (const auto& watch : watches_) {
        disconnect(watch);
    }
    watches_.clear();
    ui_ = next;
    if (ui_) {
        watches_.append(connect(ui_, &CallNotesUIModel::editingScriptChanged, this, &TeleprompterPaneModel::changed));
        watches_.append(connect(ui_->prompter(), &TeleprompterController::changed, this, &TeleprompterPaneModel::changed));
    }
    Q_EMIT changed();
}

QObject* TeleprompterPaneModel::prompterObject() const {
    return ui_ ? ui_->prompter() : nullptr;
}

// An empty script brings up the editor even when the editing flag is off.
bool TeleprompterPaneModel::showsEditor() const {
    return ui_ && (ui_->editingScript() || ui_->prompter()->isEmpty());
}

QString TeleprompterPaneModel::formatTimes(int elapsed, int remaining) {
    return minutesAndSeconds(elapsed) + QStringLiteral(" / \u2212") + minutesAndSeconds(remaining);
}

// Adding pace - 1 before the integer division rounds up: at 140 wpm, 280 words give 419 / 140 = 2
// and 281 give 420 / 140 = 3. An empty draft gives 0, which the outer max lifts to 1. A pace below
// 1 counts as 1, which keeps the divisor from being zero.
qint64 TeleprompterPaneModel::estimateMinutes(const QString& draft, int wpm) {
    const auto words = qint64(TeleprompterScript(draft).words.size());
    const qint64 pace = std::max(wpm, 1);
    return std::max<qint64>((words + pace - 1) / pace, 1);
}

QString TeleprompterPaneModel::times() const {
    return ui_ ? formatTimes(ui_->prompter()->elapsedSeconds(), ui_->prompter()->remainingSeconds()) : QString();
}

QString TeleprompterPaneModel::speed() const {
    return ui_ ? L10n::format(QStringLiteral("CallNotes"), QStringLiteral("%lld wpm"), {ui_->prompter()->wpm()})
               : QString();
}

QString TeleprompterPaneModel::playSymbol() const {
    return ui_ && ui_->prompter()->isPlaying() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

QString TeleprompterPaneModel::playHelp() const {
    return ui_ && ui_->prompter()->isPlaying() ? callNotes("Pause (Space)") : callNotes("Play (Space)");
}

QString TeleprompterPaneModel::playLabel() const {
    return ui_ && ui_->prompter()->isPlaying() ? callNotes("Pause") : callNotes("Play");
}

QString TeleprompterPaneModel::voiceSymbol() const {
    return ui_ && ui_->prompter()->listening() ? QStringLiteral("mic.fill") : QStringLiteral("mic");
}

// A voice status, when there is one, takes the place of the general hint.
QString TeleprompterPaneModel::voiceHelp() const {
    if (showsStatus()) {
        return status();
    }
    return callNotes("Follow my voice (uses the microphone while playing)");
}

bool TeleprompterPaneModel::showsStatus() const {
    return ui_ && ui_->prompter()->hasVoiceStatus();
}

QString TeleprompterPaneModel::status() const {
    return ui_ ? ui_->prompter()->voiceStatusText() : QString();
}

QString TeleprompterPaneModel::text(const QString& key) const {
    return L10n::string(QStringLiteral("CallNotes"), key);
}

QString TeleprompterPaneModel::estimate(const QString& draft) const {
    const int wpm = ui_ ? ui_->prompter()->wpm() : 140;
    return L10n::format(QStringLiteral("CallNotes"), QStringLiteral("About %lld min"),
                        {static_cast<long long>(estimateMinutes(draft, wpm))});
}

bool TeleprompterPaneModel::canSave(const QString& draft) {
    for (const QChar c : draft) {
        if (!c.isSpace()) {
            return true;
        }
    }
    return false;
}

// A blank draft returns early and leaves the editing flag as it was. The script is handed over
// before the flag drops, because showsEditor() also looks at whether the prompter is empty.
void TeleprompterPaneModel::save(const QString& draft) {
    if (!ui_ || !canSave(draft)) {
        return;
    }
    ui_->actions().saveScript(draft);
    ui_->setEditingScript(false);
}

// The text is read after the action, so the result reflects what the prompter holds by then. The
// editing flag is left alone.
QString TeleprompterPaneModel::useCallNote() {
    if (!ui_) {
        return {};
    }
    ui_->actions().useNoteAsScript();
    return ui_->prompter()->text();
}

// The text is taken before the flag is set, so nothing that reacts to the flag can alter what is
// returned.
QString TeleprompterPaneModel::editScript() {
    if (!ui_) {
        return {};
    }
    const QString script = ui_->prompter()->text();
    ui_->setEditingScript(true);
    return script;
}

void TeleprompterPaneModel::perform(const QString& command) {
    if (!ui_) {
        return;
    }
    // Built once, on the first call that has a ui. A name that is not in the table is ignored.
    static const QHash<QString, TeleprompterCommand> commands{
        {QStringLiteral("togglePlay"), TeleprompterCommand::togglePlay},
        {QStringLiteral("faster"), TeleprompterCommand::faster},
        {QStringLiteral("slower"), TeleprompterCommand::slower},
    };
    if (const auto found = commands.find(command); found != commands.end()) {
        ui_->prompter()->perform(*found);
    }
}

}  // namespace orbly
