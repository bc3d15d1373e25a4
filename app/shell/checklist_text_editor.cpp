#include "app/shell/checklist_text_editor.h"

#include "app/shell/editor_text_form.h"
#include "app/shell/text_block_styler.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace orbly {

ChecklistTextEditor::ChecklistTextEditor(QQuickItem* parent) : QQuickItem(parent) {
    installChecklistAccessibleFactory();
    onToggleBox = [this](qsizetype location) { toggleBox(static_cast<int>(location)); };
}

ChecklistTextEditor::~ChecklistTextEditor() {
    if (textEdit_) {
        textEdit_->removeEventFilter(this);
    }
}

QTextDocument* ChecklistTextEditor::document() const {
    if (!textEdit_) {
        return nullptr;
    }
    auto* quickDocument = textEdit_->property("textDocument").value<QQuickTextDocument*>();
    return quickDocument ? quickDocument->textDocument() : nullptr;
}

void ChecklistTextEditor::setTextEdit(QQuickItem* item) {
    if (item == textEdit_) {
        return;
    }
    if (textEdit_) {
        textEdit_->removeEventFilter(this);
        disconnect(textEdit_, nullptr, this, nullptr);
    }
    delete styler_;
    textEdit_ = item;
    if (textEdit_) {
        textEdit_->installEventFilter(this);
        textEdit_->setAcceptHoverEvents(true);
        connect(textEdit_, SIGNAL(textChanged()), this, SLOT(viewTextChanged()));
        connect(textEdit_, SIGNAL(preeditTextChanged()), this, SLOT(preeditChanged()));
        if (QTextDocument* doc = document()) {
            styler_ = new TextBlockStyler(doc, this);
            styler_->setStyle(currentStyle());
            showViewport();
        }
        applyPendingText();
    }
    emit textEditChanged();
}

void ChecklistTextEditor::setText(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    emit textChanged();
    applyPendingText();
}

void ChecklistTextEditor::setFontSize(double value) {
    if (value == fontSize_) {
        return;
    }
    fontSize_ = value;
    emit styleChanged();
    restyle();
}

void ChecklistTextEditor::setTextColor(const QColor& value) {
    if (value != textColor_) {
        textColor_ = value;
        emit styleChanged();
    }
}

void ChecklistTextEditor::setSecondaryColor(const QColor& value) {
    if (value != secondaryColor_) {
        secondaryColor_ = value;
        emit styleChanged();
        restyle();
    }
}

void ChecklistTextEditor::setTertiaryColor(const QColor& value) {
    if (value != tertiaryColor_) {
        tertiaryColor_ = value;
        emit styleChanged();
        restyle();
    }
}

void ChecklistTextEditor::setAccent(const QColor& value) {
    if (value != accent_) {
        accent_ = value;
        emit styleChanged();
        restyle();
    }
}

void ChecklistTextEditor::setFocusOnAppear(bool value) {
    if (value != focusOnAppear_) {
        focusOnAppear_ = value;
        emit focusOnAppearChanged();
    }
}

void ChecklistTextEditor::setFocusRequest(int value) {
    if (value == focusRequest_) {
        return;
    }
    focusRequest_ = value;
    emit focusRequestChanged();
    // The value the editor starts with is no request.
    if (!completed_) {
        lastFocusRequest_ = value;
        return;
    }
    if (focusRequest_ != lastFocusRequest_) {
        lastFocusRequest_ = focusRequest_;
        scheduleFocus(false);
    }
}

void ChecklistTextEditor::setMaximumLength(int value) {
    if (value != maximumLength_) {
        maximumLength_ = value;
        emit maximumLengthChanged();
    }
}

void ChecklistTextEditor::setAccessibilityLabel(const QString& value) {
    if (value != accessibilityLabel_) {
        accessibilityLabel_ = value;
        emit accessibilityLabelChanged();
    }
}

void ChecklistTextEditor::componentComplete() {
    QQuickItem::componentComplete();
    completed_ = true;
    applyPendingText();
    lastFocusRequest_ = focusRequest_;
    if (focusOnAppear_) {
        scheduleFocus(true);
    }
}

void ChecklistTextEditor::scheduleFocus(bool onlyWhenKey) {
    if (!textEdit_) {
        return;
    }
    // As soon as the text edit is in its window, before any key already waiting is handled
    // (keys typed while a long note opens land in it); a delegate is placed in its window
    // only after it is made.
    if (QQuickWindow* window = textEdit_->window()) {
        takeFocus(window, onlyWhenKey);
        return;
    }
    disconnect(windowWait_);
    windowWait_ = connect(textEdit_, &QQuickItem::windowChanged, this, [this, onlyWhenKey](QQuickWindow* window) {
        if (window) {
            disconnect(windowWait_);
            takeFocus(window, onlyWhenKey);
        }
    });
}

void ChecklistTextEditor::takeFocus(QQuickWindow* window, bool onlyWhenKey) {
    // Appearing never takes the keyboard from another window: it waits until its own
    // window is activated (a window manager does that after the window is shown).
    if (onlyWhenKey && !window->isActive()) {
        focusOnActivation(window);
        return;
    }
    textEdit_->forceActiveFocus(Qt::OtherFocusReason);
}

void ChecklistTextEditor::focusOnActivation(QQuickWindow* window) {
    disconnect(activation_);
    QPointer<QQuickWindow> target(window);
    activation_ = connect(window, &QWindow::activeChanged, this, [this, target] {
        if (target && target->isActive()) {
            disconnect(activation_);
            // A turn later, once the window has given the focus back to what held it.
            QTimer::singleShot(0, this, [this, target] {
                QQuickItem* holder = target ? target->activeFocusItem() : nullptr;
                // Unless the user gave the keyboard to something else meanwhile.
                if (textEdit_ && target && textEdit_->window() == target &&
                    (!holder || holder == target->contentItem() || holder->isAncestorOf(textEdit_))) {
                    textEdit_->forceActiveFocus(Qt::ActiveWindowFocusReason);
                }
            });
        }
    });
}

QString ChecklistTextEditor::documentText() const {
    const QTextDocument* doc = document();
    return doc ? EditorTextForm::text(*doc) : QString();
}

int ChecklistTextEditor::intProperty(const char* name) const {
    return textEdit_ ? textEdit_->property(name).toInt() : 0;
}

void ChecklistTextEditor::preeditChanged() {
    // The text edit is still handling the input method's event: it cannot take a new
    // document now, only an edit of the one it has.
    applyText(false);
}

void ChecklistTextEditor::applyPendingText() { applyText(true); }

void ChecklistTextEditor::applyText(bool mayReload, bool now) {
    QTextDocument* doc = document();
    if (!doc) {
        return;
    }
    const QString shown = documentText();
    const QString wanted = EditorTextForm::documentForm(text_);
    if (shown == wanted) {
        return;
    }
    // An input method's composition finishes first; its end brings the text again.
    if (!textEdit_->property("preeditText").toString().isEmpty()) {
        return;
    }
    const bool first = doc->isEmpty();
    // The first text waits until the text edit has its font and width: laid out before,
    // a long note would be laid out once more for each.
    if (first && !now && (!completed_ || textEdit_->width() <= 0)) {
        if (!sizeWait_) {
            sizeWait_ = connect(textEdit_, &QQuickItem::widthChanged, this, [this] {
                disconnect(sizeWait_);
                applyPendingText();
            });
        }
        return;
    }
    disconnect(sizeWait_);
    const int selectionStart = intProperty("selectionStart");
    const int selectionEnd = intProperty("selectionEnd");
    const int cursor = intProperty("cursorPosition");
    // What the two texts share at their ends stays as it is laid out.
    const auto [prefix, suffix] = EditorTextForm::sharedEnds(shown, wanted);
    applyingExternal_ = true;
    emit applyingExternalChanged();
    if (mayReload && (first || 2 * (prefix + suffix) < wanted.size())) {
        // Another text (the note opened, another note): the text edit takes it whole,
        // laying it out and building what it draws anew, in pieces it can redraw one by
        // one as the user types (text put in through a cursor would be one piece, drawn
        // again in full at every key). The history ends here, as the text it describes
        // is gone.
        textEdit_->setProperty("text", text_);
    } else {
        // The same text changed elsewhere (the note's other window): only what differs is
        // replaced, and that is no undo step of the user's.
        const bool undoable = doc->isUndoRedoEnabled();
        doc->setUndoRedoEnabled(false);
        QTextCursor edit(doc);
        edit.setPosition(static_cast<int>(prefix));
        edit.setPosition(static_cast<int>(shown.size() - suffix), QTextCursor::KeepAnchor);
        edit.insertText(wanted.mid(prefix, wanted.size() - suffix - prefix));
        doc->setUndoRedoEnabled(undoable);
    }
    const int length = doc->characterCount() - 1;
    const int start = std::min(selectionStart, length);
    const int end = std::min(selectionEnd, length);
    if (first) {
        // A note opens with the caret at its end, where typing carries on.
        textEdit_->setProperty("cursorPosition", length);
    } else if (start != end) {
        QMetaObject::invokeMethod(textEdit_, "select", Q_ARG(int, start), Q_ARG(int, end));
    } else {
        textEdit_->setProperty("cursorPosition", std::min(cursor, length));
    }
    applyingExternal_ = false;
    emit applyingExternalChanged();
    showViewport();
}

void ChecklistTextEditor::setBlockStyle(BlockStyle style) {
    blockStyle_ = std::move(style);
    restyle();
}

ChecklistTextEditor::BlockStyle ChecklistTextEditor::currentStyle() {
    if (blockStyle_) {
        return blockStyle_;
    }
    QPointer<ChecklistTextEditor> self(this);
    return [self](const QString& text) {
        return self ? self->checklistFormats(text) : QList<QTextLayout::FormatRange>();
    };
}

void ChecklistTextEditor::restyle() {
    if (styler_) {
        styler_->setStyle(currentStyle());
    }
}

void ChecklistTextEditor::setViewportTop(double value) {
    if (value != viewportTop_) {
        viewportTop_ = value;
        emit viewportChanged();
        showViewport();
    }
}

void ChecklistTextEditor::setViewportHeight(double value) {
    if (value != viewportHeight_) {
        viewportHeight_ = value;
        emit viewportChanged();
        showViewport();
    }
}

void ChecklistTextEditor::showViewport() {
    if (!styler_ || !textEdit_) {
        return;
    }
    // The document starts below the text edit's top padding.
    const double top = viewportTop_ - textEdit_->property("topPadding").toDouble();
    styler_->setVisibleRange(top, top + viewportHeight_);
}

void ChecklistTextEditor::viewTextChanged() {
    QTextDocument* doc = document();
    if (applyingExternal_ || refusing_ || !doc) {
        return;
    }
    // The owner's text keeps what the document cannot hold (a carriage return, a paragraph
    // separator) outside the span the user edited.
    const QString form = documentText();
    EditorTextForm::Splice edit = EditorTextForm::splice(text_, form);
    const qsizetype insertedLength = edit.inserted.size();
    const bool refused = EditorTextForm::limit(edit, maximumLength_);
    if (refused) {
        // The view never shows what the note cannot store: the part past the limit goes
        // again, in the same undo step as the edit that brought it.
        refusing_ = true;
        QTextCursor cursor(doc);
        cursor.joinPreviousEditBlock();
        cursor.setPosition(static_cast<int>(edit.start));
        cursor.setPosition(static_cast<int>(edit.start + insertedLength), QTextCursor::KeepAnchor);
        cursor.insertText(edit.inserted);
        cursor.endEditBlock();
        textEdit_->setProperty("cursorPosition", cursor.position());
        refusing_ = false;
    }
    const QString current = edit.text();
    if (current != text_) {
        text_ = current;
        emit textChanged();
        emit textEdited(current);
    }
    if (refused) {
        emit limitReached();
    }
}

bool ChecklistTextEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched != textEdit_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
        // A key before the note's text is in (it waits for the text edit's width) would
        // land in an empty document that the text then replaces: the text goes in first.
        if (sizeWait_) {
            disconnect(sizeWait_);
            sizeWait_ = {};
            applyText(true, true);
        }
        return event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonPress:
        return handlePress(static_cast<QMouseEvent*>(event));
    case QEvent::HoverMove:
    case QEvent::HoverEnter:
        updateHoverCursor(static_cast<QHoverEvent*>(event)->position());
        return false;
    default:
        return false;
    }
}

}  // namespace orbly
