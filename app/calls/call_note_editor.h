#pragma once

#include "app/calls/call_notes_panel.h"

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QTextLayout>

#include <optional>

class QTextDocument;

namespace orbly {

class CallNotesUIModel;
class ChecklistTextEditor;

// The call note's edits on a document, each one undoable step. Positions are UTF-16.
namespace CallNoteEditing {
// Return with the selection [start, end): continues a bullet or task list, or empties a
// lone marker; the caret afterwards, or nothing for an ordinary Return (nothing changed).
std::optional<int> continueList(QTextDocument& document, int selectionStart, int selectionEnd);
// Replaces the whole text in one edit block; the caret clamped to 0 … new length.
int replaceText(QTextDocument& document, const QString& text, qsizetype caret);
}  // namespace CallNoteEditing

// The call note's Markdown styling of one paragraph (block): headings larger, bold runs
// heavier, markers and bullets dimmed, time stamps in tabular digits, task boxes
// monospaced with ticked tasks struck through. The editor styles paragraphs as they come
// into view and as they are typed (TextBlockStyler).
namespace CallNoteStyle {
struct Look {
    double fontSize = 13;
    QColor label;
    QColor secondaryLabel;
    QColor tertiaryLabel;
    QColor accent;
    bool operator==(const Look&) const = default;
};
// The panel's colours at 13 pt.
Look standard();
// The formats of the paragraph's text; none for an empty one.
QList<QTextLayout::FormatRange> formats(const QString& text, const Look& look);
}  // namespace CallNoteStyle

// The call-note editor's own part beside the shell's checklist editor on one TextEdit:
// its styling, bullet lists continued on Return, and the text view the controller edits
// through the UI model's bridge. Main thread only.
class CallNoteEditorCore : public QQuickItem, public CallNoteTextView {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* textEdit READ textEdit WRITE setTextEdit NOTIFY textEditChanged)
    // The shell's checklist editor on the same text edit, which styles what is in view.
    Q_PROPERTY(QObject* checklist READ checklist WRITE setChecklist NOTIFY checklistChanged)
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(double fontSize READ fontSize WRITE setFontSize NOTIFY styleChanged)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY styleChanged)
public:
    explicit CallNoteEditorCore(QQuickItem* parent = nullptr);
    ~CallNoteEditorCore() override;

    QQuickItem* textEdit() const { return textEdit_; }
    void setTextEdit(QQuickItem* item);
    QObject* model() const;
    // Attaches this view to the model's bridge (and leaves the previous one's).
    void setModel(QObject* model);
    double fontSize() const { return look_.fontSize; }
    void setFontSize(double value);
    QColor accent() const { return look_.accent; }
    void setAccent(const QColor& value);

    QObject* checklist() const;
    void setChecklist(QObject* checklist);
    const CallNoteStyle::Look& look() const { return look_; }

    QTextDocument* document() const;

    // The controller's text view.
    bool replaceText(const QString& text, qsizetype caret) override;
    void insertAtSelection(const QString& text) override;
    bool isInWindow() const override;
    void focus() override;

signals:
    void textEditChanged();
    void checklistChanged();
    void modelChanged();
    void styleChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void componentComplete() override;
    // Out of its window the view leaves the bridge; back in, it attaches again.
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void attachDocument();
    void installStyle();
    int intProperty(const char* name) const;

    QPointer<QQuickItem> textEdit_;
    QPointer<ChecklistTextEditor> checklist_;
    QPointer<CallNotesUIModel> model_;
    CallNoteStyle::Look look_ = CallNoteStyle::standard();
    bool completed_ = false;
};

// The calls area's QML types (once per process).
void registerCallNotesQmlTypes();

}  // namespace orbly
