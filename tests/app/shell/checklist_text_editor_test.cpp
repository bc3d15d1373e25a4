#include "app/shell/checklist_text_editor.h"
#include "app/shell/morph_shape_item.h"
#include "corvana/ui/corvana_qml_api.h"
#include "tests/support/qml_test_helper.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QAccessibleActionInterface>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

const QUrl kEditor(QStringLiteral("qrc:/Orbly/App/shell/qml/NoteTextEditor.qml"));

// NoteTextEditor.qml offscreen with the keyboard in its text edit.
class NoteTextEditorTest : public ::testing::Test {
protected:
    QmlFixture& fx() const { return *holder; }

    // A fresh editor each time.
    void load(const QString& text, QVariantMap extra = {}) {
        registerShellQmlTypes();
        edited.clear();
        holder = std::make_unique<QmlFixture>();
        corvana::prepareEngine(fx().engine());
        extra.insert(QStringLiteral("text"), text);
        extra.insert(QStringLiteral("width"), 480);
        extra.insert(QStringLiteral("height"), 320);
        ASSERT_TRUE(fx().load(kEditor, extra)) << fx().errors().toStdString();
        edit = fx().findItem(QStringLiteral("noteTextEdit"));
        checklist = qobject_cast<ChecklistTextEditor*>(fx().find(QStringLiteral("checklist")));
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(checklist, nullptr);
        QObject::connect(checklist, &ChecklistTextEditor::textEdited, [this](const QString& t) { edited.append(t); });
        fx().window()->requestActivate();
        edit->forceActiveFocus();
        fx().settle();
    }

    QString text() const { return edit->property("text").toString(); }
    int cursor() const { return edit->property("cursorPosition").toInt(); }
    void setCursor(int position) { edit->setProperty("cursorPosition", position); }
    void select(int start, int end) { QMetaObject::invokeMethod(edit, "select", Q_ARG(int, start), Q_ARG(int, end)); }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(fx().window(), k, modifiers);
        fx().settle();
    }
    // A point of the text edit in the window.
    QPoint inWindow(QPointF local) const { return edit->mapToScene(local).toPoint(); }
    // The middle of the glyphs of the characters [location, location + 3).
    QPointF boxCentre(int location) const {
        QRectF first;
        QRectF last;
        QMetaObject::invokeMethod(edit, "positionToRectangle", Q_RETURN_ARG(QRectF, first), Q_ARG(int, location));
        QMetaObject::invokeMethod(edit, "positionToRectangle", Q_RETURN_ARG(QRectF, last), Q_ARG(int, location + 3));
        return QPointF((first.x() + last.x()) / 2, first.center().y());
    }
    QRectF glyphs(int location) const {
        QRectF first;
        QRectF last;
        QMetaObject::invokeMethod(edit, "positionToRectangle", Q_RETURN_ARG(QRectF, first), Q_ARG(int, location));
        QMetaObject::invokeMethod(edit, "positionToRectangle", Q_RETURN_ARG(QRectF, last), Q_ARG(int, location + 3));
        return QRectF(first.x(), first.y(), last.x() - first.x(), first.height());
    }
    void undo() {
        QMetaObject::invokeMethod(edit, "undo");
        fx().settle();
    }

    std::unique_ptr<QmlFixture> holder;
    QQuickItem* edit = nullptr;
    ChecklistTextEditor* checklist = nullptr;
    QStringList edited;
};

// The character formats the styling gave one paragraph, by position in the paragraph.
QTextCharFormat formatAt(const QTextBlock& block, int position) {
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        if (position >= range.start && position < range.start + range.length) {
            return range.format;
        }
    }
    return {};
}

// A long note is styled where it is seen: the lines in view when it opens, those scrolled
// to, and the line typed on; the rest waits (styling it all made opening take seconds).
TEST_F(NoteTextEditorTest, ALongNoteIsStyledWhereItIsSeen) {
    QString note;
    for (int line = 0; line < 3000; ++line) {
        note += QStringLiteral("- [x] done %1\n").arg(line);
    }
    load(note);
    QTextDocument* doc = checklist->document();
    const auto styled = [doc](int line) { return !doc->findBlockByNumber(line).layout()->formats().isEmpty(); };
    const int atOpen = checklist->styler()->styledCount();
    EXPECT_TRUE(styled(0)) << "the first lines are styled when they show";
    EXPECT_GT(atOpen, 10);
    EXPECT_LT(atOpen, 200) << "what is out of sight is not styled";
    EXPECT_FALSE(styled(2500));

    // Scrolled to: styled before it is drawn.
    QQuickItem* flick = qobject_cast<QQuickItem*>(fx().root());
    const double y = doc->documentLayout()->blockBoundingRect(doc->findBlockByNumber(2500)).y();
    flick->setProperty("contentY", y);
    fx().settle();
    EXPECT_TRUE(styled(2500));
    EXPECT_FALSE(styled(1500));

    // Typed at the end: the line typed is styled at once.
    setCursor(doc->characterCount() - 1);
    for (const char c : std::string("\n- [x] end")) {
        QKeyEvent press(QEvent::KeyPress, c == '\n' ? Qt::Key_Return : Qt::Key_unknown, Qt::NoModifier,
                        QString(QLatin1Char(c)));
        QCoreApplication::sendEvent(fx().window(), &press);
    }
    fx().settle();
    EXPECT_TRUE(styled(doc->blockCount() - 1));
    EXPECT_TRUE(formatAt(doc->lastBlock(), 3).foreground().color() == checklist->accent());

    // A new look (the accent) styles again what is in view, not the whole note.
    checklist->setAccent(QColor(255, 0, 0));
    EXPECT_TRUE(formatAt(doc->lastBlock(), 3).foreground().color() == QColor(255, 0, 0));
    EXPECT_LT(checklist->styler()->styledCount(), 200);
}

TEST_F(NoteTextEditorTest, TaskLinesAreStyledAsBoxes) {
    struct Case {
        QString line;
        bool task;
        bool checked;
        int box;  // where "[" is
    };
    const std::vector<Case> cases = {
        {QStringLiteral("- [ ]"), true, false, 2},
        {QStringLiteral("- [ ]a"), false, false, 2},
        {QStringLiteral("-[ ]"), false, false, 1},
        {QStringLiteral("- []"), false, false, 2},
        {QStringLiteral("  * [X] word"), true, true, 4},
    };
    QString all;
    for (const Case& c : cases) {
        all += c.line + QLatin1Char('\n');
    }
    load(all);
    QTextBlock block = checklist->document()->firstBlock();
    const QColor accent = checklist->accent();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        ASSERT_EQ(block.text(), c.line);
        const QTextCharFormat box = formatAt(block, c.box);
        EXPECT_EQ(box.hasProperty(QTextFormat::FontFamilies), c.task);
        if (c.task) {
            EXPECT_EQ(box.fontWeight(), QFont::Medium);
            EXPECT_DOUBLE_EQ(box.fontPointSize(), checklist->fontSize() - 0.5);
            EXPECT_EQ(box.foreground().color() == accent, c.checked);
            // The indentation and bullet in the secondary tint.
            EXPECT_EQ(formatAt(block, 0).foreground().color(), checklist->secondaryColor());
            // A ticked line's content struck through, the space after the box untouched.
            EXPECT_EQ(formatAt(block, c.box + 4).fontStrikeOut(), c.checked);
            EXPECT_FALSE(formatAt(block, c.box + 3).fontStrikeOut());
        }
        block = block.next();
    }
}

TEST_F(NoteTextEditorTest, ReturnContinuesOrEndsTheList) {
    struct Case {
        const char* name;
        QString text;
        int start;
        int end;
        QString after;
        int cursor;
    };
    const std::vector<Case> cases = {
        {"continues", QStringLiteral("- [ ] milk"), 10, 10, QStringLiteral("- [ ] milk\n- [ ] "), 17},
        {"keepsIndent", QStringLiteral("  + [x] done"), 12, 12, QStringLiteral("  + [x] done\n  - [ ] "), 21},
        {"endsList", QStringLiteral("a\n- [ ] "), 8, 8, QStringLiteral("a\n"), 2},
        {"midLine", QStringLiteral("- [ ] milk"), 7, 7, QStringLiteral("- [ ] m\nilk"), 8},
        {"selection", QStringLiteral("- [ ] milk"), 6, 10, QStringLiteral("- [ ] \n"), 7},
        {"plainLine", QStringLiteral("hello"), 5, 5, QStringLiteral("hello\n"), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.text);
        select(c.start, c.end);
        key(Qt::Key_Return);
        EXPECT_EQ(text(), c.after);
        EXPECT_EQ(cursor(), c.cursor);
        ASSERT_FALSE(edited.isEmpty());
        EXPECT_EQ(edited.back(), c.after);
        // One undo step takes it back.
        undo();
        EXPECT_EQ(text(), c.text);
    }
}

TEST_F(NoteTextEditorTest, CtrlReturnTicksTheCaretsTaskLine) {
    load(QStringLiteral("plain\n- [ ] milk"));
    setCursor(14);
    key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(text(), QStringLiteral("plain\n- [x] milk"));
    EXPECT_EQ(cursor(), 14);
    key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(text(), QStringLiteral("plain\n- [ ] milk"));
    // Ctrl+Shift+Return always reaches the text edit: the box stays.
    key(Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(text().startsWith(QStringLiteral("plain\n- [ ] mil"))) << text().toStdString();
    // On a plain line nothing is ticked.
    load(QStringLiteral("plain\n- [ ] milk"));
    setCursor(2);
    key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(text().contains(QStringLiteral("- [ ] milk")));
}

TEST_F(NoteTextEditorTest, ClicksOnBoxes) {
    load(QStringLiteral("first line\n- [ ] milk\n- [x] bread"));
    setCursor(3);
    const QPoint box = inWindow(boxCentre(13));
    QTest::mouseClick(fx().window(), Qt::LeftButton, Qt::NoModifier, box);
    fx().settle();
    EXPECT_EQ(text(), QStringLiteral("first line\n- [x] milk\n- [x] bread"));
    EXPECT_EQ(cursor(), 3) << "the click does not move the caret";

    // A Shift-click selects as usual.
    QTest::mouseClick(fx().window(), Qt::LeftButton, Qt::ShiftModifier, box);
    fx().settle();
    EXPECT_EQ(text(), QStringLiteral("first line\n- [x] milk\n- [x] bread"));
    EXPECT_NE(edit->property("selectionStart").toInt(), edit->property("selectionEnd").toInt());

    // 4 points beside the glyphs, on either side: no tick.
    const QRectF glyphs = this->glyphs(24);
    for (const double x : {glyphs.left() - 4, glyphs.right() + 4}) {
        QTest::mouseClick(fx().window(), Qt::LeftButton, Qt::NoModifier,
                          inWindow(QPointF(x, glyphs.center().y())));
        fx().settle();
        EXPECT_EQ(text(), QStringLiteral("first line\n- [x] milk\n- [x] bread")) << x;
    }

    // In a double click only the first click ticks.
    QTest::mouseDClick(fx().window(), Qt::LeftButton, Qt::NoModifier, inWindow(boxCentre(24)));
    fx().settle();
    EXPECT_EQ(text(), QStringLiteral("first line\n- [x] milk\n- [ ] bread"));
}

TEST_F(NoteTextEditorTest, TickingWritesTheMarkAsOneUndoStep) {
    load(QStringLiteral("- [ ] a\n- [X] b"));
    checklist->onToggleBox(2);
    EXPECT_EQ(text(), QStringLiteral("- [x] a\n- [X] b"));
    checklist->onToggleBox(10);
    EXPECT_EQ(text(), QStringLiteral("- [x] a\n- [ ] b"));
    EXPECT_EQ(edited.back(), text());
    undo();
    EXPECT_EQ(text(), QStringLiteral("- [x] a\n- [X] b"));
    undo();
    EXPECT_EQ(text(), QStringLiteral("- [ ] a\n- [X] b"));
    // The text the editor was given is no step of the user's.
    undo();
    EXPECT_EQ(text(), QStringLiteral("- [ ] a\n- [X] b"));
}

TEST_F(NoteTextEditorTest, ThePointingHandShowsOverBoxes) {
    load(QStringLiteral("- [ ] milk"));
    QTest::mouseMove(fx().window(), inWindow(boxCentre(2)));
    fx().settle();
    EXPECT_EQ(edit->cursor().shape(), Qt::PointingHandCursor);
    const QRectF glyphs = this->glyphs(2);
    QTest::mouseMove(fx().window(), inWindow(QPointF(glyphs.right() + 30, glyphs.center().y())));
    fx().settle();
    EXPECT_EQ(edit->cursor().shape(), Qt::IBeamCursor);
}

TEST_F(NoteTextEditorTest, AReplacedHandlerReceivesTheBox) {
    load(QStringLiteral("x\n- [ ] milk"));
    std::vector<qsizetype> boxes;
    checklist->onToggleBox = [&boxes](qsizetype location) { boxes.push_back(location); };
    setCursor(5);
    key(Qt::Key_Return, Qt::ControlModifier);
    QTest::mouseClick(fx().window(), Qt::LeftButton, Qt::NoModifier, inWindow(boxCentre(4)));
    fx().settle();
    EXPECT_EQ(boxes, (std::vector<qsizetype>{4, 4}));
    EXPECT_EQ(text(), QStringLiteral("x\n- [ ] milk"));
}

TEST_F(NoteTextEditorTest, AccessibilityActionsForTheFirstTwentyTaskLines) {
    QString all = QStringLiteral("- [ ] \n- [x] done\n");
    for (int i = 3; i <= 25; ++i) {
        all += QStringLiteral("- [ ] task %1\n").arg(i);
    }
    load(all);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(checklist);
    ASSERT_NE(element, nullptr);
    QAccessibleActionInterface* actions = element->actionInterface();
    ASSERT_NE(actions, nullptr);
    const QStringList names = actions->actionNames();
    ASSERT_EQ(names.size(), 20);
    EXPECT_EQ(names[0], QStringLiteral("Check item"));
    EXPECT_EQ(names[1], QStringLiteral("Uncheck done"));
    EXPECT_EQ(names[19], QStringLiteral("Check task 20"));
    actions->doAction(QStringLiteral("Check item"));
    EXPECT_TRUE(text().startsWith(QStringLiteral("- [x] \n")));
    actions->doAction(QStringLiteral("Check task 21"));  // no action past the twentieth
    EXPECT_TRUE(text().contains(QStringLiteral("- [ ] task 21")));
}

TEST_F(NoteTextEditorTest, OutsideChangesKeepTheSelectionWithinTheText) {
    load(QStringLiteral("hello world"));
    setCursor(11);
    fx().root()->setProperty("text", QStringLiteral("hi"));
    fx().settle();
    EXPECT_EQ(text(), QStringLiteral("hi"));
    EXPECT_EQ(cursor(), 2);
    EXPECT_TRUE(edited.isEmpty()) << "an outside change is not an edit";

    // While an input method composes the change waits; it lands once the composition ends.
    QInputMethodEvent composing(QStringLiteral("ka"), {});
    QCoreApplication::sendEvent(edit, &composing);
    ASSERT_FALSE(edit->property("preeditText").toString().isEmpty());
    fx().root()->setProperty("text", QStringLiteral("outside"));
    fx().settle();
    EXPECT_EQ(text(), QStringLiteral("hi"));
    QInputMethodEvent cancelled;
    QCoreApplication::sendEvent(edit, &cancelled);
    fx().settle();
    EXPECT_EQ(text(), QStringLiteral("outside"));
}

TEST_F(NoteTextEditorTest, TypingReachesTheOwner) {
    load(QString());
    QSignalSpy owner(fx().root(), SIGNAL(textEdited(QString)));
    QTest::keyClick(fx().window(), 'a');
    QTest::keyClick(fx().window(), 'b');
    fx().settle();
    EXPECT_EQ(text(), QStringLiteral("ab"));
    ASSERT_EQ(owner.count(), 2);
    EXPECT_EQ(owner.back().front().toString(), QStringLiteral("ab"));
}

// A key that comes before the note's text is in (that waits for the text edit's width, as
// it is being made) lands after the text, and the owner gets the note with it, not the key
// alone in place of the note.
TEST_F(NoteTextEditorTest, AKeyBeforeTheTextIsLaidOutLandsAfterIt) {
    const QString note = QStringLiteral("Résumé 👍\n- [ ] budget");
    load(QString());
    fx().root()->setProperty("width", 0);
    fx().root()->setProperty("text", note);
    ASSERT_EQ(text(), QString()) << "the text waits for a width";
    QSignalSpy owner(fx().root(), SIGNAL(textEdited(QString)));
    key(Qt::Key_X);
    EXPECT_EQ(text(), note + QStringLiteral("x"));
    ASSERT_FALSE(owner.isEmpty());
    EXPECT_EQ(owner.back().front().toString(), note + QStringLiteral("x"));
}

// What the document cannot hold as it is (a carriage return, a paragraph or line separator,
// a no-break space) reaches the owner unchanged after an edit beside it.
TEST_F(NoteTextEditorTest, AnEditKeepsEveryOtherCharacterExactly) {
    const QString original = QStringLiteral("a\u00A0b\r\nc\u2028d\u2029e\rf\tg");
    const struct {
        int at;  // the caret, in the document
        QString expected;
    } cases[] = {
        {13, original + u'x'},
        {6, QStringLiteral("a\u00A0b\r\nc\u2028xd\u2029e\rf\tg")},
        {0, u'x' + original},
    };
    for (const auto& c : cases) {
        load(original);
        setCursor(c.at);
        QTest::keyClick(fx().window(), 'x');
        fx().settle();
        ASSERT_FALSE(edited.isEmpty());
        EXPECT_EQ(edited.back(), c.expected) << c.at;
        EXPECT_EQ(checklist->text(), c.expected) << c.at;
    }
    // Taking a break out, or putting one in, changes only that break.
    load(original);
    setCursor(4);
    key(Qt::Key_Backspace);
    EXPECT_EQ(edited.back(), QStringLiteral("a\u00A0bc\u2028d\u2029e\rf\tg"));
    key(Qt::Key_Return);
    EXPECT_EQ(edited.back(), QStringLiteral("a\u00A0b\nc\u2028d\u2029e\rf\tg"));
}

TEST_F(NoteTextEditorTest, TextPastTheMaximumIsTakenBackInTheSameUndoStep) {
    load(QStringLiteral("12345678"), {{QStringLiteral("maximumLength"), 10}});
    QSignalSpy limit(fx().root(), SIGNAL(limitReached()));
    QGuiApplication::clipboard()->setText(QStringLiteral("abcdef"));
    setCursor(4);
    key(Qt::Key_V, Qt::ControlModifier);
    // The view shows only what the owner stores: the part that fits.
    EXPECT_EQ(text(), QStringLiteral("1234ab5678"));
    EXPECT_EQ(edited.back(), QStringLiteral("1234ab5678"));
    EXPECT_EQ(cursor(), 6);
    EXPECT_EQ(limit.count(), 1);
    undo();
    EXPECT_EQ(text(), QStringLiteral("12345678"));

    // At the limit a typed key goes nowhere; characters count as the user sees them.
    load(QStringLiteral("\U0001F44D\U0001F3FD"), {{QStringLiteral("maximumLength"), 1}});
    QSignalSpy full(fx().root(), SIGNAL(limitReached()));
    setCursor(4);
    QTest::keyClick(fx().window(), 'z');
    fx().settle();
    EXPECT_EQ(text(), QStringLiteral("\U0001F44D\U0001F3FD"));
    EXPECT_EQ(full.count(), 1);
    EXPECT_TRUE(edited.isEmpty() || edited.back() == QStringLiteral("\U0001F44D\U0001F3FD"));
}

TEST_F(NoteTextEditorTest, ToggleChecklistLine) {
    load(QStringLiteral("milk\n* eggs"));
    setCursor(2);
    QMetaObject::invokeMethod(fx().root(), "toggleChecklistLine");
    EXPECT_EQ(text(), QStringLiteral("- [ ] milk\n* eggs"));
    EXPECT_EQ(cursor(), 8);
    setCursor(13);
    QMetaObject::invokeMethod(fx().root(), "toggleChecklistLine");
    EXPECT_EQ(text(), QStringLiteral("- [ ] milk\n* [ ] eggs"));
    QMetaObject::invokeMethod(fx().root(), "toggleChecklistLine");
    EXPECT_EQ(text(), QStringLiteral("- [ ] milk\neggs"));
}

// The editor made inside a window by a Loader, so a test decides which window is key then.
class NoteTextEditorFocusTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerShellQmlTypes();
        corvana::prepareEngine(fixture.engine());
        ASSERT_TRUE(fixture.loadData(R"(
import QtQuick
import "qrc:/Orbly/App/shell/qml"
Item {
    width: 400; height: 300
    property alias loaderActive: loader.active
    property int request: 0
    Loader {
        id: loader
        objectName: "loader"
        active: false
        anchors.fill: parent
        sourceComponent: NoteTextEditor { focusOnAppear: true; focusRequest: parent ? parent.parent.request : 0 }
    }
})")) << fixture.errors().toStdString();
        other.resize(100, 100);
        other.show();
    }
    QQuickItem* edit() const { return fixture.findItem(QStringLiteral("noteTextEdit")); }
    void activate(QWindow& window) {
        window.requestActivate();
        fixture.settle();
        for (int i = 0; i < 100 && !window.isActive(); ++i) {
            fixture.settle(10);
        }
        ASSERT_TRUE(window.isActive());
    }

    QmlFixture fixture;
    QQuickWindow other;
};

TEST_F(NoteTextEditorFocusTest, AppearingTakesFocusOnlyInTheKeyWindow) {
    activate(other);
    fixture.root()->setProperty("loaderActive", true);
    fixture.settle();
    ASSERT_NE(edit(), nullptr);
    EXPECT_FALSE(edit()->hasFocus()) << "focus is not stolen";
    // Its own window's activation gives it the keyboard: a window manager activates a new
    // window some time after it is shown, and typing then must reach the note.
    activate(*fixture.window());
    EXPECT_TRUE(edit()->hasActiveFocus());

    // A new request focuses it even in a window that is not key: the keyboard is there as
    // soon as the window gets it.
    activate(other);
    fixture.root()->setProperty("request", 1);
    fixture.settle();
    EXPECT_TRUE(edit()->hasFocus());
    activate(*fixture.window());
    EXPECT_TRUE(edit()->hasActiveFocus());

    fixture.root()->setProperty("loaderActive", false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    activate(*fixture.window());
    fixture.root()->setProperty("loaderActive", true);
    fixture.settle();
    ASSERT_NE(edit(), nullptr);
    EXPECT_TRUE(edit()->hasActiveFocus());
}

}  // namespace
}  // namespace orbly::test
