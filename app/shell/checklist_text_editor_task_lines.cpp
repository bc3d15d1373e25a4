/*
 * Finds Markdown task lines with the Checklist parser and acts on them for styling, keys, the
 * mouse and accessibility. Clicks, Ctrl+Return and accessibility actions all reduce to the
 * location of a box's "[" and hand it to onToggleBox. Offsets in the document's text are used
 * directly as cursor positions, so the two must count characters alike. Edits go through a
 * QTextCursor on the document, after which the caret is set on the text edit through its
 * properties.
 */
#include "app/shell/checklist_text_editor.h"

#include "kit/foundation/l10n.h"
#include "kit/notes/checklist.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

// The editor's task lines: their style, Return and Ctrl+Return on them, clicks and hovers
// on their boxes, and their accessibility actions.
namespace orbly {

// Offsets in the result count from the start of the given text, and the document itself is not
// touched. Text without a task line gives an empty list.
QList<QTextLayout::FormatRange> ChecklistTextEditor::checklistFormats(const QString& text) const {
    // The marker in the secondary tint, the box monospaced, a ticked box in the accent with
    // its content struck through.
    QList<QTextLayout::FormatRange> formats;
    const auto add = [&formats](qsizetype start, qsizetype length, const QTextCharFormat& format) {
        // A ticked line with no content yet has an empty range, which is dropped here.
        if (length > 0) {
            formats.append({static_cast<int>(start), static_cast<int>(length), format});
        }
    };
    for (const Checklist::Line& line : Checklist::lines(text)) {
        QTextCharFormat marker;
        marker.setForeground(secondaryColor_);
        // In "- [x] milk" the box starts at 2, so this format covers offsets 0 and 1.
        add(line.lineRange.location, line.boxRange.location - line.lineRange.location, marker);

        QTextCharFormat box;
        box.setFontFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
        // The floor keeps the size positive, which Qt requires of a point size; 13 gives 12.5.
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
    // The parser saw only this block, so its offsets become document positions here: a box at 2 in
    // a block starting at 20 ends up at 22.
    const qsizetype shift = block.position();
    line.lineRange.location += shift;
    line.boxRange.location += shift;
    line.contentRange.location += shift;
    return line;
}

// The name is also the key by which performAction finds the line again, so both the list and the
// lookup must build it here.
QString actionName(const Checklist::Line& line, QStringView text) {
    QString content = text.mid(line.contentRange.location, line.contentRange.length).toString();
    if (content.isEmpty()) {
        content = L10n::string(QStringLiteral("item"));
    }
    return L10n::string(line.checked ? QStringLiteral("Uncheck ") : QStringLiteral("Check ")) + content;
}

}  // namespace

// True means the key was used up; false leaves it to the text edit's own handling.
bool ChecklistTextEditor::handleKey(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        return false;
    }
    // The keypad flag is masked out, so the keypad's Enter counts as unmodified, like Return.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (modifiers == Qt::ControlModifier) {
        QTextDocument* doc = document();
        if (!doc) {
            return false;
        }
        // characterCount includes the final paragraph separator, so one less is the last valid
        // caret position, and 0 in an empty document.
        const int caret = std::min(intProperty("selectionStart"), static_cast<int>(doc->characterCount() - 1));
        const auto line = taskLineOfBlock(doc->findBlock(caret));
        if (!line) {
            return false;
        }
        // On a task line the key is consumed even when no handler is installed.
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

// Steps in only for a bare caret at the very end of its line; elsewhere Return keeps its usual
// effect.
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
    // With "- [ ] milk" in a block starting at 10, only a caret at 20 passes.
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
        // The edit cursor now stands behind the inserted marker, where typing should go on.
        textEdit_->setProperty("cursorPosition", edit.position());
        return true;
    case Checklist::Continuation::Kind::endList:
        // Only the line's text is removed and no line break is added, so the caret stays on the
        // same, now empty, line.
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
    // Recorded before any return, so presses that miss a box or use another button also count as
    // the first of a pair.
    hasLastPress_ = true;
    lastPressTime_ = time;
    lastPressPoint_ = point;
    // Without the second-click test a double click on a box would flip it twice and leave it as it
    // was.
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
    // Uses the same hit test as a press, so the hand appears just where a click finds a box.
    textEdit_->setCursor(boxHit(point) ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

// Measures the box from two caret rectangles, one before "[" and one three characters on, behind
// "]".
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
    // A box split by line wrapping has its ends at different heights and yields no rectangle.
    if (first.isNull() || last.x() <= first.x() || std::abs(last.y() - first.y()) > 0.5) {
        return std::nullopt;
    }
    // Ends at x 20 and 44 with top 10 and height 16 become x 17 to 47, top 9 and height 18.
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
    // This is the index of the last character: "abc" counts 4, so a click past the end, at 3, is
    // clamped to 2. The nearest position may lie far from the point, which is why the rectangle is
    // tested afterwards.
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
    // The flip is worked out on the whole text, but only the one character between the brackets is
    // written back, leaving the rest of the document alone.
    const auto flipped = Checklist::toggleBox(location, current);
    if (!flipped || location + 1 >= flipped->size()) {
        return;
    }
    const QString mark = flipped->mid(location + 1, 1);
    // Read before the edit, since replacing a character can move a caret or selection that touches
    // it.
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
    // A block's length includes its separator, which must stay or the next line would be joined to
    // this one.
    const int oldLength = block.length() - 1;
    // Text before the line is taken to be unchanged, so lineStart is valid in both the old and the
    // new text.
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
    // Keeps the caret within the rewritten line: caret 2 with a shift of -6 on a line starting at
    // 0 gives -4, raised to 0.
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

// Names are rebuilt from the current text, and the first match wins when lines share a name. A
// name that no longer matches does nothing.
void ChecklistTextEditor::performAction(const QString& name) {
    const QString current = documentText();
    int index = 0;
    for (const Checklist::Line& line : Checklist::lines(current)) {
        // Tries indexes 0 to 19 and stops at 20, the same limit as actionNames.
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
