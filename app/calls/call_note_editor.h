#pragma once

#include "app/calls/call_notes_panel.h"

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QSyntaxHighlighter>

#include <optional>

class QTextDocument;

namespace orbly {

class CallNotesUIModel;

// The call note's edits on a document, each one undoable step. Positions are UTF-16.
namespace CallNoteEditing {
// Return with the selection [start, end): continues a bullet or task list, or empties a
// lone marker; the caret afterwards, or nothing for an ordinary Return (nothing changed).
std::optional<int> continueList(QTextDocument& document, int selectionStart, int selectionEnd);
// Replaces the whole text in one edit block; the caret clamped to 0 … new length.
int replaceText(QTextDocument& document, const QString& text, qsizetype caret);
}  // namespace CallNoteEditing

// Styles a call note's Markdown as it is typed, one paragraph (block) at a time: headings
// larger, bold runs heavier, markers and bullets dimmed, time stamps in tabular digits,
// task boxes monospaced with ticked tasks struck through.
class CallNoteHighlighter final : public QSyntaxHighlighter {
public:
    struct Style {
        double fontSize = 13;
        QColor label;
        QColor secondaryLabel;
        QColor tertiaryLabel;
        QColor accent;
    };

    explicit CallNoteHighlighter(QTextDocument* document);

    const Style& style() const { return style_; }
    // Restyles the whole document when it changes.
    void setStyle(const Style& style);

protected:
    void highlightBlock(const QString& text) override;

private:
    Style style_;
};

// The call-note editor's own part beside the shell's checklist editor on one TextEdit:
// its styling, bullet lists continued on Return, and the text view the controller edits
// through the UI model's bridge. Main thread only.
class CallNoteEditorCore : public QQuickItem, public CallNoteTextView {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* textEdit READ textEdit WRITE setTextEdit NOTIFY textEditChanged)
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
    double fontSize() const { return style_.fontSize; }
    void setFontSize(double value);
    QColor accent() const { return style_.accent; }
    void setAccent(const QColor& value);

    QTextDocument* document() const;
    CallNoteHighlighter* highlighter() const { return highlighter_; }

    // The controller's text view.
    bool replaceText(const QString& text, qsizetype caret) override;
    void insertAtSelection(const QString& text) override;
    bool isInWindow() const override;
    void focus() override;

signals:
    void textEditChanged();
    void modelChanged();
    void styleChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void componentComplete() override;
    // Out of its window the view leaves the bridge; back in, it attaches again.
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void attachDocument();
    int intProperty(const char* name) const;

    QPointer<QQuickItem> textEdit_;
    QPointer<CallNoteHighlighter> highlighter_;
    QPointer<CallNotesUIModel> model_;
    CallNoteHighlighter::Style style_;
    bool completed_ = false;
};

// The calls area's QML types (once per process).
void registerCallNotesQmlTypes();

}  // namespace orbly
