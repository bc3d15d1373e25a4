#include "app/shell/checklist_text_editor.h"

#include "app/shell/editor_text_form.h"
#include "app/shell/text_block_styler.h"
#include "kit/foundation/l10n.h"
#include "kit/notes/checklist.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace orbly {

QList<QTextLayout::FormatRange> ChecklistTextEditor::checklistFormats(const QString& text) const {
    // The marker in the secondary tint, the box monospaced, a ticked box in the accent with
    // its content struck through.
    QList<QTextLayout::FormatRange> formats;
    const auto add = [&formats](qsizetype start, qsizetype length, const QTextCharFormat& format) {
        if (length > 0) {
            formats.append({static_cast<int>(start), static_cast<int>(length), format});
        }
    };
    for (const Checklist::Line& line : Checklist::lines(text)) {
        QTextCharFormat marker;
        marker.setForeground(secondaryColor_);
        add(line.lineRange.location, line.boxRange.location - line.lineRange.location, marker);

        QTextCharFormat box;
        box.setFontFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
        box.setFontPointSize(std::max(1.0, fontSize_ - 0.5));
        box.setFontWeight(QFont::Medium);
        box.setForeground(line.checked ? accent_ : secondaryColor_);
        add(line.boxRange.location, line.boxRange.length, box);

        if (line.checked) {
            QTextCharFormat content;
            content.setFontStrikeOut(true);
            content.setForeground(tertiaryColor_);
            add(line.contentRange.location, line.contentRange.length, content);
        }
    }
    return formats;
}

namespace {

// The caret's line of the document as a task line, if it is one.
std::optional<Checklist::Line> taskLineOfBlock(const QTextBlock& block) {
    if (!block.isValid()) {
        return std::nullopt;
    }
    const QList<Checklist::Line> lines = Checklist::lines(block.text());
    if (lines.isEmpty()) {
        return std::nullopt;
    }
    Checklist::Line line = lines.front();
    const qsizetype shift = block.position();
    line.lineRange.location += shift;
    line.boxRange.location += shift;
    line.contentRange.location += shift;
    return line;
}

QString actionName(const Checklist::Line& line, QStringView text) {
    QString content = text.mid(line.contentRange.location, line.contentRange.length).toString();
    if (content.isEmpty()) {
        content = L10n::string(QStringLiteral("item"));
    }
    return L10n::string(line.checked ? QStringLiteral("Uncheck ") : QStringLiteral("Check ")) + content;
}

}  // namespace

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

bool ChecklistTextEditor::handleKey(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        return false;
    }
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (modifiers == Qt::ControlModifier) {
        QTextDocument* doc = document();
        if (!doc) {
            return false;
        }
        const int caret = std::min(intProperty("selectionStart"), static_cast<int>(doc->characterCount() - 1));
        const auto line = taskLineOfBlock(doc->findBlock(caret));
        if (!line) {
            return false;
        }
        if (onToggleBox) {
            onToggleBox(line->boxRange.location);
        }
        return true;
    }
    if (modifiers == Qt::NoModifier) {
        return handleReturn();
    }
    return false;
}

bool ChecklistTextEditor::handleReturn() {
    QTextDocument* doc = document();
    if (!doc) {
        return false;
    }
    const int start = intProperty("selectionStart");
    const int end = intProperty("selectionEnd");
    if (start != end) {
        return false;
    }
    const QTextBlock block = doc->findBlock(end);
    if (!block.isValid()) {
        return false;
    }
    QString content = block.text();
    while (content.endsWith(QLatin1Char('\n')) || content.endsWith(QLatin1Char('\r'))) {
        content.chop(1);
    }
    const int lineStart = block.position();
    if (end != lineStart + content.size()) {
        return false;
    }
    const Checklist::Continuation next = Checklist::continuation(content);
    QTextCursor edit(doc);
    switch (next.kind) {
    case Checklist::Continuation::Kind::none:
        return false;
    case Checklist::Continuation::Kind::marker:
        edit.setPosition(end);
        edit.beginEditBlock();
        edit.insertText(QStringLiteral("\n") + next.text);
        edit.endEditBlock();
        textEdit_->setProperty("cursorPosition", edit.position());
        return true;
    case Checklist::Continuation::Kind::endList:
        edit.setPosition(lineStart);
        edit.setPosition(end, QTextCursor::KeepAnchor);
        edit.beginEditBlock();
        edit.removeSelectedText();
        edit.endEditBlock();
        textEdit_->setProperty("cursorPosition", lineStart);
        return true;
    }
    return false;
}

bool ChecklistTextEditor::handlePress(QMouseEvent* event) {
    const QPointF point = event->position();
    const qulonglong time = event->timestamp();
    // The second press of a double click goes on to the text edit.
    const QStyleHints* hints = QGuiApplication::styleHints();
    const bool secondClick = hasLastPress_ &&
                             time - lastPressTime_ <= static_cast<qulonglong>(hints->mouseDoubleClickInterval()) &&
                             (point - lastPressPoint_).manhattanLength() <= hints->startDragDistance();
    hasLastPress_ = true;
    lastPressTime_ = time;
    lastPressPoint_ = point;
    if (secondClick || event->button() != Qt::LeftButton || (event->modifiers() & Qt::ShiftModifier)) {
        return false;
    }
    const auto location = boxHit(point);
    if (!location) {
        return false;
    }
    if (onToggleBox) {
        onToggleBox(*location);
    }
    event->accept();
    return true;
}

void ChecklistTextEditor::updateHoverCursor(QPointF point) {
    if (!textEdit_) {
        return;
    }
    textEdit_->setCursor(boxHit(point) ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

std::optional<QRectF> ChecklistTextEditor::boxRect(qsizetype location) const {
    if (!textEdit_) {
        return std::nullopt;
    }
    QRectF first;
    QRectF last;
    QMetaObject::invokeMethod(textEdit_, "positionToRectangle", Q_RETURN_ARG(QRectF, first),
                              Q_ARG(int, static_cast<int>(location)));
    QMetaObject::invokeMethod(textEdit_, "positionToRectangle", Q_RETURN_ARG(QRectF, last),
                              Q_ARG(int, static_cast<int>(location + 3)));
    if (first.isNull() || last.x() <= first.x() || std::abs(last.y() - first.y()) > 0.5) {
        return std::nullopt;
    }
    const QRectF glyphs(first.x(), first.y(), last.x() - first.x(), first.height());
    return glyphs.adjusted(-boxSlackX, -boxSlackY, boxSlackX, boxSlackY);
}

std::optional<qsizetype> ChecklistTextEditor::boxHit(QPointF point) const {
    QTextDocument* doc = document();
    if (!doc || doc->isEmpty()) {
        return std::nullopt;
    }
    int index = 0;
    QMetaObject::invokeMethod(textEdit_, "positionAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, point.x()),
                              Q_ARG(qreal, point.y()));
    const int last = static_cast<int>(doc->characterCount() - 2);
    const auto line = taskLineOfBlock(doc->findBlock(std::clamp(index, 0, std::max(last, 0))));
    if (!line) {
        return std::nullopt;
    }
    const auto rect = boxRect(line->boxRange.location);
    if (!rect || !rect->contains(point)) {
        return std::nullopt;
    }
    return line->boxRange.location;
}

void ChecklistTextEditor::toggleBox(int location) {
    QTextDocument* doc = document();
    if (!doc) {
        return;
    }
    const QString current = documentText();
    const auto flipped = Checklist::toggleBox(location, current);
    if (!flipped || location + 1 >= flipped->size()) {
        return;
    }
    const QString mark = flipped->mid(location + 1, 1);
    const int selectionStart = intProperty("selectionStart");
    const int selectionEnd = intProperty("selectionEnd");
    const int cursor = intProperty("cursorPosition");
    QTextCursor edit(doc);
    edit.setPosition(location + 1);
    edit.setPosition(location + 2, QTextCursor::KeepAnchor);
    edit.beginEditBlock();
    edit.insertText(mark);
    edit.endEditBlock();
    // The caret and the selection stay where they were.
    if (selectionStart != selectionEnd) {
        QMetaObject::invokeMethod(textEdit_, "select", Q_ARG(int, selectionStart), Q_ARG(int, selectionEnd));
    } else {
        textEdit_->setProperty("cursorPosition", cursor);
    }
}

void ChecklistTextEditor::toggleChecklistLine() {
    QTextDocument* doc = document();
    if (!doc) {
        return;
    }
    const QString current = documentText();
    const int caret = std::min(intProperty("selectionStart"), static_cast<int>(current.size()));
    const Checklist::LineToggle toggled = Checklist::toggleLine(caret, current);
    const QTextBlock block = doc->findBlock(caret);
    const int lineStart = block.position();
    const int oldLength = block.length() - 1;
    qsizetype newEnd = toggled.text.indexOf(QLatin1Char('\n'), lineStart);
    if (newEnd < 0) {
        newEnd = toggled.text.size();
    }
    const QString replacement = toggled.text.mid(lineStart, newEnd - lineStart);
    QTextCursor edit(doc);
    edit.setPosition(lineStart);
    edit.setPosition(lineStart + oldLength, QTextCursor::KeepAnchor);
    edit.beginEditBlock();
    edit.insertText(replacement);
    edit.endEditBlock();
    const qsizetype moved =
        std::clamp<qsizetype>(caret + toggled.shift, lineStart, lineStart + replacement.size());
    textEdit_->setProperty("cursorPosition", static_cast<int>(moved));
}

QStringList ChecklistTextEditor::actionNames() const {
    const QString current = documentText();
    QStringList names;
    for (const Checklist::Line& line : Checklist::lines(current)) {
        if (names.size() == maxAccessibilityActions) {
            break;
        }
        names.append(actionName(line, current));
    }
    return names;
}

void ChecklistTextEditor::performAction(const QString& name) {
    const QString current = documentText();
    int index = 0;
    for (const Checklist::Line& line : Checklist::lines(current)) {
        if (index++ == maxAccessibilityActions) {
            return;
        }
        if (actionName(line, current) == name) {
            if (onToggleBox) {
                onToggleBox(line.boxRange.location);
            }
            return;
        }
    }
}

}  // namespace orbly
