/*
 * Checks the notes tab and the single-note window as two views over one note store. A test
 * typically fills the fixture's store with texts, builds a model from the fixture's actions, then
 * drives the model or the store. Results are read from the model, from the book, or from what the
 * fixture recorded: menus, beeps, shelved files, opened and closed windows. A change made directly
 * in the store must show in a model that already exists, so the tests mix both routes. The notes
 * are addressed by id, as a Uuid or as its text, and not by position.
 */
#include "app/productivity/note_window_model.h"
#include "app/productivity/scratchpad_tab_model.h"
#include "tests/app/productivity/notes_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace orbly::testing {
namespace {

// Two of the five are ticked, one with a small x and one with a capital X, so "2 of 5 done" comes
// out only if both spellings count.
const QString fiveTasks = QStringLiteral("- [x] milk\n- [ ] eggs\n- [X] bread\n- [ ] tea\n- [ ] rice");

// Fills the book to its limit, where canAdd() turns false and newNote() changes nothing. The first
// text, "note 1", is the source of the six characters and the label expected for the selected
// note.
std::vector<QString> tenTexts() {
    std::vector<QString> texts;
    for (int i = 1; i <= 10; ++i) {
        texts.push_back(QStringLiteral("note %1").arg(i));
    }
    return texts;
}

TEST(ScratchpadTabModel, WhatTheTabShowsFollowsTheBook) {
    struct Case {
        const char* name;
        std::vector<QString> texts;
        bool showsTabs;
        bool placeholder;
        QString status;
        bool canAdd;
        QString newHelp;
        QString label;
    };
    // Status and label describe the selected note, which is the first one after setTexts, and not
    // the whole book. With three notes the count is that of "# Groceries\nmilk" alone: 11 + 1 + 4
    // = 16, so markup and the line break count even though the label drops the "# ". A note with
    // tasks reports its progress in place of a character count.
    const std::vector<Case> cases = {
        {"one empty note", {QString()}, false, true, QStringLiteral("0 characters"), true,
         QStringLiteral("New Note (Ctrl+N)"), QStringLiteral("New Note")},
        {"one character", {QStringLiteral("a")}, false, false, QStringLiteral("1 character"), true,
         QStringLiteral("New Note (Ctrl+N)"), QStringLiteral("a")},
        {"two of five ticked", {fiveTasks}, false, false, QStringLiteral("2 of 5 done"), true,
         QStringLiteral("New Note (Ctrl+N)"), QStringLiteral("milk")},
        {"three notes", {QStringLiteral("# Groceries\nmilk"), QStringLiteral("b"), QStringLiteral("c")}, true, false,
         QStringLiteral("16 characters"), true, QStringLiteral("New Note (Ctrl+N)"), QStringLiteral("Groceries")},
        {"ten notes", tenTexts(), true, false, QStringLiteral("6 characters"), false, QStringLiteral("Up to 10 notes"),
         QStringLiteral("note 1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotesFixture f;
        f.setTexts(c.texts);
        ScratchpadTabModel tab(f.actions());
        EXPECT_EQ(tab.showsTabs(), c.showsTabs);
        EXPECT_EQ(tab.showsPlaceholder(), c.placeholder);
        EXPECT_EQ(tab.statusText(), c.status);
        EXPECT_EQ(tab.canAdd(), c.canAdd);
        EXPECT_EQ(tab.newHelp(), c.newHelp);
        EXPECT_EQ(tab.editorLabel(), c.label);
        // The list has its entry even for a single note, when showsTabs() is false.
        EXPECT_EQ(tab.tabs().size(), qsizetype(c.texts.size()));
    }
}

TEST(ScratchpadTabModel, TabsCarryTitlesAndTheSelection) {
    NotesFixture f;
    // A title is the first line that has text, without its Markdown marks. The first note loses
    // its task box; the second loses two blank lines, the indent and the quote mark; the empty
    // third falls back to "New Note".
    f.setTexts({QStringLiteral("- [ ] call the bank"), QStringLiteral("\n\n  > quoted first line"), QString()});
    ScratchpadTabModel tab(f.actions());
    const QVariantList tabs = tab.tabs();
    ASSERT_EQ(tabs.size(), 3);
    EXPECT_EQ(tabs[0].toMap()[QStringLiteral("title")].toString(), QStringLiteral("call the bank"));
    EXPECT_EQ(tabs[1].toMap()[QStringLiteral("title")].toString(), QStringLiteral("quoted first line"));
    EXPECT_EQ(tabs[2].toMap()[QStringLiteral("title")].toString(), QStringLiteral("New Note"));
    EXPECT_TRUE(tabs[0].toMap()[QStringLiteral("selected")].toBool());
    EXPECT_FALSE(tabs[2].toMap()[QStringLiteral("selected")].toBool());

    // Moves the selection to the empty third note, which is why the placeholder now shows.
    tab.select(NotesFixture::idText(f.note(2).id));
    EXPECT_EQ(tab.selectedIndex(), 2);
    EXPECT_TRUE(tab.tabs()[2].toMap()[QStringLiteral("selected")].toBool());
    EXPECT_TRUE(tab.showsPlaceholder());
}

// The note menus: what each offers and when it is enabled, in the tab's context menu
// (with Open in Window) and the More menu (without).
TEST(ScratchpadTabModel, MenusOfferTheRightEntries) {
    struct Case {
        const char* name;
        std::vector<QString> texts;
        bool shelfPresent;
        bool jarOn;
        QStringList tabMenu;
        bool copy;
        bool exporting;
        bool last;
    };
    const QString open = QStringLiteral("Open in Window"), copy = QStringLiteral("Copy Note"),
                  exportTo = QStringLiteral("Export to Shelf"), clear = QStringLiteral("Clear Note"),
                  remove = QStringLiteral("Delete Note"), line = QStringLiteral("—");
    // Copy needs text in the note. Export needs text, a shelf service and the shelf jar switched
    // on, so dropping any one of the three disables it while the entry stays in the list. The last
    // entry depends on the number of notes: a single note can only be cleared, and only if it has
    // text, while one of several can be deleted even when empty.
    const std::vector<Case> cases = {
        {"one empty note", {QString()}, true, true, {open, copy, exportTo, line, clear}, false, false, false},
        {"one note with text", {QStringLiteral("hi")}, true, true, {open, copy, exportTo, line, clear}, true, true, true},
        {"two notes, the first empty", {QString(), QStringLiteral("b")}, true, true, {open, copy, exportTo, line, remove},
         false, false, true},
        {"the shelf jar off", {QStringLiteral("hi")}, true, false, {open, copy, exportTo, line, clear}, true, false, true},
        {"no shelf service", {QStringLiteral("hi")}, false, true, {open, copy, exportTo, line, clear}, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotesFixture f;
        f.setTexts(c.texts);
        f.shelfPresent = c.shelfPresent;
        f.shelfJarOn = c.jarOn;
        ScratchpadTabModel tab(f.actions());
        // The first note is also the selected one, so the More menu, which takes no id, describes
        // the same note and the two lists can be compared.
        const Uuid first = f.note(0).id;
        const QList<NoteMenuEntry> menu = tab.tabMenu(first);
        EXPECT_EQ(titles(menu), c.tabMenu);
        EXPECT_EQ(entry(menu, NoteActions::copyID).enabled, c.copy);
        EXPECT_EQ(entry(menu, NoteActions::exportID).enabled, c.exporting);
        EXPECT_EQ(menu.back().enabled, c.last);
        EXPECT_TRUE(menu.back().destructive);
        // The More menu is the same list without Open in Window.
        QStringList more = c.tabMenu;
        more.removeFirst();
        EXPECT_EQ(titles(tab.moreMenu()), more);
        EXPECT_EQ(entry(tab.moreMenu(), NoteActions::exportID).enabled, c.exporting);
    }
}

TEST(ScratchpadTabModel, CopyShowsCopiedForOnePointTwoSeconds) {
    NotesFixture f;
    f.setTexts({fiveTasks});
    ScratchpadTabModel tab(f.actions());
    tab.showMoreMenu(0, 0);
    ASSERT_EQ(f.menus.size(), 1u);
    // Stands for the user picking Copy in the recorded menu.
    f.menus.back().act(NoteActions::copyID);
    EXPECT_EQ(f.clipboard.string(), fiveTasks);
    EXPECT_EQ(tab.statusText(), QStringLiteral("Copied"));
    // At 1.1 s the notice must still be up, and 0.1 s later, at 1.2 s, the task count must be
    // back, so the two steps pin the end from both sides.
    f.advance(1.1);
    EXPECT_EQ(tab.statusText(), QStringLiteral("Copied"));
    f.advance(0.1);
    EXPECT_EQ(tab.statusText(), QStringLiteral("2 of 5 done"));
}

TEST(ScratchpadTabModel, ExportPutsTheFileOnTheShelfOrBeeps) {
    struct Case {
        const char* name;
        bool blocked;
        int beeps;
        std::size_t shelved;
    };
    for (const Case& c : {Case{"written", false, 0, 1}, Case{"failing", true, 1, 0}}) {
        SCOPED_TRACE(c.name);
        NotesFixture f;
        f.setTexts({QStringLiteral("Groceries\nmilk")});
        if (c.blocked) {
            f.blockExports();
        }
        ScratchpadTabModel tab(f.actions());
        tab.trigger(f.note(0).id, NoteActions::exportID);
        EXPECT_EQ(f.beeps, c.beeps);
        // Ends the test on a wrong count, because the lines below index into the list.
        ASSERT_EQ(f.shelf.added.size(), c.shelved);
        if (c.shelved) {
            ASSERT_EQ(f.shelf.added[0].size(), 1u);
            const std::filesystem::path file(f.shelf.added[0][0].toStdString());
            EXPECT_EQ(file.filename(), "Groceries.md");
            EXPECT_EQ(file.parent_path(), f.store->outputFolder());
        }
    }
}

TEST(ScratchpadTabModel, ClearEmptiesTheOnlyNoteAndDeleteRemovesOne) {
    NotesFixture f;
    f.setTexts({QStringLiteral("only")});
    ScratchpadTabModel tab(f.actions());
    const Uuid only = f.note(0).id;
    // Clearing keeps the note and its id and closes no window; deleting, further down, removes the
    // note and reports its id in closed.
    tab.trigger(only, NoteActions::clearID);
    ASSERT_EQ(f.store->book().notes().size(), 1u);
    EXPECT_EQ(f.note(0).id, only);
    EXPECT_TRUE(f.note(0).text.isEmpty());
    EXPECT_TRUE(f.closed.empty());

    f.store->addNote(QStringLiteral("second"));
    ASSERT_TRUE(tab.showsTabs());
    const Uuid second = f.note(1).id;
    // This route names the entry by its title, where trigger() takes the entry's id.
    tab.performTabAction(NotesFixture::idText(second), QStringLiteral("Delete Note"));
    EXPECT_EQ(f.store->book().notes().size(), 1u);
    EXPECT_FALSE(tab.showsTabs());
    EXPECT_EQ(f.closed, std::vector<Uuid>{second});

    tab.performTabAction(NotesFixture::idText(only), QStringLiteral("Open in Window"));
    EXPECT_EQ(f.opened, std::vector<Uuid>{only});
}

TEST(ScratchpadTabModel, NewAddsASelectedNoteAndAsksForFocus) {
    NotesFixture f;
    ScratchpadTabModel tab(f.actions());
    QSignalSpy focus(&tab, &ScratchpadTabModel::localFocusChanged);
    // The fixture starts with one note, so this makes two. The new one goes to the end and is
    // selected.
    tab.newNote();
    EXPECT_EQ(f.store->book().notes().size(), 2u);
    EXPECT_EQ(f.store->book().selectedID(), f.note(1).id);
    EXPECT_EQ(tab.localFocus(), 1);

    f.setTexts(tenTexts());
    // A copy taken at the limit of ten, to compare with the book after the refused add.
    const NoteBook full = f.store->book();
    tab.newNote();
    EXPECT_EQ(f.store->book(), full);
}

// Without a focused editor, Checklist turns the last line into a task line (and back) and
// asks for the editor.
TEST(ScratchpadTabModel, ChecklistWithoutTheEditorConvertsTheLastLine) {
    NotesFixture f;
    f.setTexts({QStringLiteral("shopping\nmilk")});
    ScratchpadTabModel tab(f.actions());
    // Null means there is no editor and so no cursor to go by. The focus value counts requests: it
    // goes to 1 and then 2, so a repeated request is still a change that can be noticed.
    tab.toggleChecklist(nullptr);
    EXPECT_EQ(tab.text(), QStringLiteral("shopping\n- [ ] milk"));
    EXPECT_EQ(tab.localFocus(), 1);
    tab.toggleChecklist(nullptr);
    EXPECT_EQ(tab.text(), QStringLiteral("shopping\nmilk"));
    EXPECT_EQ(tab.localFocus(), 2);
}

// The editor writes into the note it was made for, even once another is selected.
TEST(ScratchpadTabModel, WritesGoToTheEditorsNote) {
    NotesFixture f;
    f.setTexts({QStringLiteral("a"), QStringLiteral("b")});
    ScratchpadTabModel tab(f.actions());
    const QString first = NotesFixture::idText(f.note(0).id);
    tab.select(NotesFixture::idText(f.note(1).id));
    // The second note is selected by now. A write that went by the selection would overwrite "b",
    // and one that selected its target would move the user back to the first tab.
    tab.writeText(first, QStringLiteral("a, edited"));
    EXPECT_EQ(f.note(0).text, QStringLiteral("a, edited"));
    EXPECT_EQ(f.note(1).text, QStringLiteral("b"));
    EXPECT_EQ(f.store->book().selectedID(), f.note(1).id);
}

TEST(ScratchpadTabModel, SelectingATabIsSavedWithTheBook) {
    NotesFixture f;
    f.setTexts({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    ScratchpadTabModel tab(f.actions());
    const Uuid third = f.note(2).id;
    tab.select(NotesFixture::idText(third));
    // Puts the selection on disk before a second store reads the same folder; a write still
    // waiting would not be seen there.
    f.store->flush();

    AppScratchpadStore::Environment again;
    again.dataFolder = f.dir.path();
    AppScratchpadStore reloaded(std::move(again));
    EXPECT_EQ(reloaded.book().selectedID(), third);
    EXPECT_EQ(reloaded.book().notes().size(), 3u);
}

TEST(NoteWindowModel, TitleStatusAndMoreFollowTheNote) {
    NotesFixture f;
    const QString longLine = QStringLiteral("A first line that runs on for well over forty characters");
    f.setTexts({longLine + QStringLiteral("\nmore"), QStringLiteral("other")});
    NoteWindowModel window(f.note(0).id, f.actions());
    // The first line has 56 characters. The title keeps 39, which ends right after "over", and
    // adds the ellipsis, 40 in all.
    EXPECT_EQ(window.title(), longLine.left(39) + QStringLiteral("…"));
    EXPECT_EQ(window.title().size(), 40);
    EXPECT_TRUE(window.moreEnabled());
    // The window offers neither Clear nor Delete. The extra parentheses keep the macro from
    // splitting its arguments at the comma inside the braces.
    EXPECT_EQ(titles(window.moreMenu()), (QStringList{QStringLiteral("Copy Note"), QStringLiteral("Export to Shelf")}));

    // Switched off after the model was built: the menu is worked out from the current state when
    // asked for.
    f.shelfJarOn = false;
    EXPECT_TRUE(entry(window.moreMenu(), NoteActions::copyID).enabled);
    EXPECT_FALSE(entry(window.moreMenu(), NoteActions::exportID).enabled);

    window.writeText(QString());
    EXPECT_FALSE(window.moreEnabled());
    EXPECT_EQ(window.title(), QStringLiteral("New Note"));
    EXPECT_EQ(window.statusText(), QStringLiteral("0 characters"));

    // The model outlives its note here. It must then answer with no title, a neutral label and
    // empty text instead of reaching for a note that is gone.
    f.store->deleteNote(f.note(0).id);
    EXPECT_EQ(window.noteTitle(), std::nullopt);
    EXPECT_EQ(window.editorLabel(), QStringLiteral("Note"));
    EXPECT_EQ(window.text(), QString());
}

TEST(NoteWindowModel, ChecklistWithoutTheEditorConvertsTheLastLineAndAsksForFocus) {
    NotesFixture f;
    // The last line is already an indented list item. It keeps its indent and its dash and gains
    // only the box, where a plain line such as "milk" would get the dash as well.
    f.setTexts({QStringLiteral("todo\n  - call")});
    NoteWindowModel window(f.note(0).id, f.actions());
    window.toggleChecklist(nullptr);
    EXPECT_EQ(window.text(), QStringLiteral("todo\n  - [ ] call"));
    EXPECT_EQ(window.focusRequest(), 1);
}

}  // namespace
}  // namespace orbly::testing
