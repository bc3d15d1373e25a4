/*
 * Pins down how AppShelfStore keeps its items, its selection and shelf.json in step, and when it
 * drops items whose file is gone. ShelfFixture's timeline moves only when a test advances it, so
 * the 0.6 s prune delay can be stepped through exactly. Several tests delete the saved file first,
 * so that its return proves a save and its absence proves that nothing was written. Checks for
 * missing files run on a queue of their own, which two tests block in order to change things while
 * a check is under way.
 */
#include "tests/app/shelf/shelf_fixture.h"

#include <QFile>

#include <latch>

namespace orbly::test {
namespace {

TEST(ShelfStore, ANewStoreWithoutAShelfFileWritesNothing) {
    ShelfFixture f;
    auto store = f.make();
    EXPECT_TRUE(store->shelf().items().isEmpty());
    // Goes past the 0.6 s delay of the prune that a new store requests for itself, so that prune
    // must not create the file either.
    f.advance(1);
    store->remove({});
    store->moveFocused(1);
    EXPECT_FALSE(fs::exists(f.shelfFile()));
    store->add({f.url(f.file("a.txt"))}, std::nullopt);
    EXPECT_TRUE(fs::exists(f.shelfFile()));
}

TEST(ShelfStore, AddingSavesAndReportsOnlyRealChanges) {
    ShelfFixture f;
    const QString a = f.file("a.txt"), b = f.file("b.txt"), c = f.file("c.txt");
    const QList<ShelfItem> seeded = f.seed({a, b});
    auto store = f.make();

    // The last item again, without an anchor: nothing moves, nothing is saved or reported.
    fs::remove(f.shelfFile());
    store->add({f.url(b)}, std::nullopt);
    EXPECT_FALSE(fs::exists(f.shelfFile()));
    EXPECT_TRUE(f.added.empty());

    // With an anchor it moves there and is saved, but nothing was added.
    store->add({f.url(b)}, seeded[0].id);
    EXPECT_EQ(ShelfFixture::paths(*store), (QStringList{b, a}));
    EXPECT_EQ(ShelfPersistence{f.shelfFile()}.load(), store->shelf().items());
    EXPECT_TRUE(f.added.empty());

    // Web addresses alone change nothing.
    fs::remove(f.shelfFile());
    store->add({QUrl(QStringLiteral("https://example.org/a.txt"))}, std::nullopt);
    EXPECT_FALSE(fs::exists(f.shelfFile()));
    EXPECT_EQ(store->shelf().items().size(), 2);

    // Three new files share one date; all selected, focus on the third, anchor on the first.
    const QString d = f.file("d.txt"), e = f.file("e.txt");
    // Moves the time on before adding, so the shared date checked below must come from this
    // addition.
    f.clock->advance(5);
    store->add({f.url(c), f.url(d), f.url(e)}, std::nullopt);
    const QList<ShelfItem> items = store->shelf().items();
    // Two seeded items and three new ones, so the new ones sit at indexes 2 to 4.
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[2].addedAt, f.clock->now());
    EXPECT_EQ(items[3].addedAt, items[2].addedAt);
    EXPECT_EQ(items[4].addedAt, items[2].addedAt);
    EXPECT_EQ(store->selection().selected, (std::set<Uuid>{items[2].id, items[3].id, items[4].id}));
    EXPECT_EQ(store->selection().focus, items[4].id);
    EXPECT_EQ(store->selection().anchor, items[2].id);
    ASSERT_EQ(f.added.size(), 1u);
    EXPECT_EQ(f.added[0], (std::vector<QUuid>{AppShelfStore::toQUuid(items[2].id), AppShelfStore::toQUuid(items[3].id),
                                              AppShelfStore::toQUuid(items[4].id)}));
    EXPECT_EQ(ShelfPersistence{f.shelfFile()}.load(), items);
}

TEST(ShelfStore, ANewFileOnAFullShelfPushesOutTheFirstAndItsSelection) {
    ShelfFixture f;
    QStringList paths;
    // Fills the shelf to its limit of 200. The paths don't exist, but the timeline is never
    // advanced here, so no prune removes them.
    for (int i = 0; i < 200; ++i) {
        paths.append(QStringLiteral("/nowhere/file-%1").arg(i));
    }
    const QList<ShelfItem> seeded = f.seed(paths);
    auto store = f.make();
    ShelfSelection selection;
    // Selects the item about to be pushed out and its neighbour. Afterwards neither may be
    // selected, because an addition replaces the selection with what it added.
    selection.selectAdded({seeded[0].id, seeded[1].id});
    store->setSelection(selection);

    const QString fresh = f.file("fresh.txt");
    store->add({f.url(fresh)}, std::nullopt);
    const QList<ShelfItem> items = store->shelf().items();
    ASSERT_EQ(items.size(), 200);
    // The 201st item pushes out index 0, so the former second item is now in front and the new
    // file is last.
    EXPECT_EQ(items.front().id, seeded[1].id);
    EXPECT_EQ(items.back().path, fresh);
    EXPECT_EQ(store->selection().selected, std::set<Uuid>{items.back().id});
    EXPECT_EQ(store->selection().focus, items.back().id);
    ASSERT_EQ(f.added.size(), 1u);
    EXPECT_EQ(f.added[0], std::vector<QUuid>{AppShelfStore::toQUuid(items.back().id)});
}

TEST(ShelfStore, MovingTheFocusedItem) {
    ShelfFixture f;
    const QList<ShelfItem> seeded = f.seed({f.file("a"), f.file("b")});
    auto store = f.make();
    // Seeding wrote this file. With it gone, the moves that do nothing can be told from the one
    // that saves.
    fs::remove(f.shelfFile());
    // No focus, or the first item one place to the left: nothing.
    store->moveFocused(-1);
    ShelfSelection selection;
    selection.selectOnly(seeded[0].id);
    store->setSelection(selection);
    store->moveFocused(-1);
    EXPECT_FALSE(fs::exists(f.shelfFile()));
    store->moveFocused(1);
    EXPECT_EQ(store->shelf().items()[1].id, seeded[0].id);
    EXPECT_EQ(store->selection().focus, seeded[0].id);
    EXPECT_TRUE(fs::exists(f.shelfFile()));
}

TEST(ShelfStore, DropZonesReportTheFirstEntryAndTheLastExit) {
    ShelfFixture f;
    auto store = f.make();
    std::vector<bool> reported;
    // The callback fires only when the set of targeted zones becomes non-empty or empty. The jar's
    // second entry adds nothing, its exit leaves the pebbles targeted, the pebbles' exit empties
    // the set, and a zone that was never entered has nothing to leave.
    store->onDropTargetChanged = [&](bool on) { reported.push_back(on); };
    store->setTargeted(QStringLiteral("jar"), true);
    store->setTargeted(QStringLiteral("jar"), true);
    store->setTargeted(QStringLiteral("pebbles"), true);
    store->setTargeted(QStringLiteral("jar"), false);
    store->setTargeted(QStringLiteral("pebbles"), false);
    store->setTargeted(QStringLiteral("well:never"), false);
    EXPECT_EQ(reported, (std::vector<bool>{true, false}));
}

TEST(ShelfStore, ASaveThatFailsIsLoggedAndKeepsTheShelf) {
    ShelfFixture f;
    auto store = f.make();
    // The folder of shelf.json is a file now.
    fs::remove_all(f.dir / "Orbly");
    std::ofstream(f.dir / "Orbly") << "in the way";
    QStringList lines;
    // The message handler is a plain function pointer, so its lambda can't capture lines and
    // reaches it through this static pointer.
    static QStringList* sink = nullptr;
    sink = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { sink->append(message); });
    store->add({f.url(f.file("a.txt"))}, std::nullopt);
    // Put back before the checks, since a failed ASSERT returns early and would leave a handler
    // writing to a list that no longer exists.
    qInstallMessageHandler(previous);
    // The item stays in memory although it could not be written.
    EXPECT_EQ(store->shelf().items().size(), 1);
    ASSERT_EQ(lines.filter(QStringLiteral("Orbly: failed to save shelf: ")).size(), 1) << lines.join(u'\n').toStdString();
}

// MARK: pruning

TEST(ShelfStore, PruneRequestsCollapseIntoOneAfterTheLast) {
    // Each request restarts the 0.6 s wait. They come at 0, 0.2, 0.4 and 0.6, so the only check is
    // due at 1.2.
    ShelfFixture f;
    const QString a = f.file("a.txt");
    const QString b = f.file("b.txt");
    f.seed({a, b});
    auto store = f.make();
    ShelfSelection selection;
    selection.selectAdded({store->shelf().items()[1].id});
    store->setSelection(selection);
    fs::remove(b.toStdString());
    // Made at 0 (its own request), then three more within 0.6 s of each other.
    f.advance(0.2);
    store->schedulePrune();
    f.advance(0.2);
    store->schedulePrune();
    f.advance(0.2);
    store->schedulePrune();
    // Reaches 1.19, just short of the check, so the missing file is still listed. The next 0.01 s
    // brings it to 1.2 and removes b.
    f.advance(0.59);
    EXPECT_EQ(ShelfFixture::paths(*store), (QStringList{a, b}));
    f.advance(0.01);
    EXPECT_EQ(ShelfFixture::paths(*store), QStringList{a});
    // Only b was selected, so pruning it must empty the selection as well.
    EXPECT_TRUE(store->selection().selected.empty());
    EXPECT_EQ(ShelfFixture::paths(*store), QStringList{a});
    EXPECT_EQ(ShelfPersistence{f.shelfFile()}.load(), store->shelf().items());
    EXPECT_TRUE(f.timeline.tasks.empty());
}

TEST(ShelfStore, ARequestDuringACheckRunsOnceMoreAfterIt) {
    ShelfFixture f;
    const QString a = f.file("a.txt");
    const QString b = f.file("b.txt");
    f.seed({a, b});
    auto store = f.make();
    std::latch release(1);
    // Occupies the prune queue until the latch opens, which keeps the check in flight for as long
    // as the test needs.
    f.pruneQueue->async([&release] { release.wait(); });
    // Moves the timeline alone: waiting for the queue here would block forever, since this same
    // thread releases the latch later.
    f.timeline.advance(0.6);  // the first check waits behind the block
    store->schedulePrune();
    f.timeline.advance(0.6);  // in flight: remembered, not started
    EXPECT_TRUE(f.timeline.tasks.empty());
    release.count_down();
    f.settle();
    // Both files exist while the first check runs, so it removes nothing.
    EXPECT_EQ(ShelfFixture::paths(*store), (QStringList{a, b}));
    ASSERT_EQ(f.timeline.tasks.size(), 1u) << "the remembered request is scheduled again";
    // Deleted after the first check, so only the remembered request can notice it, and that one
    // waits its own 0.6 s.
    fs::remove(a.toStdString());
    f.advance(0.6);
    EXPECT_EQ(ShelfFixture::paths(*store), QStringList{b});
    EXPECT_TRUE(f.timeline.tasks.empty());
}

TEST(ShelfStore, APathRewrittenDuringACheckIsKept) {
    ShelfFixture f;
    const QString a = f.file("a.txt");
    f.seed({a});
    auto store = f.make();
    std::latch release(1);
    f.pruneQueue->async([&release] { release.wait(); });
    f.timeline.advance(0.6);
    // The file moves and the shelf follows it while the check runs.
    const QString moved = f.file("moved.txt");
    fs::remove(a.toStdString());
    // The check began with the old path, which is gone by now. Its answer must be matched against
    // the item's present path, or the moved item would be dropped although its file exists.
    Shelf shelf = store->shelf();
    shelf.applyMoves({{a, moved}});
    store->setShelf(shelf);
    release.count_down();
    f.settle();
    EXPECT_EQ(ShelfFixture::paths(*store), QStringList{moved});
}

TEST(ShelfStore, AnUnpluggedVolumesItemStaysUntilTheVolumeIsBackWithoutIt) {
    ShelfFixture f;
    const QString onDisk = QStringLiteral("/media/u/USB/report.pdf");
    f.seed({onDisk});
    auto store = f.make();
    // The volume is not among the mounts yet, so a missing file there doesn't count as deleted.
    f.advance(0.6);
    EXPECT_EQ(ShelfFixture::paths(*store), QStringList{onDisk});
    // Now the volume is mounted and the file is still missing, so the next check may remove the
    // item.
    f.writeMounts({"/", "/media/u/USB"});
    store->schedulePrune();
    f.advance(0.6);
    EXPECT_TRUE(store->shelf().items().isEmpty());
}

TEST(ShelfStore, APruneOfAnEmptyShelfLeavesNothingInFlight) {
    ShelfFixture f;
    auto store = f.make();
    f.advance(0.6);
    // Had the empty prune counted as running, every later request would wait for it forever.
    store->add({f.url(f.file("a.txt"))}, std::nullopt);
    fs::remove(f.dir / "a.txt");
    store->schedulePrune();
    f.advance(0.6);
    EXPECT_TRUE(store->shelf().items().isEmpty());
}

}  // namespace
}  // namespace orbly::test
