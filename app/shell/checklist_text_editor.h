#pragma once

#include "app/shell/text_block_styler.h"

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <functional>
#include <optional>

class QTextDocument;

namespace orbly {


// What turns a QML TextEdit (plain text, in NoteTextEditor.qml) into the note editor:
// Markdown task lines drawn as boxes, ticked by a click, Ctrl+Return or an accessibility
// action; Return continuing or ending a task list; the text kept in step with the
// owner's `text`; focus on appearing (only in the key window) and on request. Every
// change is one edit block of the document, so one undo step. Main thread only.
class ChecklistTextEditor : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* textEdit READ textEdit WRITE setTextEdit NOTIFY textEditChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(double fontSize READ fontSize WRITE setFontSize NOTIFY styleChanged)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor NOTIFY styleChanged)
    Q_PROPERTY(QColor secondaryColor READ secondaryColor WRITE setSecondaryColor NOTIFY styleChanged)
    Q_PROPERTY(QColor tertiaryColor READ tertiaryColor WRITE setTertiaryColor NOTIFY styleChanged)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY styleChanged)
    Q_PROPERTY(bool focusOnAppear READ focusOnAppear WRITE setFocusOnAppear NOTIFY focusOnAppearChanged)
    Q_PROPERTY(int focusRequest READ focusRequest WRITE setFocusRequest NOTIFY focusRequestChanged)
    Q_PROPERTY(QString accessibilityLabel READ accessibilityLabel WRITE setAccessibilityLabel NOTIFY
                   accessibilityLabelChanged)
    Q_PROPERTY(bool applyingExternal READ applyingExternal NOTIFY applyingExternalChanged)
    // The most characters (grapheme clusters) the text may hold; 0: no limit.
    Q_PROPERTY(int maximumLength READ maximumLength WRITE setMaximumLength NOTIFY maximumLengthChanged)
    // What of the text edit is in view (its own coordinates): only that part is styled.
    Q_PROPERTY(double viewportTop READ viewportTop WRITE setViewportTop NOTIFY viewportChanged)
    Q_PROPERTY(double viewportHeight READ viewportHeight WRITE setViewportHeight NOTIFY viewportChanged)
public:
    // Task lines beyond this many get no accessibility action.
    static constexpr int maxAccessibilityActions = 20;
    // How far around a box's glyphs a click still hits it.
    static constexpr double boxSlackX = 3;
    static constexpr double boxSlackY = 1;

    explicit ChecklistTextEditor(QQuickItem* parent = nullptr);
    ~ChecklistTextEditor() override;

    QQuickItem* textEdit() const { return textEdit_; }
    void setTextEdit(QQuickItem* item);
    QString text() const { return text_; }
    // The owner's text: applied to the view unless an input method is composing.
    void setText(const QString& text);
    double fontSize() const { return fontSize_; }
    void setFontSize(double value);
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& value);
    QColor secondaryColor() const { return secondaryColor_; }
    void setSecondaryColor(const QColor& value);
    QColor tertiaryColor() const { return tertiaryColor_; }
    void setTertiaryColor(const QColor& value);
    QColor accent() const { return accent_; }
    void setAccent(const QColor& value);
    bool focusOnAppear() const { return focusOnAppear_; }
    void setFocusOnAppear(bool value);
    int focusRequest() const { return focusRequest_; }
    void setFocusRequest(int value);
    QString accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(const QString& value);
    bool applyingExternal() const { return applyingExternal_; }
    int maximumLength() const { return maximumLength_; }
    void setMaximumLength(int value);
    double viewportTop() const { return viewportTop_; }
    void setViewportTop(double value);
    double viewportHeight() const { return viewportHeight_; }
    void setViewportHeight(double value);

    // The formats of one paragraph: the task lines' by default; another editor (the call
    // notes) gives its own. Only paragraphs in view are styled (see TextBlockStyler).
    using BlockStyle = std::function<QList<QTextLayout::FormatRange>(const QString& text)>;
    void setBlockStyle(BlockStyle style);
    // The style's inputs changed: what is in view is styled again.
    void restyle();
    // The task lines' formats of one paragraph, in this editor's colours and size.
    QList<QTextLayout::FormatRange> checklistFormats(const QString& text) const;
    TextBlockStyler* styler() const { return styler_; }

    // Receives the location of a box's "[" to tick or clear; the note editor's own
    // handler flips it in place. Another editor (the call notes) installs its own; an
    // empty handler makes clicks and Ctrl+Return on boxes do nothing.
    std::function<void(qsizetype location)> onToggleBox;

    // Flips the box whose "[" is at the location, in one undo step; the caret stays.
    Q_INVOKABLE void toggleBox(int location);
    // Turns the caret's line into a task line, or a task line back into plain text.
    Q_INVOKABLE void toggleChecklistLine();

    // The location of the box under a point of the text edit, if any.
    std::optional<qsizetype> boxHit(QPointF point) const;
    // A box's glyphs in the text edit, grown by the slack; nothing when not laid out.
    std::optional<QRectF> boxRect(qsizetype location) const;
    // The accessibility actions: "Check …"/"Uncheck …" for the first 20 task lines.
    QStringList actionNames() const;
    void performAction(const QString& name);

    QTextDocument* document() const;

signals:
    void textEditChanged();
    void textChanged();
    void styleChanged();
    void focusOnAppearChanged();
    void focusRequestChanged();
    void accessibilityLabelChanged();
    void applyingExternalChanged();
    void maximumLengthChanged();
    void viewportChanged();
    // The user changed the text (the owner writes it into the note).
    void textEdited(const QString& text);
    // An edit would have passed the maximum length: what passed it was taken out again.
    void limitReached();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void componentComplete() override;

private Q_SLOTS:
    void applyPendingText();
    void preeditChanged();
    void viewTextChanged();

private:
    // The owner's text into the view; `mayReload`: as a new document when most of it is
    // new (else as an edit of the one shown); `now`: the first text goes in even before
    // the text edit is sized.
    void applyText(bool mayReload, bool now = false);
    bool handleKey(QKeyEvent* event);
    bool handleReturn();
    bool handlePress(QMouseEvent* event);
    void updateHoverCursor(QPointF point);
    void scheduleFocus(bool onlyWhenKey);
    void takeFocus(QQuickWindow* window, bool onlyWhenKey);
    void focusOnActivation(QQuickWindow* window);
    // The document's text as EditorTextForm::text reads it.
    QString documentText() const;
    int intProperty(const char* name) const;

    BlockStyle currentStyle();
    void showViewport();

    QPointer<QQuickItem> textEdit_;
    QPointer<TextBlockStyler> styler_;
    BlockStyle blockStyle_;
    double viewportTop_ = 0;
    double viewportHeight_ = 0;
    QString text_;
    double fontSize_ = 13;
    QColor textColor_ = Qt::white;
    QColor secondaryColor_ = QColor::fromRgbF(1, 1, 1, 0.56f);
    QColor tertiaryColor_ = QColor::fromRgbF(1, 1, 1, 0.32f);
    QColor accent_ = QColor(69, 227, 211);
    bool focusOnAppear_ = false;
    int focusRequest_ = 0;
    int lastFocusRequest_ = 0;
    bool completed_ = false;
    QString accessibilityLabel_;
    bool applyingExternal_ = false;
    int maximumLength_ = 0;
    // While the editor takes back what passed the maximum length.
    bool refusing_ = false;
    // Appearing in a window that is not active yet: the focus waits for its activation.
    QMetaObject::Connection activation_;
    // The first text waits for the text edit's width.
    QMetaObject::Connection sizeWait_;
    // Focus asked for before the text edit is in its window.
    QMetaObject::Connection windowWait_;
    // The last press that went to the text edit, to tell the second click of a double click.
    qulonglong lastPressTime_ = 0;
    QPointF lastPressPoint_;
    bool hasLastPress_ = false;
};

// Names the editor's task lines as accessibility actions (once per process).
void installChecklistAccessibleFactory();

}  // namespace orbly
