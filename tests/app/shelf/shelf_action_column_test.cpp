/*
 * Checks what the shelf's action column shows for its current targets, and what its tiles do.
 * Tests park files, set the selection or the focus, and read the heading, the tiles and the foot
 * back from the column model. Performing a tile starts a job on the runner; a closed gate holds
 * that job so its running state can be read, and releasing the gate and settling lets it finish.
 * The foot draws on the same runner, first for jobs that belong to the whole shelf and then for
 * its message.
 */
#include "tests/app/shelf/shelf_tab_fixture.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using test::TabFixture;

// Compares actions by name, so a failed check prints readable words in tile order.
QStringList actionsOf(const QList<ShelfActionColumnModel::Tile>& tiles) {
    QStringList names;
    for (const auto& tile : tiles) {
        names.append(toString(tile.action));
    }
    return names;
}

TEST(ShelfActionColumn, TheHeadingCountsOneFileInTheSingular) {
    TabFixture f;
    f.park({QStringLiteral("a.txt")});
    // With neither a selection nor a focus there is no target, and the heading falls back to
    // counting the whole shelf.
    f.store->setSelection(ShelfSelection{});
    f.notch.setShelfFocus(std::nullopt);
    EXPECT_EQ(f.column().heading(), QStringLiteral("1 file"));
}

TEST(ShelfActionColumn, HeadingAndSubtitleWithoutTargets) {
    TabFixture f;
    ShelfActionColumnModel& column = f.column();
    EXPECT_EQ(column.heading(), QStringLiteral("Quick Actions"));
    EXPECT_EQ(column.subtitle(), QStringLiteral("Convert or zip what you drop."));
    EXPECT_TRUE(column.tileList().isEmpty());
    EXPECT_FALSE(column.showsShelfTiles());

    const QList<Uuid> ids = f.park({QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")});
    // Cleared again after parking, so that the three files are on the shelf but none of them is a
    // target.
    f.store->setSelection(ShelfSelection{});
    f.notch.setShelfFocus(std::nullopt);
    EXPECT_EQ(column.heading(), QStringLiteral("3 files"));
    EXPECT_EQ(column.subtitle(), QStringLiteral("Select files to convert or zip."));
    EXPECT_TRUE(column.showsShelfTiles());
    EXPECT_FALSE(column.airDropEnabled());

    // A focus naming an item while nothing is selected (the tab is not showing to select it):
    // that item is the target.
    ShelfActionColumnModel::Environment environment;
    environment.store = f.store.get();
    environment.runner = f.runner.get();
    environment.notch = &f.notch;
    // Without the tab nothing turns a focus into a selection. The column reference taken from the
    // fixture is not used after this point; the one built here reads the same store, runner and
    // notch.
    f.tab.reset();
    ShelfActionColumnModel alone(environment);
    f.notch.setShelfFocus(f.qid(ids[1]));
    EXPECT_EQ(alone.heading(), QStringLiteral("b.txt"));
    EXPECT_EQ(alone.headingHelp(), QStringLiteral("b.txt"));
    EXPECT_EQ(alone.subtitle(), QString());
    EXPECT_FALSE(alone.showsShelfTiles());
    EXPECT_FALSE(alone.tileList().isEmpty());
    // A focus naming no item: the whole shelf again.
    f.notch.setShelfFocus(QUuid::createUuid());
    EXPECT_EQ(alone.heading(), QStringLiteral("3 files"));

    // The focus still names no item on the shelf, so the count of 2 can only come from the
    // selection.
    f.select({ids[0], ids[2]});
    EXPECT_EQ(alone.heading(), QStringLiteral("2 selected"));
}

TEST(ShelfActionColumn, SixTilesAndTheRestInMore) {
    // Both lists are compared in order, because the first six offered actions become tiles and the
    // rest go to the menu. photo.png offers 8, so 6 + 2; clip.mov offers 6, so 6 + 0; two pictures
    // offer 7, so 6 + 1, as text extraction is not offered for them.
    struct Case {
        QStringList files;
        QStringList tiles;
        QStringList more;
    };
    const Case cases[] = {
        // Six conversions and the quick actions.
        {{QStringLiteral("photo.png")},
         {QStringLiteral("compressImage"), QStringLiteral("convertToJPEG"), QStringLiteral("convertToHEIC"),
          QStringLiteral("extractText"), QStringLiteral("imagesToPDF"), QStringLiteral("zip")},
         {QStringLiteral("copyPath"), QStringLiteral("reveal")}},
        // Exactly six offered: no More.
        {{QStringLiteral("clip.mov")},
         {QStringLiteral("videoToMP4"), QStringLiteral("videoToHEVC"), QStringLiteral("videoToAudio"),
          QStringLiteral("zip"), QStringLiteral("copyPath"), QStringLiteral("reveal")},
         {}},
        // Seven: one in More.
        {{QStringLiteral("a.png"), QStringLiteral("b.png")},
         {QStringLiteral("compressImage"), QStringLiteral("convertToJPEG"), QStringLiteral("convertToHEIC"),
          QStringLiteral("imagesToPDF"), QStringLiteral("zip"), QStringLiteral("copyPath")},
         {QStringLiteral("reveal")}},
    };
    for (const Case& c : cases) {
        // A new fixture per case, so no file or selection of the case before adds to the offered
        // actions.
        TabFixture f;
        f.select(f.park(c.files));
        EXPECT_EQ(actionsOf(f.column().tileList()), c.tiles) << c.files.join(u',').toStdString();
        EXPECT_EQ(actionsOf(f.column().moreList()), c.more) << c.files.join(u',').toStdString();
        // No menu at all is returned when nothing is left over, so callers must check for null.
        // When there is one, the caller owns it.
        const std::unique_ptr<QMenu> menu = f.column().moreMenu(nullptr);
        EXPECT_EQ(menu != nullptr, !c.more.isEmpty());
        if (menu) {
            EXPECT_EQ(menu->actions().size(), c.more.size());
            EXPECT_EQ(menu->actions().last()->text(), QStringLiteral("Show in File Manager"));
        }
    }
}

TEST(ShelfActionColumn, BusyTargetDisablesConversionsOnly) {
    TabFixture f;
    // Holds the conversion open; otherwise it could end before the tiles are read, and they would
    // all be enabled again.
    f.gate.close();
    const QList<Uuid> ids = f.park({QStringLiteral("photo.png")});
    f.select(ids);
    f.column().perform(QStringLiteral("convertToJPEG"));
    ASSERT_TRUE(f.column().busy());
    // Tiles and menu entries are checked together, since an action follows the same rule wherever
    // it ends up. Copying the path and revealing the file stay enabled.
    for (const auto& tile : f.column().tileList() + f.column().moreList()) {
        EXPECT_EQ(tile.enabled, !ShelfActions::isConversion(tile.action)) << toString(tile.action).toStdString();
    }
    // A disabled tile does nothing.
    f.column().perform(QStringLiteral("zip"));
    // Zip counts as a conversion here, so the busy photo keeps it from starting and only the JPEG
    // job remains.
    EXPECT_EQ(f.runner->jobs().size(), 1);
    // The held job is let go and waited for before the fixture is torn down.
    f.gate.release();
    f.settle();
}

TEST(ShelfActionColumn, ClearEmptiesAndSavesInOneStep) {
    TabFixture f;
    const QList<Uuid> ids = f.park({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    // Only one of the two files is selected, to show that clearing ignores the selection and takes
    // the whole shelf.
    f.select({ids[0]});
    f.column().clearShelf();
    EXPECT_TRUE(f.store->shelf().items().isEmpty());
    EXPECT_TRUE(f.store->selection().isEmpty());
    EXPECT_EQ(f.notch.shelfFocus(), std::nullopt);
    // A second store reads the saved state straight away, with no wait in between, so the empty
    // shelf must already have been written.
    auto reloaded = f.shelf.make();
    EXPECT_TRUE(reloaded->shelf().items().isEmpty());
}

TEST(ShelfActionColumn, FootShowsShelfWideJobsThenTheMessage) {
    TabFixture f;
    f.gate.close();
    const QList<Uuid> ids = f.park({QStringLiteral("a.png"), QStringLiteral("b.png")});
    f.select({ids[0]});
    f.column().perform(QStringLiteral("convertToJPEG"));
    // A single-file conversion shows on its pebble only.
    EXPECT_EQ(f.column().foot(), QString());
    // The first job has to end before the gate is closed again, or it would be held together with
    // the zip and keep its file busy.
    f.gate.release();
    f.settle();

    f.gate.close();
    f.select(ids);
    // Two files go into one zip job. It belongs to no single pebble, so the foot is where it
    // shows, along with its title and cancel label.
    f.column().perform(QStringLiteral("zip"));
    EXPECT_EQ(f.column().foot(), QStringLiteral("job"));
    EXPECT_EQ(f.column().footJobTitle(), QStringLiteral("Zip · 2 items"));
    EXPECT_EQ(f.column().cancelLabel(), QStringLiteral("Cancel Zip"));
    f.gate.release();
    f.settle();
    EXPECT_EQ(f.column().foot(), QStringLiteral("toast"));
    // A finished zip leaves a message without Undo; the next test has one that offers it.
    EXPECT_FALSE(f.column().showsUndo());
}

TEST(ShelfActionColumn, UndoShowsOnlyWhileTheTransferCanBeUndone) {
    TabFixture f;
    const QString path = f.file("a.txt");
    const QString folder = f.folder("Target");
    f.runner->transfer({QUrl::fromLocalFile(path)}, folder, true, QStringLiteral("Target"));
    f.settle();
    ASSERT_EQ(f.column().foot(), QStringLiteral("toast"));
    EXPECT_EQ(f.column().toastMessage(), QStringLiteral("Copied 1 item to Target"));
    EXPECT_TRUE(f.column().showsUndo());
    // Undo is offered for 30 seconds, so at 31 it must be gone. Only the clock is moved here, so
    // the column has to compare times itself and not wait for the message to be taken down.
    f.shelf.clock->advance(31);
    EXPECT_FALSE(f.column().showsUndo());
}

}  // namespace
}  // namespace orbly
