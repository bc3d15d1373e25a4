/*
 * Edits and styles the call note's text inside a QML TextEdit. A key filter passes a plain Return
 * to the list logic, which works on the QTextDocument and hands back a caret that the item then
 * writes to the TextEdit. Styling runs through a callback given to the checklist editor, which
 * turns a paragraph's text and the current look into format runs. The model's bridge reaches the
 * same document through the item's text view methods. The filter goes on only once the component
 * is complete and a document can be found.
 */
#include "app/calls/call_note_editor.h"

#include "app/calls/call_notes_palette.h"
#include "app/calls/teleprompter_pane_model.h"
#include "app/calls/teleprompter_text_view.h"
#include "app/calls/call_notes_ui_model.h"
#include "app/shell/checklist_text_editor.h"
#include "app/shell/editor_text_form.h"
#include "corvana/ui/corvana_type.h"
#include "kit/calls/call_note_markdown.h"
#include "kit/notes/checklist.h"

#include <QKeyEvent>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtQml>

#include <algorithm>
#include <vector>

namespace orbly {

namespace {

// Sets no colour, so merging this format over a character keeps the foreground it already had. The
// floor of 1 keeps the size positive, as callers subtract from the look's size.
QTextCharFormat fontFormat(const char* family, double size, QFont::Weight weight) {
    QTextCharFormat format;
    format.setFontFamilies({QString::fromLatin1(family)});
    format.setFontPointSize(std::max(1.0, size));
    format.setFontWeight(weight);
    return format;
}

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

}  // namespace

namespace CallNoteEditing {

// Tries three outcomes in order: the checklist's own answer, clearing a lone bullet, then
// repeating the bullet on a new line. A selection or a caret inside the line is left to the
// ordinary Return.
std::optional<int> continueList(QTextDocument& document, int selectionStart, int selectionEnd) {
    if (selectionStart != selectionEnd) {
        return std::nullopt;
    }
    const int caret = selectionEnd;
    const QTextBlock block = document.findBlock(caret);
    if (!block.isValid()) {
        return std::nullopt;
    }
    QString content = block.text();
    while (content.endsWith(QLatin1Char('\n')) || content.endsWith(QLatin1Char('\r'))) {
        content.chop(1);
    }
    const int lineStart = block.position();
    // Only a caret at the very end of the line continues a list. For "- milk" in a block starting
    // at 10, that is position 16.
    if (caret != lineStart + content.size()) {
        return std::nullopt;
    }
    QTextCursor edit(&document);
    // The line feed starts a new block, and the cursor ends up behind the inserted marker, which
    // is where the caret belongs.
    const auto insert = [&](const QString& text) {
        edit.setPosition(caret);
        edit.beginEditBlock();
        edit.insertText(text);
        edit.endEditBlock();
        return edit.position();
    };
    // The caret is known to be at the line's end here, so this selection covers the whole line but
    // not its block separator: the line stays, empty, with the caret at its start.
    const auto clearLine = [&] {
        edit.setPosition(lineStart);
        edit.setPosition(caret, QTextCursor::KeepAnchor);
        edit.beginEditBlock();
        edit.removeSelectedText();
        edit.endEditBlock();
        return lineStart;
    };
    // The checklist is asked first; the plain bullet rules below apply only to lines it has no
    // answer for.
    const Checklist::Continuation next = Checklist::continuation(content);
    switch (next.kind) {
    case Checklist::Continuation::Kind::marker:
        return insert(QStringLiteral("\n") + next.text);
    case Checklist::Continuation::Kind::endList:
        return clearLine();
    case Checklist::Continuation::Kind::none:
        break;
    }
    qsizetype first = 0;
    while (first < content.size() && isBlank(content[first])) {
        ++first;
    }
    qsizetype last = content.size();
    while (last > first && isBlank(content[last - 1])) {
        --last;
    }
    // Must come before the prefix test, because "- " also starts with a bullet and would be
    // continued instead of ending the list. For "  - ", first is 2 and last is 3, which leaves
    // "-", so the line is cleared.
    const QStringView trimmed = QStringView(content).mid(first, last - first);
    if (trimmed == u"-" || trimmed == u"*") {
        return clearLine();
    }
    const QStringView rest = QStringView(content).mid(first);
    QString prefix;
    if (rest.startsWith(u"- ")) {
        prefix = QStringLiteral("- ");
    } else if (rest.startsWith(u"* ")) {
        prefix = QStringLiteral("* ");
    } else {
        return std::nullopt;
    }
    // The indent is copied as typed, blanks and tabs alike: "  * milk" gives a new line starting
    // with "  * ".
    return insert(QStringLiteral("\n") + content.left(first) + prefix);
}

int replaceText(QTextDocument& document, const QString& text, qsizetype caret) {
    // One undo step that puts the whole new text in place; only the span that differs is
    // edited, so the rest keeps its layout (a time stamp added to a long note touches one
    // line, not all of them).
    const QString shown = EditorTextForm::text(document);
    const QString wanted = EditorTextForm::documentForm(text);
    const auto [prefix, suffix] = EditorTextForm::sharedEnds(shown, wanted);
    // A pure insertion shows up only in the second test and a pure deletion only in the first.
    // Equal texts fail both, so no edit is made. Going from "one" to "one two", the prefix is 3
    // and the suffix 0, so " two" goes in at 3.
    if (prefix + suffix < shown.size() || prefix + suffix < wanted.size()) {
        QTextCursor edit(&document);
        edit.beginEditBlock();
        edit.setPosition(static_cast<int>(prefix));
        edit.setPosition(static_cast<int>(shown.size() - suffix), QTextCursor::KeepAnchor);
        edit.insertText(wanted.mid(prefix, wanted.size() - suffix - prefix));
        edit.endEditBlock();
    }
    return static_cast<int>(std::clamp<qsizetype>(caret, 0, text.size()));
}

}  // namespace CallNoteEditing

namespace CallNoteStyle {

Look standard() {
    Look look;
    look.label = CallNotesPalette::label();
    look.secondaryLabel = CallNotesPalette::secondaryLabel();
    look.tertiaryLabel = CallNotesPalette::tertiaryLabel();
    look.accent = QColor(69, 227, 211);
    return look;
}

QList<QTextLayout::FormatRange> formats(const QString& text, const Look& look) {
    const auto length = static_cast<int>(text.size());
    if (length == 0) {
        return {};
    }
    using corvana::CorvanaFonts::monospacedFamily;
    using corvana::CorvanaFonts::standardFamily;
    using corvana::CorvanaFonts::tabularFamily;
    const double size = look.fontSize;
    // One format per character, so later attributes add to earlier ones; handed out as runs.
    QTextCharFormat base = fontFormat(standardFamily, size, QFont::Normal);
    base.setForeground(look.label);
    std::vector<QTextCharFormat> chars(static_cast<std::size_t>(length), base);
    // Ranges are cut to the paragraph, so one reaching past its end is harmless. Merging overrides
    // only the properties that the extra format sets, which makes the order of the calls below
    // matter.
    const auto add = [&](qsizetype from, qsizetype count, const QTextCharFormat& extra) {
        const auto begin = std::clamp<qsizetype>(from, 0, length);
        const auto end = std::clamp<qsizetype>(from + count, begin, length);
        for (auto i = begin; i < end; ++i) {
            chars[static_cast<std::size_t>(i)].merge(extra);
        }
    };

    for (const Checklist::Line& line : Checklist::lines(text)) {
        QTextCharFormat marker;
        marker.setForeground(look.secondaryLabel);
        // Dims everything from the line's start to the end of its box. The accent for a ticked box
        // is added afterwards, since it has to replace this colour.
        add(line.lineRange.location, line.boxRange.end() - line.lineRange.location, marker);
        add(line.boxRange.location, line.boxRange.length, fontFormat(monospacedFamily, size - 0.5, QFont::Medium));
        if (line.checked) {
            QTextCharFormat box;
            box.setForeground(look.accent);
            add(line.boxRange.location, line.boxRange.length, box);
            QTextCharFormat content;
            content.setFontStrikeOut(true);
            content.setForeground(look.tertiaryLabel);
            add(line.contentRange.location, line.contentRange.length, content);
        }
    }

    using Case = CallNoteMarkdown::Kind::Case;
    // Spans come after the task lines, so bold text in a ticked task gets its weight yet keeps the
    // strike-through and the dim colour.
    for (const CallNoteMarkdown::Span& span : CallNoteMarkdown::spans(text)) {
        const qsizetype from = span.range.location;
        const qsizetype count = span.range.length;
        switch (span.kind.kind) {
        case Case::heading: {
            const int level = span.kind.level;
            // Each level below 4 adds 2 points per step: at size 13, level 1 is 19, level 2 is 17,
            // level 3 is 15, and deeper levels stay at 13.
            add(from, count,
                fontFormat(standardFamily, size + 2.0 * std::max(4 - level, 0),
                           level == 1 ? QFont::Bold : QFont::DemiBold));
            break;
        }
        case Case::bold:
            add(from, count, fontFormat(standardFamily, size, QFont::DemiBold));
            break;
        case Case::timestamp: {
            QTextCharFormat stamp = fontFormat(tabularFamily, size - 1, QFont::Medium);
            stamp.setForeground(look.secondaryLabel);
            add(from, count, stamp);
            break;
        }
        case Case::headingMarker:
        case Case::boldMarker:
        case Case::bullet: {
            QTextCharFormat dim;
            dim.setForeground(look.tertiaryLabel);
            add(from, count, dim);
            break;
        }
        }
    }

    QList<QTextLayout::FormatRange> runs;
    int start = 0;
    // Runs one step past the last character so that the final run is closed too; the length test
    // comes first and keeps that step from reading beyond the vector. If only the first two of
    // five characters differ from the rest, the runs are 0 to 2 and 2 to 5.
    for (int i = 1; i <= length; ++i) {
        if (i == length || chars[static_cast<std::size_t>(i)] != chars[static_cast<std::size_t>(start)]) {
            runs.append({start, i - start, chars[static_cast<std::size_t>(start)]});
            start = i;
        }
    }
    return runs;
}

}  // namespace CallNoteStyle

CallNoteEditorCore::CallNoteEditorCore(QQuickItem* parent) : QQuickItem(parent) {}

// Both pointers are QPointers, as the model or the text edit may be destroyed first. Detaching
// keeps the bridge from holding on to a view that is gone.
CallNoteEditorCore::~CallNoteEditorCore() {
    if (model_) {
        model_->editor().detach(this);
    }
    if (textEdit_) {
        textEdit_->removeEventFilter(this);
    }
}

// Null without a text edit, or when the item has no textDocument property of the expected type;
// callers have to check.
QTextDocument* CallNoteEditorCore::document() const {
    if (!textEdit_) {
        return nullptr;
    }
    auto* quick = textEdit_->property("textDocument").value<QQuickTextDocument*>();
    return quick ? quick->textDocument() : nullptr;
}

int CallNoteEditorCore::intProperty(const char* name) const {
    return textEdit_ ? textEdit_->property(name).toInt() : 0;
}

void CallNoteEditorCore::setTextEdit(QQuickItem* item) {
    if (item == textEdit_) {
        return;
    }
    if (textEdit_) {
        textEdit_->removeEventFilter(this);
    }
    textEdit_ = item;
    // Before completion the item is only remembered, and componentComplete does the attaching.
    // After that, a new text edit is hooked up at once.
    if (completed_) {
        attachDocument();
    }
    emit textEditChanged();
}

void CallNoteEditorCore::componentComplete() {
    QQuickItem::componentComplete();
    completed_ = true;
    attachDocument();
}

void CallNoteEditorCore::attachDocument() {
    if (!document()) {
        return;
    }
    // Installed after the checklist editor's filter, so Return reaches this one first.
    textEdit_->installEventFilter(this);
    installStyle();
}

QObject* CallNoteEditorCore::checklist() const {
    return checklist_.data();
}

void CallNoteEditorCore::setChecklist(QObject* checklist) {
    // An object of another type casts to null and so counts as clearing the checklist.
    auto* editor = qobject_cast<ChecklistTextEditor*>(checklist);
    if (editor == checklist_) {
        return;
    }
    checklist_ = editor;
    installStyle();
    emit checklistChanged();
}

void CallNoteEditorCore::installStyle() {
    if (!checklist_) {
        return;
    }
    // The note's styling replaces the plain checklist styling; it draws the task lines itself.
    QPointer<CallNoteEditorCore> self(this);
    // The callback reads the look when it runs, so a new size or accent needs a restyle but no new
    // callback. The guarded pointer makes it return no formats once this item has gone.
    checklist_->setBlockStyle([self](const QString& text) {
        return self ? CallNoteStyle::formats(text, self->look_) : QList<QTextLayout::FormatRange>();
    });
}

void CallNoteEditorCore::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange || !model_) {
        return;
    }
    if (value.window) {
        model_->editor().attach(this);
    } else {
        model_->editor().detach(this);
    }
}

QObject* CallNoteEditorCore::model() const {
    return model_.data();
}

void CallNoteEditorCore::setModel(QObject* object) {
    auto* model = qobject_cast<CallNotesUIModel*>(object);
    if (model == model_) {
        return;
    }
    // The old bridge is left before the pointer changes; afterwards there would be no way to reach
    // it.
    if (model_) {
        model_->editor().detach(this);
    }
    model_ = model;
    if (model_) {
        model_->editor().attach(this);
    }
    emit modelChanged();
}

void CallNoteEditorCore::setFontSize(double value) {
    if (value == look_.fontSize) {
        return;
    }
    look_.fontSize = value;
    if (checklist_) {
        checklist_->restyle();
    }
    emit styleChanged();
}

void CallNoteEditorCore::setAccent(const QColor& value) {
    if (value == look_.accent) {
        return;
    }
    look_.accent = value;
    if (checklist_) {
        checklist_->restyle();
    }
    emit styleChanged();
}

// False means nothing was written, because there is no document or it is read-only. The controller
// then puts the text into the UI model instead.
bool CallNoteEditorCore::replaceText(const QString& text, qsizetype caret) {
    QTextDocument* doc = document();
    if (!doc || textEdit_->property("readOnly").toBool()) {
        return false;
    }
    const int position = CallNoteEditing::replaceText(*doc, text, caret);
    // The caret is set after the edit, since it is a position in the new text.
    textEdit_->setProperty("cursorPosition", position);
    return true;
}

void CallNoteEditorCore::insertAtSelection(const QString& text) {
    QTextDocument* doc = document();
    if (!doc || textEdit_->property("readOnly").toBool()) {
        return;
    }
    QTextCursor edit(doc);
    // With nothing selected both ends are equal and the text goes in at the caret; otherwise it
    // replaces the selection.
    edit.setPosition(intProperty("selectionStart"));
    edit.setPosition(intProperty("selectionEnd"), QTextCursor::KeepAnchor);
    edit.beginEditBlock();
    edit.insertText(text);
    edit.endEditBlock();
    textEdit_->setProperty("cursorPosition", edit.position());
}

bool CallNoteEditorCore::isInWindow() const {
    return textEdit_ && textEdit_->window();
}

void CallNoteEditorCore::focus() {
    if (textEdit_) {
        textEdit_->forceActiveFocus(Qt::OtherFocusReason);
    }
}

// Returning true swallows the key, so neither the checklist editor nor the TextEdit adds a line of
// its own. Every case not handled here returns false and passes on to them.
bool CallNoteEditorCore::eventFilter(QObject* watched, QEvent* event) {
    if (watched != textEdit_ || event->type() != QEvent::KeyPress) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) {
        return false;
    }
    // The keypad flag is masked out, so Enter on the keypad counts as unmodified, while
    // Shift+Return and the like go through untouched.
    const Qt::KeyboardModifiers modifiers =
        key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    QTextDocument* doc = document();
    if (modifiers != Qt::NoModifier || !doc || textEdit_->property("readOnly").toBool()) {
        return false;
    }
    const auto caret = CallNoteEditing::continueList(*doc, intProperty("selectionStart"), intProperty("selectionEnd"));
    if (!caret) {
        return false;
    }
    textEdit_->setProperty("cursorPosition", *caret);
    return true;
}

void registerCallNotesQmlTypes() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    const char* uri = "Orbly.Calls";
    qmlRegisterType<CallNoteEditorCore>(uri, 1, 0, "CallNoteEditorCore");
    qmlRegisterType<TeleprompterTextView>(uri, 1, 0, "TeleprompterTextView");
    qmlRegisterType<TeleprompterPaneModel>(uri, 1, 0, "TeleprompterPaneModel");
}

}  // namespace orbly
