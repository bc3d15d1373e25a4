/*
 * Sends key presses to a shelf of real files and checks both their effect and the returned bool:
 * true means the shelf took the key, false leaves it to the panel. f.key() hands an event straight
 * to the interaction, while keys meant for the preview window are sent to that window through Qt.
 * Opening the preview also sets the "quickLook" pin on the runner, so tests that close it check
 * that the pin goes too. Moves between folders run as jobs, hence the settle() calls around undo.
 */
#include "tests/app/shelf/shelf_interaction_fixture.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

// Return counts as handled even with nothing to open, while Delete and Backspace are passed on
// when there is nothing to remove.
TEST(ShelfKeys, ReturnAndDeleteWithNothingSelected) {
    InteractionFixture f;
    const QList<Uuid> ids = f.park({"a.txt", "b.txt"});
    // Cleared by hand, so the test does not rest on what adding the files left selected.
    f.store->setSelection({});
    EXPECT_TRUE(f.key(Qt::Key_Return));
    EXPECT_TRUE(f.opened.isEmpty());
    EXPECT_FALSE(f.key(Qt::Key_Delete));
    EXPECT_FALSE(f.key(Qt::Key_Backspace));
    EXPECT_EQ(f.names(), (QStringList{"a.txt", "b.txt"}));

    f.select({ids[1]});
    // Enter on the keypad arrives with a modifier set and must still open. Together with Ctrl+O it
    // opens the same file twice, hence the doubled path below.
    EXPECT_TRUE(f.key(Qt::Key_Enter, Qt::KeypadModifier));
    EXPECT_TRUE(f.key(Qt::Key_O, Qt::ControlModifier));
    EXPECT_EQ(f.opened, (QStringList{f.path("b.txt"), f.path("b.txt")}));
    EXPECT_TRUE(f.key(Qt::Key_Backspace));
    EXPECT_EQ(f.names(), QStringList{"a.txt"});
}

// Escape closes the preview first (the selection stays), then clears the selection, then
// is left to the panel.
TEST(ShelfKeys, EscapeClosesThePreviewThenClearsThenPassesOn) {
    InteractionFixture f;
    const QList<Uuid> ids = f.park({"a.txt", "b.txt"});
    f.select({ids[0]});
    EXPECT_TRUE(f.key(Qt::Key_Space));
    ASSERT_TRUE(f.preview.isVisible());
    EXPECT_TRUE(f.runner->pins().contains(QStringLiteral("quickLook")));

    EXPECT_TRUE(f.key(Qt::Key_Escape));
    EXPECT_FALSE(f.preview.isVisible());
    EXPECT_FALSE(f.runner->pins().contains(QStringLiteral("quickLook")));
    EXPECT_EQ(f.selected(), std::set<Uuid>{ids[0]});

    // With the preview gone the same key now reaches the selection; a third press finds neither
    // and returns false.
    EXPECT_TRUE(f.key(Qt::Key_Escape));
    EXPECT_TRUE(f.selected().empty());
    EXPECT_FALSE(f.key(Qt::Key_Escape));
}

TEST(ShelfKeys, ArrowsSelectExtendAndMove) {
    InteractionFixture f;
    const QList<Uuid> ids = f.park({"a.txt", "b.txt", "c.txt"});
    f.store->setSelection({});
    // With nothing selected, Right starts at the first pebble.
    EXPECT_TRUE(f.key(Qt::Key_Right));
    EXPECT_EQ(f.selected(), std::set<Uuid>{ids[0]});
    EXPECT_TRUE(f.key(Qt::Key_Right, Qt::ShiftModifier));
    EXPECT_EQ(f.selected(), (std::set<Uuid>{ids[0], ids[1]}));
    // Shift keeps the first pebble selected and moves the focus on, which decides what the next
    // key acts on.
    EXPECT_EQ(f.store->selection().focus, ids[1]);

    // Alt moves the focused pebble one place and saves the shelf.
    EXPECT_TRUE(f.key(Qt::Key_Right, Qt::AltModifier));
    // The focus is on b.txt at place 1, so it changes places with c.txt. The selected a.txt stays
    // where it is.
    EXPECT_EQ(f.names(), (QStringList{"a.txt", "c.txt", "b.txt"}));
    // A second store made from the same fixture loads the saved shelf, so equal paths prove that
    // the move was written.
    EXPECT_EQ(ShelfFixture::paths(*f.shelf.make()), ShelfFixture::paths(*f.store));

    // Ctrl with an arrow is the panel's.
    EXPECT_FALSE(f.key(Qt::Key_Left, Qt::ControlModifier));
    EXPECT_FALSE(f.key(Qt::Key_Tab, Qt::ControlModifier));
    EXPECT_FALSE(f.key(Qt::Key_1, Qt::ControlModifier));
    EXPECT_EQ(f.names(), (QStringList{"a.txt", "c.txt", "b.txt"}));
}

// One selected pebble previews the whole shelf from it; several preview only themselves.
TEST(ShelfKeys, SpacePreviewsTheShelfOrTheSelection) {
    struct Case {
        const char* name;
        QList<int> selected;
        QStringList items;
        int index;
    };
    // The index counts within the listed items, not the shelf. With 0, 1 and 3 selected, d.txt was
    // clicked last and is item 2 of three; with nothing selected the preview starts at 0.
    const Case cases[] = {
        {"one selected", {2}, {"a.txt", "b.txt", "c.txt", "d.txt"}, 2},
        {"three selected", {0, 1, 3}, {"a.txt", "b.txt", "d.txt"}, 2},
        {"none selected", {}, {"a.txt", "b.txt", "c.txt", "d.txt"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InteractionFixture f;
        const QList<Uuid> ids = f.park({"a.txt", "b.txt", "c.txt", "d.txt"});
        QList<Uuid> chosen;
        for (int i : c.selected) {
            chosen.append(ids[i]);
        }
        f.store->setSelection({});
        f.select(chosen);
        EXPECT_TRUE(f.key(Qt::Key_Space));
        EXPECT_EQ(f.names(f.interaction->quickLook().items()), c.items);
        EXPECT_EQ(f.preview.currentIndex(), c.index);
        EXPECT_TRUE(f.preview.isVisible());
        // Space again closes it.
        EXPECT_TRUE(f.key(Qt::Key_Space));
        EXPECT_FALSE(f.preview.isVisible());
    }
}

// Stepping in the preview window follows the selection and stops at the last item.
TEST(ShelfKeys, ArrowsInThePreviewStepAndStopAtTheEnd) {
    InteractionFixture f;
    const QList<Uuid> ids = f.park({"a.txt", "b.txt", "c.txt"});
    f.select({ids[1]});
    ASSERT_TRUE(f.key(Qt::Key_Space));
    QWidget* window = f.preview.window();
    ASSERT_NE(window, nullptr);
    // Three presses from index 1: the first reaches index 2, the other two stay there. They are
    // accepted all the same.
    for (int i = 0; i < 3; ++i) {
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &right);
        EXPECT_TRUE(right.isAccepted());
    }
    EXPECT_EQ(f.preview.currentIndex(), 2);
    EXPECT_EQ(f.selected(), std::set<Uuid>{ids[2]});
    // The shelf's arrow keys move the window to the focused pebble.
    EXPECT_TRUE(f.key(Qt::Key_Left));
    // The key went to the shelf, whose focus moved from c.txt to b.txt, and the open preview
    // followed from 2 to 1.
    EXPECT_EQ(f.preview.currentIndex(), 1);

    // Sent to the window itself, so this closing does not pass through the shelf's key handling.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &escape);
    EXPECT_FALSE(f.preview.isVisible());
    EXPECT_FALSE(f.runner->pins().contains(QStringLiteral("quickLook")));
}

TEST(ShelfKeys, ClosingThePreviewWindowReleasesThePin) {
    InteractionFixture f;
    f.park({"a.txt"});
    ASSERT_TRUE(f.key(Qt::Key_Space));
    // The window closes without any key, so the pin has to be released in answer to the closing
    // itself. Both the runner's pins and the flag in quickLook() are checked, as they must agree.
    f.preview.window()->close();
    EXPECT_FALSE(f.runner->pins().contains(QStringLiteral("quickLook")));
    EXPECT_FALSE(f.interaction->quickLook().pinned());
}

// Both keys are taken and answered with a beep, two in all, and a preview that never opened must
// leave no pin.
TEST(ShelfKeys, AnEmptyShelfBeepsForPreviewAndCopy) {
    InteractionFixture f;
    EXPECT_TRUE(f.key(Qt::Key_Space));
    EXPECT_FALSE(f.preview.isVisible());
    EXPECT_TRUE(f.key(Qt::Key_C, Qt::ControlModifier));
    EXPECT_EQ(f.beeps, 2);
    EXPECT_TRUE(f.runner->pins().isEmpty());
}

TEST(ShelfKeys, SelectAllCopyAndPaste) {
    InteractionFixture f;
    const QList<Uuid> ids = f.park({"a.txt", "b.txt"});
    f.select({ids[1]});
    EXPECT_TRUE(f.key(Qt::Key_C, Qt::ControlModifier));
    // One file is named in the message; several are counted.
    EXPECT_EQ(f.runner->toastMessage(), QStringLiteral("Copied b.txt"));
    EXPECT_TRUE(f.key(Qt::Key_A, Qt::ControlModifier));
    EXPECT_EQ(f.selected(), (std::set<Uuid>{ids[0], ids[1]}));
    EXPECT_TRUE(f.key(Qt::Key_C, Qt::ControlModifier));
    EXPECT_EQ(f.runner->toastMessage(), QStringLiteral("Copied 2 files"));
    // The URLs follow the order of the shelf.
    EXPECT_EQ(f.clipboard.contents().urlObjects,
              (QList<QUrl>{InteractionFixture::url(f.path("a.txt")), InteractionFixture::url(f.path("b.txt"))}));

    // A file on the clipboard is pasted at the end; an empty clipboard beeps and passes.
    platform::FakeSystemClipboard::Contents copied;
    copied.urlObjects = QList<QUrl>{InteractionFixture::url(f.file("c.txt"))};
    f.clipboard.setContents(copied);
    EXPECT_TRUE(f.key(Qt::Key_V, Qt::ControlModifier));
    EXPECT_EQ(f.names(), (QStringList{"a.txt", "b.txt", "c.txt"}));
    f.clipboard.setContents({});
    // Taken as a base because earlier keys may have beeped. The empty paste both beeps and returns
    // false, unlike copy on an empty shelf.
    const int beeps = f.beeps;
    EXPECT_FALSE(f.key(Qt::Key_V, Qt::ControlModifier));
    EXPECT_EQ(f.beeps, beeps + 1);
}

// Ctrl+Z undoes the last move within half a minute; later it does nothing and passes on.
TEST(ShelfKeys, UndoOnlyWithinHalfAMinute) {
    InteractionFixture f;
    f.park({"a.txt"});
    const QString dest = f.folder("dest");
    // Moves the file into dest, and this transfer is what Ctrl+Z would take back.
    f.runner->performDrop({InteractionFixture::url(f.path("a.txt"))}, DropTargetKind::folder(dest, false));
    f.settle();
    ASSERT_TRUE(f.runner->lastTransfer().has_value());
    // 31 seconds is just past the limit and the 29 used below just inside it.
    f.advance(31);
    EXPECT_FALSE(f.key(Qt::Key_Z, Qt::ControlModifier));
    // Gives an undo that had started after all the time to show, so that the file still being in
    // dest means something.
    f.settle();
    EXPECT_TRUE(QFileInfo::exists(dest + QStringLiteral("/a.txt")));

    // Moves the file on from dest, so the undo below must bring it back to dest and not to the
    // folder it first came from.
    f.runner->performDrop({InteractionFixture::url(dest + QStringLiteral("/a.txt"))},
                          DropTargetKind::folder(f.folder("other"), false));
    f.settle();
    f.advance(29);
    EXPECT_TRUE(f.key(Qt::Key_Z, Qt::ControlModifier));
    f.settle();
    EXPECT_TRUE(QFileInfo::exists(dest + QStringLiteral("/a.txt")));
}

}  // namespace
}  // namespace orbly::test
