// The call note's editor: list continuation and whole-text replacement on a real document,
// the Markdown styling per paragraph, and the QML editor offscreen with real key and input
// method events.
#include "app/calls/call_note_editor.h"
#include "app/calls/call_notes_palette.h"
#include "app/calls/call_notes_ui_model.h"
#include "app/calls/teleprompter_controller.h"
#include "app/compose/app_qml_types.h"
#include "app/shell/text_block_styler.h"
#include "corvana/ui/corvana_qml_api.h"
#include "kit/calls/call_notes_preferences.h"
#include "tests/support/qml_test_helper.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

// One press of Return: the text and selection before it, and the text and caret that should
// follow.
struct ReturnCase {
    const char* name;
    QString text;
    int selectionStart;
    int selectionEnd;  // -1: the end of the text
    std::optional<QString> expected;  // none: an ordinary Return (nothing changed)
    // The caret's position in the new text; compared only when a change is expected.
    int caret = -1;
};

TEST(CallNoteEditing, ReturnContinuesOrEndsLists) {
    // The caret lands behind the new marker: "  - word" has 8 characters, a line break adds 1 and
    // "  - " adds 4, giving 13. A ticked task goes on with an empty box, so 12 + 1 + 8 gives 21.
    // An item without content loses its marker instead, which ends the list. Only "-" and "*"
    // continue; "+", numbers, a caret inside the line and a real selection are left to the
    // ordinary Return.
    const std::vector<ReturnCase> cases = {
        {"indented dash", "  - word", 8, -1, "  - word\n  - ", 13},
        {"star", "* word", 6, -1, "* word\n* ", 9},
        {"lone dash", "a\n-", 3, -1, "a\n", 2},
        {"star between blanks", " * ", 3, -1, "", 0},
        {"dash and space", "- ", 2, -1, "", 0},
        {"plus", "+ x", 3, -1, std::nullopt},
        {"numbered", "1. x", 4, -1, std::nullopt},
        {"mid-line", "- word", 3, -1, std::nullopt},
        {"selection", "- word", 2, 6, std::nullopt},
        {"plain line", "word", 4, -1, std::nullopt},
        {"task with content", "- [ ] milk", 10, -1, "- [ ] milk\n- [ ] ", 17},
        {"ticked task continues unticked", "  - [x] done", 12, -1, "  - [x] done\n  - [ ] ", 21},
        {"empty task", "x\n- [ ] ", 8, -1, "x\n", 2},
        {"caret on an earlier line", "- a\nb", 3, -1, "- a\n- \nb", 6},
    };
    for (const ReturnCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document(c.text);
        // A selectionEnd of -1 makes the end equal to the start, so the case is a bare caret
        // without a selection.
        const int end = c.selectionEnd < 0 ? c.selectionStart : c.selectionEnd;
        const auto caret = CallNoteEditing::continueList(document, c.selectionStart, end);
        if (!c.expected) {
            // No caret means that the Return was not handled. The document must then be untouched,
            // or the ordinary Return would act on altered text.
            EXPECT_FALSE(caret);
            EXPECT_EQ(document.toPlainText(), c.text);
            continue;
        }
        ASSERT_TRUE(caret);
        EXPECT_EQ(document.toPlainText(), *c.expected);
        EXPECT_EQ(*caret, c.caret);
        // One undo step puts the line back.
        document.undo();
        // Needs the marker and the line break, or the removal of a marker, to be one edit; split
        // up, a single undo would stop halfway.
        EXPECT_EQ(document.toPlainText(), c.text);
    }
}

TEST(CallNoteEditing, ReplaceTextClampsTheCaretAndUndoesInOneStep) {
    // The new text has 3 + 1 + 3 = 7 characters, so -5 becomes 0, 3 stays and 99 becomes 7.
    const std::vector<std::pair<qsizetype, int>> cases = {{-5, 0}, {3, 3}, {99, 7}};
    for (const auto& [asked, expected] : cases) {
        QTextDocument document;
        QTextCursor typing(&document);
        // Inserted through a cursor, so the old text is an undo step of its own. The replacement
        // must not merge with it, or one undo would empty the document.
        typing.insertText(QStringLiteral("old one\nline two"));
        EXPECT_EQ(CallNoteEditing::replaceText(document, QStringLiteral("new\ntxt"), asked), expected);
        EXPECT_EQ(document.toPlainText(), QStringLiteral("new\ntxt"));
        document.undo();
        EXPECT_EQ(document.toPlainText(), QStringLiteral("old one\nline two"));
    }
}

// The styles the highlighter gave the block that starts the text's line `line`.
QList<QTextLayout::FormatRange> formatsOfLine(QTextDocument& document, int line) {
    // These are the formats laid over the text for drawing, not the character formats stored in
    // the document. The line must exist, since an invalid block has no layout.
    return document.findBlockByNumber(line).layout()->formats();
}

// The format at a position of a block, as drawn.
QTextCharFormat formatAt(QTextDocument& document, int line, int position) {
    // A range covers its start but not its end, and the first range that covers the position wins.
    for (const QTextLayout::FormatRange& range : formatsOfLine(document, line)) {
        if (position >= range.start && position < range.start + range.length) {
            return range.format;
        }
    }
    // A position without a style gives a default format, with point size 0 and no strike-out, so a
    // check for a size fails there.
    return {};
}

// The note's styling on a document, as the editor's styler applies it.
class CallNoteStyling : public ::testing::Test {
protected:
    // Sets the text first and then attaches the styler. Later edits in the tests are restyled
    // without another call from here.
    void make(const QString& text) {
        document.setPlainText(text);
        // Block positions come from a layout, as a view's document has one.
        document.documentLayout();
        look = CallNoteStyle::standard();
        // Size and accent are fixed here so that the expected numbers below do not depend on the
        // standard look.
        look.fontSize = 13;
        look.accent = QColor(10, 132, 255);
        styler = std::make_unique<TextBlockStyler>(&document);
        // The style function sees one block's text at a time, so a line's look cannot depend on
        // its neighbours.
        styler->setStyle([this](const QString& block) { return CallNoteStyle::formats(block, look); });
        styler->styleAll();
    }
    QTextDocument document;
    CallNoteStyle::Look look;
    // Declared after the document it points to, so it is destroyed first.
    std::unique_ptr<TextBlockStyler> styler;
};

TEST_F(CallNoteStyling, HeadingsGrowByLevel) {
    make(QStringLiteral("# One\n## Two\n##### Five\nbody"));
    struct Case {
        int line;
        double size;
        int weight;
    };
    // With a base size of 13, the first level adds 6 and the second adds 4. The fifth keeps the
    // body's size and differs by weight alone.
    for (const Case& c : {Case{0, 19, QFont::Bold}, Case{1, 17, QFont::DemiBold}, Case{2, 13, QFont::DemiBold},
                          Case{3, 13, QFont::Normal}}) {
        SCOPED_TRACE(c.line);
        // A block's length includes its separator, so length - 2 is the last character: for "#
        // One" that is 6 - 2 = 4, the "e".
        const QTextCharFormat title = formatAt(document, c.line, document.findBlockByNumber(c.line).length() - 2);
        EXPECT_DOUBLE_EQ(title.fontPointSize(), c.size);
        EXPECT_EQ(title.fontWeight(), c.weight);
    }
    // The "#" marker is dimmed, the title is not.
    EXPECT_EQ(formatAt(document, 1, 0).foreground().color(), CallNotesPalette::tertiaryLabel());
    // In "## Two" position 0 is a marker and position 4 is the "w" of the title.
    EXPECT_EQ(formatAt(document, 1, 4).foreground().color(), CallNotesPalette::label());
}

TEST_F(CallNoteStyling, ATickedBoxTakesTheAccentAndStrikesItsContent) {
    make(QStringLiteral("- [x] done\n- [ ] open"));
    // In "- [x] done" position 3 is the "x" between the brackets and position 7 is the "o" of the
    // content.
    const QTextCharFormat box = formatAt(document, 0, 3);
    EXPECT_EQ(box.foreground().color(), QColor(10, 132, 255));
    EXPECT_EQ(box.fontFamilies().toStringList().value(0), QStringLiteral("JetBrains Mono"));
    // Half a point below the base size of 13.
    EXPECT_DOUBLE_EQ(box.fontPointSize(), 12.5);
    const QTextCharFormat content = formatAt(document, 0, 7);
    EXPECT_TRUE(content.fontStrikeOut());
    EXPECT_EQ(content.foreground().color(), CallNotesPalette::tertiaryLabel());
    EXPECT_FALSE(formatAt(document, 1, 7).fontStrikeOut());
    EXPECT_EQ(formatAt(document, 1, 3).foreground().color(), CallNotesPalette::secondaryLabel());

    // Unticked by an edit: the restyle of that line drops both.
    QTextCursor edit(&document);
    // Selects just the "x", so the insertion turns "[x]" into "[ ]" and moves no other character.
    edit.setPosition(3);
    edit.setPosition(4, QTextCursor::KeepAnchor);
    edit.insertText(QStringLiteral(" "));
    // Asked without calling the styler again, so the edit itself must have brought the line's
    // formats up to date.
    EXPECT_FALSE(formatAt(document, 0, 7).fontStrikeOut());
    EXPECT_NE(formatAt(document, 0, 3).foreground().color(), QColor(10, 132, 255));
}

TEST_F(CallNoteStyling, BoldAndTimeStampsAndTypedTextRestyleTheirLine) {
    make(QStringLiteral("- [14:05] said **yes**"));
    // Position 3 is the first digit of the time. Further on, 15 is an asterisk of the opening
    // "**", which is dimmed, and 18 is the "e" of the bold word.
    const QTextCharFormat stamp = formatAt(document, 0, 3);
    EXPECT_EQ(stamp.fontFamilies().toStringList().value(0), QStringLiteral("Roboto"));
    EXPECT_DOUBLE_EQ(stamp.fontPointSize(), 12);
    EXPECT_EQ(stamp.foreground().color(), CallNotesPalette::secondaryLabel());
    EXPECT_EQ(formatAt(document, 0, 18).fontWeight(), QFont::DemiBold);
    EXPECT_EQ(formatAt(document, 0, 15).foreground().color(), CallNotesPalette::tertiaryLabel());

    // Typing "# " in front makes the line a heading at once.
    QTextCursor edit(&document);
    edit.setPosition(0);
    edit.insertText(QStringLiteral("# "));
    // The two new characters shift the line, so position 6 is now the "4" of "14:05". Even the
    // stamp takes the heading's size of 13 + 6.
    EXPECT_DOUBLE_EQ(formatAt(document, 0, 6).fontPointSize(), 19);
}

TEST_F(CallNoteStyling, EmptyLinesAndAnEmptiedNoteKeepNoStyle) {
    // Empty lines between styled ones carry nothing, while their neighbours are styled.
    make(QStringLiteral("# Title\n\n- [x] done\n"));
    EXPECT_FALSE(formatsOfLine(document, 0).isEmpty());
    EXPECT_TRUE(formatsOfLine(document, 1).isEmpty());
    EXPECT_FALSE(formatsOfLine(document, 2).isEmpty());
    EXPECT_TRUE(formatsOfLine(document, 3).isEmpty());
    // Emptied by an edit, the one line left loses the heading's style.
    QTextCursor edit(&document);
    edit.select(QTextCursor::Document);
    edit.removeSelectedText();
    // A text document keeps one block even when it is empty, and that block is the one that was
    // the heading.
    ASSERT_EQ(document.blockCount(), 1);
    EXPECT_TRUE(formatsOfLine(document, 0).isEmpty());
    edit.insertText(QStringLiteral("plain"));
    // Text typed into the emptied line gets the body's 13, so nothing of the heading's 19 is left
    // over.
    EXPECT_EQ(formatAt(document, 0, 2).fontPointSize(), 13);
}

// The QML editor with a UI model, as the panel shows it.
class CallNoteEditorView : public ::testing::Test {
protected:
    void SetUp() override {
        // The QML types must be registered before the scene is loaded, or its import and the
        // editor type could not be resolved.
        registerAppQmlTypes();
        registerCallNotesQmlTypes();
        corvana::prepareEngine(fixture.engine());
        // The model goes in as the root's ui property, and the editor binds to it from there.
        // ASSERT ends the set-up here on a load error, before an item is looked up.
        ASSERT_TRUE(fixture.loadData(R"(
import QtQuick
import Orbly.App
Item {
    width: 380
    height: 240
    property QtObject ui
    CallNoteEditor { objectName: "editor"; anchors.fill: parent; ui: parent.ui }
})",
                                     {{QStringLiteral("ui"), QVariant::fromValue<QObject*>(&ui)}}))
            << fixture.errors().toStdString();
        fixture.settle(10);
        edit = fixture.findItem(QStringLiteral("noteTextEdit"));
        ASSERT_TRUE(edit);
        // Key events are sent to the window and passed on to the item with active focus, so both
        // the window and the text item need it.
        fixture.window()->requestActivate();
        edit->forceActiveFocus();
    }

    // Looks the core up afresh on each call, so no pointer is kept past the life of the editor.
    QTextDocument* document() const {
        auto* core = qobject_cast<CallNoteEditorCore*>(fixture.find(QStringLiteral("callNoteEditorCore")));
        return core ? core->document() : nullptr;
    }
    // Settles after the click, so that the model has followed by the time a test reads it.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(fixture.window(), k, modifiers);
        fixture.settle();
    }

    // The order matters: the prompter refers to the preferences, the model to the prompter and the
    // scene to the model. Destruction runs backwards, so the QML scene goes before the objects it
    // uses.
    CallNotesPreferences prefs;
    TeleprompterController prompter{prefs};
    CallNotesUIModel ui{prompter};
    QmlFixture fixture;
    // Owned by the scene; valid only while the editor item lives.
    QQuickItem* edit = nullptr;
};

TEST_F(CallNoteEditorView, ReturnContinuesABulletAndTheModelFollows) {
    ui.setText(QStringLiteral("- milk"));
    fixture.settle();
    // Position 6 is the end of "- milk"; further left, Return would not continue the list.
    edit->setProperty("cursorPosition", 6);
    key(Qt::Key_Return);
    for (const char c : {'e', 'g', 'g', 's'}) {
        QTest::keyClick(fixture.window(), c);
    }
    fixture.settle();
    EXPECT_EQ(ui.text(), QStringLiteral("- milk\n- eggs"));
    // Return on the bullet made by the Return ends the list.
    key(Qt::Key_Return);
    key(Qt::Key_Return);
    // The first Return adds "- " below the eggs and the second takes it away again. The line break
    // stays, so the text ends in an empty line.
    EXPECT_EQ(ui.text(), QStringLiteral("- milk\n- eggs\n"));
}

TEST_F(CallNoteEditorView, TheBridgeReplacesTheTextAsOneUndoStep) {
    ui.setText(QStringLiteral("before"));
    fixture.settle();
    // The bridge must hold the very core that the scene made, since replaceText below works
    // through it.
    ASSERT_EQ(ui.editor().textView(), qobject_cast<CallNoteEditorCore*>(fixture.find(QStringLiteral("callNoteEditorCore"))));
    ASSERT_TRUE(ui.editor().replaceText(QStringLiteral("# After\n- [10:00] x"), 99));
    fixture.settle();
    EXPECT_EQ(ui.text(), QStringLiteral("# After\n- [10:00] x"));
    // The asked position 99 is clamped to the length: 7 for "# After", 1 for the line break and 11
    // for the second line give 19.
    EXPECT_EQ(edit->property("cursorPosition").toInt(), 19);
    EXPECT_DOUBLE_EQ(formatAt(*document(), 0, 3).fontPointSize(), 19);
    key(Qt::Key_Z, Qt::ControlModifier);
    // The undo is a real key press, so this also shows that the model follows a change made by the
    // editor's own undo.
    EXPECT_EQ(ui.text(), QStringLiteral("before"));
}

TEST_F(CallNoteEditorView, OutsideTextWaitsForACompositionAndKeepsTheCaretInside) {
    ui.setText(QStringLiteral("a long first text"));
    fixture.settle();
    // Puts the caret at the very end of the 17 characters, well past the end of the text that will
    // replace them.
    edit->setProperty("cursorPosition", 17);
    // Preedit text is shown but is not part of the document, so "ka" never appears in the compared
    // texts.
    QInputMethodEvent compose(QStringLiteral("ka"), {});
    QGuiApplication::sendEvent(edit, &compose);
    ui.setText(QStringLiteral("short"));
    fixture.settle();
    // Replacing the text now would break the composition, so the model's new text has to wait
    // although the model already holds it.
    EXPECT_EQ(document()->toPlainText(), QStringLiteral("a long first text"));
    // An event with neither preedit nor commit text ends the composition, which lets the waiting
    // text in.
    QInputMethodEvent cancel(QString(), {});
    QGuiApplication::sendEvent(edit, &cancel);
    fixture.settle();
    EXPECT_EQ(document()->toPlainText(), QStringLiteral("short"));
    // The old caret at 17 would lie outside "short", so it is moved to the end, position 5.
    EXPECT_EQ(edit->property("cursorPosition").toInt(), 5);
}

TEST_F(CallNoteEditorView, ADetachedEditorLeavesTheBridgeEmpty) {
    ASSERT_NE(ui.editor().textView(), nullptr);
    // Deleted directly, not through the event loop, so the bridge must have let go of the core by
    // the time the destructor returns.
    delete fixture.findItem(QStringLiteral("editor"));
    EXPECT_EQ(ui.editor().textView(), nullptr);
    // Without a view the call reports failure through its result, so a caller can tell that no
    // text was replaced.
    EXPECT_FALSE(ui.editor().replaceText(QStringLiteral("x"), 0));
}

}  // namespace
}  // namespace orbly::test
