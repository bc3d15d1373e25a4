/*
 * Holds the values the call-notes panel shows and tells bound views when one of them changes. The
 * setters hand their field, the new value and a signal to one shared helper, which stores and
 * emits only on a difference. Recent notes are turned into plain maps when QML reads them, and a
 * template request arrives as a string that is parsed before the installed closure runs.
 */
#include "app/calls/call_notes_ui_model.h"

#include "app/calls/teleprompter_controller.h"

#include <QVariantMap>

namespace orbly {

namespace {

// The field is written before the signal goes out, so a slot that reads the property back gets the
// new value. The equality test also ends binding loops: when the view writes back the text it was
// just given, nothing is emitted.
template <typename T, typename Signal>
void assign(CallNotesUIModel* model, T& field, const T& value, Signal signal) {
    if (field == value) {
        return;
    }
    field = value;
    Q_EMIT(model->*signal)();
}

}  // namespace

void CallNotesActions::invokeApplyTemplate(const QString& kind) {
    if (const auto parsed = callNoteTemplateKindFromString(kind)) {
        applyTemplate(*parsed);
    }
}

CallNotesUIModel::CallNotesUIModel(TeleprompterController& prompter, QObject* parent)
    : QObject(parent), prompter_(prompter) {}

void CallNotesUIModel::setCall(const std::optional<CallContext>& call) {
    assign(this, call_, call, &CallNotesUIModel::callChanged);
}
void CallNotesUIModel::setNoteKey(const std::optional<QString>& key) {
    assign(this, noteKey_, key, &CallNotesUIModel::noteKeyChanged);
}
void CallNotesUIModel::setNoteTitle(const QString& title) {
    assign(this, noteTitle_, title, &CallNotesUIModel::noteTitleChanged);
}
void CallNotesUIModel::setText(const QString& text) {
    assign(this, text_, text, &CallNotesUIModel::textChanged);
}
void CallNotesUIModel::setMode(const CallNotesMode& mode) {
    assign(this, mode_, mode, &CallNotesUIModel::modeChanged);
}
void CallNotesUIModel::setPinned(bool pinned) {
    assign(this, pinned_, pinned, &CallNotesUIModel::pinnedChanged);
}
void CallNotesUIModel::setOpacity(double opacity) {
    assign(this, opacity_, opacity, &CallNotesUIModel::opacityChanged);
}
void CallNotesUIModel::setHeight(double height) {
    assign(this, height_, height, &CallNotesUIModel::heightChanged);
}
void CallNotesUIModel::setHidingAt(const std::optional<QDateTime>& date) {
    assign(this, hidingAt_, date, &CallNotesUIModel::hidingAtChanged);
}
void CallNotesUIModel::setRecent(const QList<CallNote>& notes) {
    assign(this, recent_, notes, &CallNotesUIModel::recentChanged);
}
void CallNotesUIModel::setEditingScript(bool editing) {
    assign(this, editingScript_, editing, &CallNotesUIModel::editingScriptChanged);
}
void CallNotesUIModel::setShowPrivacyInfo(bool show) {
    assign(this, showPrivacyInfo_, show, &CallNotesUIModel::showPrivacyInfoChanged);
}

// Builds a new list on each read, in the order of recent_ and empty when there are no notes. The
// map keys are the names QML looks up, so renaming one here means renaming it in the view too.
QVariantList CallNotesUIModel::recentList() const {
    QVariantList list;
    for (const CallNote& note : recent_) {
        list.append(QVariantMap{{QStringLiteral("key"), note.key},
                                {QStringLiteral("title"), note.title},
                                {QStringLiteral("updatedAt"), note.updatedAt}});
    }
    return list;
}

}  // namespace orbly
