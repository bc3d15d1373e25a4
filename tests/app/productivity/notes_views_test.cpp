/*
 * Drives the notes tab and the note window offscreen and checks what they show against the note
 * store behind them. Each fixture puts texts into the store, builds a model on its actions, loads
 * a small QML wrapper with that model, and lets the view settle before a test reads it. Tests then
 * act through keys, accessibility actions, the model or the store, settle again, and compare the
 * store's text with the items' text, focus and accessible names. Items are found by object name or
 * by walking the visual tree, and some tests also render a second copy of the view to compare with
 * a stored reference image. QML warnings are gathered in a static list for as long as a fixture
 * lives.
 */
#include "app/compose/app_qml_types.h"
#include "app/productivity/note_views_items.h"
#include "app/productivity/note_window_model.h"
#include "app/productivity/scratchpad_tab_model.h"
#include "app/shell/checklist_text_editor.h"
#include "app/shell/notch_overlay.h"
#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_snapshot.h"
#include "tests/app/productivity/notes_fixture.h"
#include "tests/support/qml_test_helper.h"
#include "tests/support/reference_image.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QQmlComponent>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace orbly::testing {
namespace {

// The root declares panelModels and overlay itself so that the loader can set them as initial
// properties, and the view picks them up through its parent. The object name "tab" is how tests
// reach the view to call toggleChecklist, and 560 by 150 is also the size the snapshot is rendered
// at.
const QByteArray tabWrapper = R"(
import QtQuick
import Orbly.App
Rectangle {
    width: 560
    height: 150
    color: "black"
    property QtObject panelModels
    property QtObject overlay
    ScratchpadView { objectName: "tab"; anchors.fill: parent; panelModels: parent.panelModels; overlay: parent.overlay }
})";

// Here the view is the root, so the model is set on it directly. The size matches the 520 by 440
// of the snapshot.
const QByteArray windowWrapper = R"(
import QtQuick
import Orbly.App
NoteWindowView { width: 520; height: 440 }
)";

// The warnings QML prints while a test runs.
class QmlWarnings {
public:
    // The list is static and outlives each test, so it is cleared first, or a test would see the
    // warnings of the one before. Qt takes a plain function pointer as handler, so the lambda can
    // capture nothing and reaches its state through static functions. Keep one instance alive at a
    // time: a second would save this same lambda as the previous handler, and forwarding would
    // then recurse without end.
    QmlWarnings() {
        seen().clear();
        previous() = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            // A warning counts if it names a .qml file or comes from the "qml" category; other
            // warnings are not recorded, so they cannot fail a test.
            if (type == QtWarningMsg && (message.contains(QStringLiteral(".qml")) || QByteArray(context.category) == "qml")) {
                seen().append(message);
            }
            // Every message is passed on, recorded or not, so the test log keeps its usual output.
            previous()(type, context, message);
        });
    }
    ~QmlWarnings() { qInstallMessageHandler(previous()); }
    static QStringList& seen() {
        static QStringList messages;
        return messages;
    }

private:
    static QtMessageHandler& previous() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
};

// Every item of that type under the item, by the visual tree (delegates included).
template <typename T>
void collect(QQuickItem* under, std::vector<T*>& found) {
    // Accepting null lets callers pass a lookup result straight in; the result is then simply
    // empty.
    if (!under) {
        return;
    }
    for (QQuickItem* child : under->childItems()) {
        if (auto* match = qobject_cast<T*>(child)) {
            found.push_back(match);
        }
        // The search goes on below a match too, so nested matches are found, each parent ahead of
        // its descendants. Matches are appended, and whatever the vector already held stays.
        collect(child, found);
    }
}

// Returns the match that comes first in the walk, parents before children, or null when there is
// none.
template <typename T>
T* first(QQuickItem* under) {
    std::vector<T*> found;
    collect(under, found);
    return found.empty() ? nullptr : found.front();
}

// The two marker strings make a failed comparison say whether the item was absent or merely had no
// accessible interface.
QString accessibleName(QQuickItem* item) {
    if (!item) {
        return QStringLiteral("<missing>");
    }
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
    return face ? face->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

// The notes tab offscreen over a real store, handed in as the panel hands it: the
// "scratchpad" entry of the panel models beside the notch overlay.
class NotesTabView : public ::testing::Test {
protected:
    // Runs before load(), so the types are registered and the engine prepared by the time the
    // wrapper is compiled.
    void SetUp() override {
        registerAppQmlTypes();
        registerNotesQmlTypes();
        corvana::prepareEngine(fixture.engine());
    }

    // The order matters: the notes are stored before the model is built on them, and the model is
    // in the map before the QML loads, so the first evaluation of the bindings already finds the
    // "scratchpad" entry. The map holds a bare pointer, and the model stays owned by the tab
    // member. Returns false when the QML fails to load, which tests report with the fixture's
    // errors.
    bool load(const std::vector<QString>& texts) {
        f.setTexts(texts);
        tab = std::make_unique<ScratchpadTabModel>(f.actions());
        models.insert(QStringLiteral("scratchpad"), QVariant::fromValue<QObject*>(tab.get()));
        const bool loaded = fixture.loadData(tabWrapper, {{QStringLiteral("panelModels"), QVariant::fromValue<QObject*>(&models)},
                                                          {QStringLiteral("overlay"), QVariant::fromValue<QObject*>(&overlay)}});
        if (loaded) {
            fixture.settle(20);
        }
        return loaded;
    }
    QQuickItem* item(const char* name) { return fixture.findItem(QString::fromLatin1(name)); }
    // Qt Quick reports an item as invisible when one of its ancestors is hidden, so this covers
    // hidden parents as well. A missing item counts as not shown.
    bool shown(const char* name) {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    QString text(const char* name) {
        QObject* found = fixture.find(QString::fromLatin1(name));
        return found ? found->property("text").toString() : QStringLiteral("<missing>");
    }
    // Gives the visible tabs from left to right. The visual tree need not list delegates in screen
    // order, hence the sort by x, which is relative to the parent and so orders tabs that share
    // one.
    std::vector<NoteTabItem*> tabItems() {
        std::vector<NoteTabItem*> all;
        collect(fixture.window()->contentItem(), all);
        std::vector<NoteTabItem*> found;
        std::copy_if(all.begin(), all.end(), std::back_inserter(found), [](NoteTabItem* tab) { return tab->isVisible(); });
        std::sort(found.begin(), found.end(), [](QQuickItem* a, QQuickItem* b) { return a->x() < b->x(); });
        return found;
    }
    // Searches afresh on each call because selecting another note replaces the editor. Don't keep
    // the result across such a switch.
    ChecklistTextEditor* checklist() {
        return first<ChecklistTextEditor>(fixture.window()->contentItem());
    }
    QQuickItem* textEdit() { return checklist() ? checklist()->textEdit() : nullptr; }

    // Renders a new instance of the wrapper over the same models and overlay, so the picture shows
    // the state the test has reached, not a fresh one. An empty result means a match; otherwise it
    // is the text to print, which is the component's own error when the wrapper doesn't compile.
    QString snapshotMismatch(const QString& reference) {
        QQmlComponent component(&fixture.engine());
        component.setData(tabWrapper, QUrl(QStringLiteral("qrc:/orbly-test/Snapshot.qml")));
        if (!component.isReady()) {
            return component.errorString();
        }
        const QImage fresh = corvana::CorvanaSnapshot::renderToImage(
            component, {{QStringLiteral("panelModels"), QVariant::fromValue<QObject*>(&models)},
                        {QStringLiteral("overlay"), QVariant::fromValue<QObject*>(&overlay)}},
            true, 560, 150, 0.4);
        return test::compareWithReference(fresh, QStringLiteral(ORBLY_REFERENCE_DIR), reference, "ORBLY_UPDATE_REFERENCES");
    }

    // Declared first, so it is built before the other members and destroyed after them, and
    // warnings printed while they come and go are caught too.
    QmlWarnings warnings;
    NotesFixture f;
    NotchOverlay overlay;
    QQmlPropertyMap models;
    // Built on the actions of f, so it is declared after f and destroyed before it.
    std::unique_ptr<ScratchpadTabModel> tab;
    // Declared last so that the QML is torn down first, while the models and the overlay it refers
    // to still exist.
    test::QmlFixture fixture;
};

// An empty text still makes one note. A single note needs no tabs, and with nothing typed the
// placeholder shows and the count is 0.
TEST_F(NotesTabView, OneNoteShowsThePlaceholderWithoutTabs) {
    ASSERT_TRUE(load({QString()})) << fixture.errors().toStdString();
    EXPECT_FALSE(shown("noteTabsBar"));
    EXPECT_TRUE(shown("notePlaceholder"));
    EXPECT_EQ(text("notePlaceholder"), QStringLiteral("Jot something down… it's saved automatically."));
    EXPECT_EQ(text("noteStatus"), QStringLiteral("0 characters"));
    EXPECT_EQ(accessibleName(item("newNoteButton")), QStringLiteral("New Note (Ctrl+N)"));
    EXPECT_EQ(accessibleName(item("checklistButton")),
              QStringLiteral("Make this line a checklist item (Ctrl+Return checks it)"));
    EXPECT_EQ(accessibleName(item("windowButton")), QStringLiteral("Open in Window"));
    EXPECT_EQ(accessibleName(item("moreButton")), QStringLiteral("More note actions"));
    QStringList faces;
    // The titles come in the order of the object tree, so this checks the sequence of the buttons
    // along with their wording.
    for (QObject* face : item("sideColumn")->findChildren<QObject*>(QStringLiteral("sideButtonTitle"))) {
        faces.append(face->property("text").toString());
    }
    EXPECT_EQ(faces, (QStringList{QStringLiteral("New"), QStringLiteral("Checklist"), QStringLiteral("Window")}));
    ASSERT_NE(checklist(), nullptr);
    // The tab's editor uses size 12, while the note window's uses 13.
    EXPECT_EQ(checklist()->fontSize(), 12);
    EXPECT_EQ(checklist()->accessibilityLabel(), QStringLiteral("New Note"));
    EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join(QLatin1Char('\n')).toStdString();

    // The warnings were checked above, before this second copy of the view is created.
    const QString failure = snapshotMismatch(QStringLiteral("notes-tab-one-note.png"));
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}

// The tab's title is the first line without its heading mark, so "# Groceries" gives "Groceries".
// Without a selection being made, the first note is the selected one.
TEST_F(NotesTabView, ThreeNotesShowTheTabsAndTheSelectedNote) {
    ASSERT_TRUE(load({QStringLiteral("# Groceries\n- [x] milk\n- [ ] eggs"), QStringLiteral("Call the bank"),
                      QStringLiteral("Ideas")}))
        << fixture.errors().toStdString();
    EXPECT_TRUE(shown("noteTabsBar"));
    EXPECT_EQ(accessibleName(item("noteTabsBar")), QStringLiteral("Notes"));
    const std::vector<NoteTabItem*> tabs = tabItems();
    ASSERT_EQ(tabs.size(), 3u);
    EXPECT_EQ(accessibleName(tabs[0]), QStringLiteral("Groceries"));
    EXPECT_EQ(accessibleName(tabs[1]), QStringLiteral("Call the bank"));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(tabs[0])->state().selected);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(tabs[1])->state().selected);
    EXPECT_FALSE(shown("notePlaceholder"));
    // A note with checklist items shows its progress in place of the character count: one of the
    // two items is ticked.
    EXPECT_EQ(text("noteStatus"), QStringLiteral("1 of 2 done"));
    ASSERT_NE(checklist(), nullptr);
    // The editor's document holds the raw note text, including the heading and checklist marks.
    EXPECT_EQ(checklist()->document()->toPlainText(), f.note(0).text);
    EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join(QLatin1Char('\n')).toStdString();

    // Pressing a tab selects its note and makes a new editor for it.
    QAccessible::queryAccessibleInterface(tabs[2])->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    // The editor is replaced during this wait, so the lookups below must come after it.
    fixture.settle(20);
    EXPECT_EQ(f.store->book().selectedID(), f.note(2).id);
    ASSERT_NE(checklist(), nullptr);
    EXPECT_EQ(checklist()->document()->toPlainText(), QStringLiteral("Ideas"));
    EXPECT_EQ(text("noteStatus"), QStringLiteral("5 characters"));

    const QString failure = snapshotMismatch(QStringLiteral("notes-tab-three-notes.png"));
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}

// The status column is narrow: a long count and the notices wrap instead of being cut.
TEST_F(NotesTabView, LongStatusesWrapInsteadOfBeingCut) {
    // Five characters repeated 20,000 times make 100,000, exactly the limit that the notice below
    // names, and so the longest count to fit.
    ASSERT_TRUE(load({QStringLiteral("word ").repeated(20'000)})) << fixture.errors().toStdString();
    QQuickItem* status = item("noteStatus");
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(text("noteStatus").endsWith(QStringLiteral(" characters")));
    EXPECT_FALSE(status->property("truncated").toBool()) << text("noteStatus").toStdString();
    // Raises the limit notice directly, without having to type past the limit.
    f.store->refuseOverLimit(f.note(0).id);
    fixture.settle(10);
    EXPECT_EQ(text("noteStatus"), QStringLiteral("Notes hold up to 100,000 characters"));
    EXPECT_FALSE(status->property("truncated").toBool());
    // The row stays inside the column, below the buttons.
    QQuickItem* column = item("sideColumn");
    // Both rectangles are mapped into the column's coordinates, since the status and the button
    // may have different parents.
    const QRectF row = status->mapRectToItem(column, QRectF(0, 0, status->width(), status->height()));
    // Half a pixel of slack absorbs rounding in the layout.
    EXPECT_LE(row.bottom(), column->height() + 0.5);
    // Just the button's bottom edge matters, so a width of 1 is enough.
    EXPECT_GE(row.top(), item("windowButton")->mapRectToItem(column, QRectF(0, 0, 1, item("windowButton")->height())).bottom());
}

// Removing one of two notes leaves a single one, which brings the view back to the state without
// tabs.
TEST_F(NotesTabView, DeletingThroughATabsActionRemovesTheBar) {
    ASSERT_TRUE(load({QStringLiteral("first"), QStringLiteral("second")})) << fixture.errors().toStdString();
    std::vector<NoteTabItem*> tabs = tabItems();
    ASSERT_EQ(tabs.size(), 2u);
    QAccessibleInterface* second = QAccessible::queryAccessibleInterface(tabs[1]);
    ASSERT_NE(second->actionInterface(), nullptr);
    EXPECT_TRUE(second->actionInterface()->actionNames().contains(QStringLiteral("Open in Window")));
    // Custom actions are run by name, so this text must match the one the tab offers.
    second->actionInterface()->doAction(QStringLiteral("Delete Note"));
    fixture.settle(20);
    ASSERT_EQ(f.store->book().notes().size(), 1u);
    EXPECT_EQ(f.note(0).text, QStringLiteral("first"));
    EXPECT_FALSE(shown("noteTabsBar"));
}

TEST_F(NotesTabView, TypingWritesTheSelectedNote) {
    ASSERT_TRUE(load({QString()})) << fixture.errors().toStdString();
    ASSERT_NE(textEdit(), nullptr);
    // Key events go to the window, which hands them to the item with active focus, so the editor
    // needs it before the first key.
    textEdit()->forceActiveFocus();
    for (const char c : std::string("milk")) {
        QTest::keyClick(fixture.window(), c);
    }
    fixture.settle(10);
    // Read from the store, which shows that the typing went through the model and did not stay in
    // the editor.
    EXPECT_EQ(f.note(0).text, QStringLiteral("milk"));
    EXPECT_FALSE(shown("notePlaceholder"));
    EXPECT_EQ(text("noteStatus"), QStringLiteral("4 characters"));
}

// Checklist turns the caret's line when the editor has the keyboard; with the keyboard
// elsewhere it turns the last line and hands the keyboard to the editor.
TEST_F(NotesTabView, ChecklistTurnsTheCaretsLineOrTheLastOne) {
    ASSERT_TRUE(load({QStringLiteral("milk\neggs\ntea")})) << fixture.errors().toStdString();
    QQuickItem* edit = textEdit();
    ASSERT_NE(edit, nullptr);
    edit->forceActiveFocus();
    // "milk" and its line break take positions 0 to 4, so 6 lies inside "eggs", the middle line. A
    // result on that line can't be mistaken for the fallback to the last one.
    edit->setProperty("cursorPosition", 6);
    fixture.settle(10);
    // Without focus the call below would turn "tea" instead, so the test stops here if the focus
    // is missing.
    ASSERT_TRUE(edit->hasActiveFocus());
    // Calls the view's function directly, which leaves the focus in the editor; a press on the
    // button is tried further down.
    QMetaObject::invokeMethod(fixture.find(QStringLiteral("tab")), "toggleChecklist");
    fixture.settle(10);
    EXPECT_EQ(f.note(0).text, QStringLiteral("milk\n- [ ] eggs\ntea"));

    // The bar serves just as another place for the focus, so that the editor loses it; the
    // assertion below confirms that it did.
    item("noteTabsBar")->forceActiveFocus();
    fixture.settle(10);
    ASSERT_FALSE(edit->hasActiveFocus());
    QAccessible::queryAccessibleInterface(item("checklistButton"))->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    fixture.settle(20);
    // The caret was left in the second line, yet the last line is turned, because the editor
    // lacked the keyboard when the button was pressed.
    EXPECT_EQ(f.note(0).text, QStringLiteral("milk\n- [ ] eggs\n- [ ] tea"));
    EXPECT_TRUE(textEdit()->hasActiveFocus());

    // After a switch of notes the new note's editor is the one asked.
    f.store->addNote(QStringLiteral("alpha\nbeta"));
    fixture.settle(20);
    // Proves that the editor was replaced, so the call below would miss the new note if the view
    // still held the old editor.
    ASSERT_NE(textEdit(), edit);
    textEdit()->forceActiveFocus();
    textEdit()->setProperty("cursorPosition", 0);
    fixture.settle(10);
    QMetaObject::invokeMethod(fixture.find(QStringLiteral("tab")), "toggleChecklist");
    fixture.settle(10);
    // The caret stood in the first line, so "alpha" is turned and "beta", the last line, stays as
    // it was.
    EXPECT_EQ(f.note(1).text, QStringLiteral("- [ ] alpha\nbeta"));
}

// The panel's focus request and the view's own add up: either one hands the editor the
// keyboard; Ctrl+Shift+L is the Checklist button.
TEST_F(NotesTabView, FocusRequestsAndTheChecklistShortcutReachTheEditor) {
    ASSERT_TRUE(load({QStringLiteral("milk\neggs")})) << fixture.errors().toStdString();
    item("noteTabsBar")->forceActiveFocus();
    fixture.settle(10);
    ASSERT_FALSE(textEdit()->hasActiveFocus());
    // The request comes from the overlay, outside the view, and still ends at the text editor.
    overlay.requestFocus();
    fixture.settle(20);
    EXPECT_TRUE(textEdit()->hasActiveFocus());

    // The caret goes to the first line so that the result differs from turning the last one.
    textEdit()->setProperty("cursorPosition", 0);
    QTest::keyClick(fixture.window(), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    fixture.settle(10);
    EXPECT_EQ(f.note(0).text, QStringLiteral("- [ ] milk\neggs"));
}

// Selecting a tab past the bar's right edge scrolls it into view.
TEST_F(NotesTabView, TheSelectedTabScrollsIntoView) {
    // Ten long titles are wider together than the 560 pixels of the view, so the last tab starts
    // out beyond the right edge.
    std::vector<QString> texts;
    for (int i = 1; i <= 10; ++i) {
        texts.push_back(QStringLiteral("A rather long note title %1").arg(i));
    }
    ASSERT_TRUE(load(texts)) << fixture.errors().toStdString();
    auto* bar = qobject_cast<QQuickItem*>(item("noteTabsBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->property("contentX").toDouble(), 0);
    // Selects through the model, not by pressing the tab, so the scrolling has to follow from the
    // change of selection.
    tab->select(NotesFixture::idText(f.note(9).id));
    // A longer wait than elsewhere, so that the scrolling has come to rest before contentX is
    // read.
    fixture.settle(400);
    const std::vector<NoteTabItem*> tabs = tabItems();
    // Tabs scrolled out of sight still count as visible items, so all ten are found.
    ASSERT_EQ(tabs.size(), 10u);
    const double contentX = bar->property("contentX").toDouble();
    EXPECT_GT(contentX, 0);
    // A tab's x and contentX share the coordinates of the scrolled content. Together the two
    // checks demand that both edges of the tab lie inside the visible part.
    EXPECT_GE(tabs[9]->x(), contentX);
    EXPECT_LE(tabs[9]->x() + tabs[9]->width(), contentX + bar->width() + 0.5);
}

// Ten notes are the limit. The button is then disabled, and its accessible name gives the reason
// in place of the shortcut.
TEST_F(NotesTabView, TenNotesDisableNew) {
    std::vector<QString> texts;
    for (int i = 1; i <= 10; ++i) {
        texts.push_back(QStringLiteral("note %1").arg(i));
    }
    ASSERT_TRUE(load(texts)) << fixture.errors().toStdString();
    EXPECT_FALSE(item("newNoteButton")->isEnabled());
    EXPECT_EQ(accessibleName(item("newNoteButton")), QStringLiteral("Up to 10 notes"));
    EXPECT_EQ(tabItems().size(), 10u);
}

// A note window's content offscreen over its model.
class NoteWindowViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerAppQmlTypes();
        registerNotesQmlTypes();
        corvana::prepareEngine(fixture.engine());
    }
    // Stores a single note and builds the model for its id, so the model has to exist before the
    // QML receives it as an initial property. Returns false when loading fails.
    bool load(const QString& text) {
        f.setTexts({text});
        model = std::make_unique<NoteWindowModel>(f.note(0).id, f.actions());
        const bool loaded = fixture.loadData(windowWrapper, {{QStringLiteral("model"), QVariant::fromValue<QObject*>(model.get())}});
        if (loaded) {
            fixture.settle(20);
        }
        return loaded;
    }
    QString text(const char* name) {
        QObject* found = fixture.find(QString::fromLatin1(name));
        return found ? found->property("text").toString() : QStringLiteral("<missing>");
    }

    QmlWarnings warnings;
    NotesFixture f;
    std::unique_ptr<NoteWindowModel> model;
    // Destroyed before the model, which the loaded view still points to.
    test::QmlFixture fixture;
};

// Follows one window through several states of its note: a checklist, plain text, empty, and the
// checklist again for the picture.
TEST_F(NoteWindowViewTest, ShowsTheToolbarAboveTheEditor) {
    ASSERT_TRUE(load(QStringLiteral("Packing\n- [x] passport\n- [ ] charger"))) << fixture.errors().toStdString();
    EXPECT_EQ(text("windowChecklistTitle"), QStringLiteral("Checklist"));
    EXPECT_EQ(text("windowNoteStatus"), QStringLiteral("1 of 2 done"));
    QQuickItem* more = fixture.findItem(QStringLiteral("windowMoreButton"));
    ASSERT_NE(more, nullptr);
    EXPECT_TRUE(more->isEnabled());
    EXPECT_EQ(accessibleName(more), QStringLiteral("More"));
    EXPECT_EQ(accessibleName(fixture.findItem(QStringLiteral("windowChecklistButton"))),
              QStringLiteral("Turn the current line into a checklist item (Ctrl+Return checks it)"));
    auto* editor = first<ChecklistTextEditor>(fixture.window()->contentItem());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->document()->toPlainText(), f.note(0).text);
    EXPECT_EQ(editor->fontSize(), 13);
    // The accessible label is the note's title, here its first line.
    EXPECT_EQ(editor->accessibilityLabel(), QStringLiteral("Packing"));
    EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join(QLatin1Char('\n')).toStdString();

    // The panel's edits reach the window at once.
    NoteBook book = f.store->book();
    // The book is a copy, so an edit reaches the store, and through it the window, with setBook().
    book.setText(u"Packing list", f.note(0).id);
    f.store->setBook(book);
    fixture.settle(10);
    EXPECT_EQ(editor->document()->toPlainText(), QStringLiteral("Packing list"));
    // "Packing list" has 7 + 1 + 4 = 12 characters, and without checklist items the status goes
    // back to counting them.
    EXPECT_EQ(text("windowNoteStatus"), QStringLiteral("12 characters"));

    book.setText(u"", f.note(0).id);
    f.store->setBook(book);
    fixture.settle(10);
    // An empty note leaves the More button nothing to act on, so it is disabled.
    EXPECT_FALSE(more->isEnabled());

    QQmlComponent component(&fixture.engine());
    component.setData(windowWrapper, QUrl(QStringLiteral("qrc:/orbly-test/Snapshot.qml")));
    // The note was emptied above, so the checklist text is put back before rendering; the
    // reference would otherwise be compared with an empty window.
    book.setText(u"Packing\n- [x] passport\n- [ ] charger", f.note(0).id);
    f.store->setBook(book);
    const QImage fresh = corvana::CorvanaSnapshot::renderToImage(
        component, {{QStringLiteral("model"), QVariant::fromValue<QObject*>(model.get())}}, true, 520, 440, 0.4);
    const QString failure =
        test::compareWithReference(fresh, QStringLiteral(ORBLY_REFERENCE_DIR), QStringLiteral("note-window.png"),
                                   "ORBLY_UPDATE_REFERENCES");
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}

TEST_F(NoteWindowViewTest, ChecklistTurnsTheCaretsLineOrTheLastOne) {
    ASSERT_TRUE(load(QStringLiteral("one\ntwo\nthree"))) << fixture.errors().toStdString();
    auto* editor = first<ChecklistTextEditor>(fixture.window()->contentItem());
    ASSERT_NE(editor, nullptr);
    QQuickItem* edit = editor->textEdit();
    edit->forceActiveFocus();
    // Position 1 lies inside "one", the first line, well away from the last line that serves as
    // the fallback.
    edit->setProperty("cursorPosition", 1);
    fixture.settle(10);
    QTest::keyClick(fixture.window(), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    fixture.settle(10);
    EXPECT_EQ(f.note(0).text, QStringLiteral("- [ ] one\ntwo\nthree"));
    // The editor already had the keyboard, so the model was not asked to move the focus.
    EXPECT_EQ(model->focusRequest(), 0);

    // Takes the focus away from the editor to reach the other case, in which the last line is
    // turned.
    fixture.findItem(QStringLiteral("windowMoreButton"))->forceActiveFocus();
    fixture.settle(10);
    ASSERT_FALSE(edit->hasActiveFocus());
    QAccessible::queryAccessibleInterface(fixture.findItem(QStringLiteral("windowChecklistButton")))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    fixture.settle(20);
    EXPECT_EQ(f.note(0).text, QStringLiteral("- [ ] one\ntwo\n- [ ] three"));
    // This time the editor lacked the keyboard, so the count of requests went up by one, and the
    // view answered it by focusing the editor.
    EXPECT_EQ(model->focusRequest(), 1);
    // The note was not switched, so the editor found at the start is still the one in use.
    EXPECT_TRUE(edit->hasActiveFocus());
}

}  // namespace
}  // namespace orbly::testing
