/*
 * Joins the call-notes panel's QML view to the C++ side in both directions. State goes out through
 * the model's properties, while user actions come back through an object of replaceable closures
 * that QML reaches by invokable wrappers. A few properties, such as the text, can be written
 * straight from QML; others, such as the pin and the opacity, are read-only there, so the view has
 * to ask for a change through an action. The model holds the actions and the editor bridge by
 * value but only refers to the prompter.
 */
#pragma once

#include "app/calls/call_notes_mode.h"
#include "app/calls/call_notes_panel.h"
#include "app/shell/qml_ownership.h"
#include "kit/calls/call_context.h"
#include "kit/calls/call_note.h"
#include "kit/calls/call_note_template.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

namespace orbly {

class ScratchpadStore;
class TeleprompterController;

// What the panel's view calls; every closure does nothing until the controller installs
// its own. Main thread.
class CallNotesActions final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The empty lambdas matter: calling an empty std::function throws std::bad_function_call, and
    // the wrappers below don't test for one. To take a closure away, put a lambda that does
    // nothing in its place, not nullptr.
    std::function<void()> close = [] {};
    std::function<void()> togglePin = [] {};
    // Neither this nor setHeight limits what QML sends: the closure gets the raw number and has to
    // apply whatever range it needs.
    std::function<void(double)> setOpacity = [](double) {};
    std::function<void(double height, bool done)> setHeight = [](double, bool) {};
    std::function<void()> capture = [] {};
    std::function<void()> keepOpen = [] {};
    // Takes the parsed kind, while QML sends a string; invokeApplyTemplate converts between the
    // two.
    std::function<void(CallNoteTemplate::Kind)> applyTemplate = [](CallNoteTemplate::Kind) {};
    std::function<void(const QString& key)> open = [](const QString&) {};
    std::function<void()> newNote = [] {};
    std::function<void()> startCall = [] {};
    std::function<void()> endCall = [] {};
    std::function<void()> copyNote = [] {};
    std::function<void()> revealFolder = [] {};
    std::function<void()> openSettings = [] {};
    std::function<void(const CallNotesMode&)> setMode = [](const CallNotesMode&) {};
    std::function<void()> useNoteAsScript = [] {};
    std::function<void(const QString&)> saveScript = [](const QString&) {};

    // The view's way in.
    Q_INVOKABLE void invokeClose() { close(); }
    Q_INVOKABLE void invokeTogglePin() { togglePin(); }
    Q_INVOKABLE void invokeSetOpacity(double value) { setOpacity(value); }
    Q_INVOKABLE void invokeSetHeight(double height, bool done) { setHeight(height, done); }
    Q_INVOKABLE void invokeCapture() { capture(); }
    Q_INVOKABLE void invokeKeepOpen() { keepOpen(); }
    // A template kind by its raw string; an unknown one does nothing.
    Q_INVOKABLE void invokeApplyTemplate(const QString& kind);
    Q_INVOKABLE void invokeOpen(const QString& key) { open(key); }
    Q_INVOKABLE void invokeNewNote() { newNote(); }
    Q_INVOKABLE void invokeStartCall() { startCall(); }
    Q_INVOKABLE void invokeEndCall() { endCall(); }
    Q_INVOKABLE void invokeCopyNote() { copyNote(); }
    Q_INVOKABLE void invokeRevealFolder() { revealFolder(); }
    Q_INVOKABLE void invokeOpenSettings() { openSettings(); }
    // The type is spelled with its namespace because moc records parameter types as text, and the
    // meta-object system looks them up by that text.
    Q_INVOKABLE void invokeSetMode(const orbly::CallNotesMode& mode) { setMode(mode); }
    Q_INVOKABLE void invokeUseNoteAsScript() { useNoteAsScript(); }
    Q_INVOKABLE void invokeSaveScript(const QString& text) { saveScript(text); }
};

// Everything the call-notes panel shows. The controller writes it on the main thread and
// reads the text back; each setter announces only a change.
class CallNotesUIModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString callTitle READ callTitle NOTIFY callChanged)
    Q_PROPERTY(bool hasCall READ hasCall NOTIFY callChanged)
    Q_PROPERTY(QString noteKey READ noteKeyText NOTIFY noteKeyChanged)
    Q_PROPERTY(QString noteTitle READ noteTitle NOTIFY noteTitleChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(orbly::CallNotesMode mode READ mode NOTIFY modeChanged)
    Q_PROPERTY(bool pinned READ pinned NOTIFY pinnedChanged)
    Q_PROPERTY(double opacity READ opacity NOTIFY opacityChanged)
    Q_PROPERTY(double height READ height NOTIFY heightChanged)
    Q_PROPERTY(QDateTime hidingAt READ hidingAtValue NOTIFY hidingAtChanged)
    Q_PROPERTY(QVariantList recent READ recentList NOTIFY recentChanged)
    Q_PROPERTY(bool editingScript READ editingScript WRITE setEditingScript NOTIFY editingScriptChanged)
    Q_PROPERTY(bool showPrivacyInfo READ showPrivacyInfo WRITE setShowPrivacyInfo NOTIFY showPrivacyInfoChanged)
    Q_PROPERTY(orbly::CallNotesActions* actions READ actionsObject CONSTANT)
    Q_PROPERTY(orbly::TeleprompterController* prompter READ prompter CONSTANT)
public:
    explicit CallNotesUIModel(TeleprompterController& prompter, QObject* parent = nullptr);

    // The getters that return references point into the model, so a reference held across a setter
    // call shows the new value. Copy it to keep the old one.
    const std::optional<CallContext>& call() const { return call_; }
    void setCall(const std::optional<CallContext>& call);
    const std::optional<QString>& noteKey() const { return noteKey_; }
    void setNoteKey(const std::optional<QString>& key);
    const QString& noteTitle() const { return noteTitle_; }
    void setNoteTitle(const QString& title);
    const QString& text() const { return text_; }
    void setText(const QString& text);
    const CallNotesMode& mode() const { return mode_; }
    void setMode(const CallNotesMode& mode);
    bool pinned() const { return pinned_; }
    void setPinned(bool pinned);
    double opacity() const { return opacity_; }
    void setOpacity(double opacity);
    double height() const { return height_; }
    void setHeight(double height);
    const std::optional<QDateTime>& hidingAt() const { return hidingAt_; }
    void setHidingAt(const std::optional<QDateTime>& date);
    const QList<CallNote>& recent() const { return recent_; }
    void setRecent(const QList<CallNote>& notes);
    bool editingScript() const { return editingScript_; }
    void setEditingScript(bool editing);
    bool showPrivacyInfo() const { return showPrivacyInfo_; }
    void setShowPrivacyInfo(bool show);

    CallNotesActions& actions() { return actions_; }
    CallNoteEditorBridge& editor() { return editor_; }
    // A const model still gives out a non-const prompter, because constness does not reach through
    // the reference member.
    TeleprompterController* prompter() const { return cppOwned(&prompter_); }
    // The Notes jar's store; not owned, set by the controller.
    ScratchpadStore* scratchpad = nullptr;

Q_SIGNALS:
    // Serves both callTitle and hasCall, which are derived from the same optional, so one emission
    // refreshes the two together.
    void callChanged();
    void noteKeyChanged();
    void noteTitleChanged();
    void textChanged();
    void modeChanged();
    void pinnedChanged();
    void opacityChanged();
    void heightChanged();
    void hidingAtChanged();
    void recentChanged();
    void editingScriptChanged();
    void showPrivacyInfoChanged();

private:
    // Without a call the title is a null string; hasCall is what tells this apart from a call
    // whose title is empty.
    QString callTitle() const { return call_ ? call_->displayTitle() : QString(); }
    bool hasCall() const { return call_.has_value(); }
    // QML sees a missing key as an empty string. C++ callers that must tell the two apart use
    // noteKey().
    QString noteKeyText() const { return noteKey_.value_or(QString()); }
    // No hiding time becomes an invalid QDateTime, so the view has to check the date before it
    // shows or counts with it.
    QDateTime hidingAtValue() const { return hidingAt_.value_or(QDateTime()); }
    QVariantList recentList() const;
    // The actions object lives inside the model and its address stays the same, which is what lets
    // the property be CONSTANT. Installing another closure changes the object's content, not the
    // object.
    CallNotesActions* actionsObject() { return cppOwned(&actions_); }

    std::optional<CallContext> call_;
    std::optional<QString> noteKey_;
    QString noteTitle_;
    QString text_;
    CallNotesMode mode_;
    bool pinned_ = false;
    // Starting values, shown until the first write. Setting the same number emits nothing:
    // setOpacity(1.0) on a new model is silent.
    double opacity_ = 1.0;
    double height_ = 300;
    std::optional<QDateTime> hidingAt_;
    QList<CallNote> recent_;
    bool editingScript_ = false;
    bool showPrivacyInfo_ = false;
    // A member without a QObject parent: it is destroyed with the model, so nothing else may
    // delete it.
    CallNotesActions actions_;
    CallNoteEditorBridge editor_;
    // Not owned. The prompter has to outlive this model, since prompter() hands out its address at
    // any time.
    TeleprompterController& prompter_;
};

}  // namespace orbly
