/*
 * Exercises ShelfTabModel from two sides: what a view reads from it, such as wells, outline, help
 * text and item rows, and what it hands on to the store, runner, notch and haptics. The store's
 * selection and the notch's shelf focus follow each other through the tab, so several tests change
 * one and check the other, including cases where nothing may change. Drag state arrives through
 * the store's payload and the targeted flags, while the targets come from settings. Tests that
 * look at a running job close the runner's gate first and release it before settling.
 */
#include "tests/app/shelf/shelf_tab_fixture.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using test::TabFixture;

DropTarget folderTarget(const QString& path, bool enabled = true) {
    return {QStringLiteral("folder:") + path, DropTargetKind::folder(path, false), enabled};
}

DropTarget builtIn(DropTargetKind kind, const char* id, bool enabled) {
    return {QString::fromLatin1(id), kind, enabled};
}

TEST(ShelfTabModel, WellsShowOnlyForFileDragsWithAnEnabledTarget) {
    struct Case {
        const char* name;
        DragPayload payload;
        std::optional<QList<DropTarget>> stored;
        QStringList wells;
    };
    // A stored list with everything off must show no wells. It is not the same as having no stored
    // list, which brings up the standard one.
    const QList<DropTarget> allOff = {builtIn(DropTargetKind::airDrop(), "airDrop", false),
                                      builtIn(DropTargetKind::convert(), "convert", false),
                                      builtIn(DropTargetKind::zip(), "zip", false),
                                      builtIn(DropTargetKind::moveTo(), "moveTo", false)};
    // Six enabled targets against a limit of four: /a, /b, zip and /c are shown in stored order,
    // while /d and /e are left out.
    const QList<DropTarget> six = {folderTarget(QStringLiteral("/a")), folderTarget(QStringLiteral("/b")),
                                   builtIn(DropTargetKind::zip(), "zip", true), folderTarget(QStringLiteral("/c")),
                                   folderTarget(QStringLiteral("/d")), folderTarget(QStringLiteral("/e"))};
    const Case cases[] = {
        {"no drag", DragPayload::none, std::nullopt, {}},
        {"text", DragPayload::text, std::nullopt, {}},
        {"files, standard list without AirDrop", DragPayload::files, std::nullopt,
         {QStringLiteral("convert"), QStringLiteral("zip"), QStringLiteral("moveTo")}},
        {"files, every target off", DragPayload::files, allOff, {}},
        {"files, six enabled: the first four", DragPayload::files, six,
         {QStringLiteral("folder:/a"), QStringLiteral("folder:/b"), QStringLiteral("zip"), QStringLiteral("folder:/c")}},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case, so neither the payload nor the stored list carries over.
        TabFixture f;
        // Without a stored list the key stays unwritten, which is what selects the standard
        // targets.
        if (c.stored) {
            f.storeTargets(*c.stored);
        }
        f.store->setDragPayload(c.payload);
        EXPECT_EQ(f.visibleIDs(), c.wells) << c.name;
        EXPECT_EQ(f.tab->wellsShowing(), !c.wells.isEmpty()) << c.name;
    }
}

TEST(ShelfTabModel, MalformedStoredListFallsBackToTheStandardOne) {
    TabFixture f;
    // Not valid JSON, so decoding fails. The tab must then offer the standard wells and not an
    // empty column.
    f.settings.setValue(QString::fromLatin1(ShelfDefaults::dropTargetsKey), QStringLiteral("[{nope"));
    QSignalSpy changed(f.tab.get(), &ShelfTabModel::targetsChanged);
    f.store->setDragPayload(DragPayload::files);
    EXPECT_EQ(f.visibleIDs(), (QStringList{QStringLiteral("convert"), QStringLiteral("zip"), QStringLiteral("moveTo")}));
    // A lower bound, because the number of signals sent for one change is not part of what is
    // promised.
    EXPECT_GE(changed.count(), 1);
}

TEST(ShelfTabModel, AccentRingOnlyWhileWellsShowAndTheJarIsTargeted) {
    struct Case {
        DragPayload payload;
        bool targeted;
        double outline;
    };
    // Both conditions are needed: files over the jar give 0.85, while files elsewhere or text over
    // the jar give 0.
    for (const Case c : {Case{DragPayload::files, true, 0.85}, Case{DragPayload::files, false, 0},
                         Case{DragPayload::text, true, 0}, Case{DragPayload::none, false, 0}}) {
        TabFixture f;
        f.store->setDragPayload(c.payload);
        f.tab->setJarTargeted(c.targeted);
        EXPECT_EQ(f.tab->jarOutlineOpacity(), c.outline) << toString(c.payload).toStdString() << c.targeted;
    }
}

TEST(ShelfTabModel, JarZoneFollowsTheDragAndGoesWithTheView) {
    TabFixture f;
    std::vector<bool> reports;
    f.store->onDropTargetChanged = [&](bool targeted) { reports.push_back(targeted); };
    // The jar stays targeted while the drag passes over two wells, so at least one zone is on
    // throughout and only the first entry is reported.
    f.tab->setJarTargeted(true);
    f.tab->setWellTargeted(QStringLiteral("zip"), true);
    f.tab->setWellTargeted(QStringLiteral("zip"), false);
    f.tab->setWellTargeted(QStringLiteral("convert"), true);
    EXPECT_EQ(reports, std::vector<bool>{true});
    // Leaving while the jar and a well are targeted leaves no zone behind.
    f.tab->disappear();
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));
    EXPECT_FALSE(f.tab->jarTargeted());
    EXPECT_EQ(f.haptics, (std::vector<platform::HapticPattern>{platform::HapticPattern::alignment,
                                                              platform::HapticPattern::alignment}));
}

TEST(ShelfTabModel, DropOnAWellReachesItsTargetAfterTheDragEnded) {
    TabFixture f;
    // Holds the zip job at the gate so that it is still in the job list when the checks read it.
    f.gate.close();
    const QList<QUrl> urls = {QUrl::fromLocalFile(f.file("a.txt")), QUrl::fromLocalFile(f.file("b.txt")),
                              QUrl(QStringLiteral("https://example.org/"))};
    // The drag is over by the time its drop arrives: the payload is none again.
    f.store->setDragPayload(DragPayload::none);
    // The drop is judged by the target's id and its enabled flag, not by the wells shown, since
    // none are showing once the payload is none.
    EXPECT_TRUE(f.tab->dropOnWell(QStringLiteral("zip"), urls, nullptr));
    ASSERT_EQ(f.runner->jobs().size(), 1);
    EXPECT_EQ(f.runner->jobs().first()->action(), ShelfAction::zip);
    // Three addresses were dropped, but the web address is left out, so the job counts two.
    EXPECT_EQ(f.runner->jobs().first()->title(), QStringLiteral("2 items"));
    EXPECT_EQ(f.haptics, std::vector<platform::HapticPattern>{platform::HapticPattern::levelChange});
    // A target switched off takes nothing.
    // No file among the addresses (or none handed over): refused, nothing runs.
    EXPECT_FALSE(f.tab->dropOnWell(QStringLiteral("zip"), {QUrl(QStringLiteral("https://example.org/"))}, nullptr));
    EXPECT_FALSE(f.tab->dropOnWell(QStringLiteral("zip"), {}, nullptr));
    EXPECT_EQ(f.runner->jobs().size(), 1);
    // Good files again, but the target is now off, so this refusal can only come from the switch.
    f.storeTargets({{QStringLiteral("zip"), DropTargetKind::zip(), false}});
    EXPECT_FALSE(f.tab->dropOnWell(QStringLiteral("zip"), urls, nullptr));
    EXPECT_EQ(f.runner->jobs().size(), 1);
    // Has to come before settle(), which waits for the pool and would hang on the held job.
    f.gate.release();
    f.settle();
}

TEST(ShelfTabModel, FocusSyncSelectsTheFocusedItemAloneOnlyWhenItIsNotSelected) {
    TabFixture f;
    const QList<Uuid> ids = f.park({QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")});

    // Not selected: becomes the only selection.
    f.select({ids[0]});
    // Focus set from the notch's side, as keyboard movement might do, has to pull the selection
    // along.
    f.notch.setShelfFocus(f.qid(ids[1]));
    EXPECT_EQ(f.selected(), std::set<Uuid>{ids[1]});

    // Already part of a selection of two: nothing changes.
    f.select({ids[0], ids[2]});
    // Narrowing the selection to the focused item here would destroy a multiple selection merely
    // because focus moved inside it.
    f.notch.setShelfFocus(f.qid(ids[2]));
    EXPECT_EQ(f.selected(), (std::set<Uuid>{ids[0], ids[2]}));

    // An id no item has: nothing changes.
    f.notch.setShelfFocus(QUuid::createUuid());
    EXPECT_EQ(f.selected(), (std::set<Uuid>{ids[0], ids[2]}));
}

TEST(ShelfTabModel, FocusSyncRunsWhenTheViewAppears) {
    TabFixture f;
    const QList<Uuid> ids = f.park({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    f.select({ids[0]});
    // With no tab there is nothing to link focus and selection, so the focus set next leaves the
    // selection on the first item until makeTab() catches up.
    f.tab.reset();
    f.notch.setShelfFocus(f.qid(ids[1]));
    EXPECT_EQ(f.selected(), std::set<Uuid>{ids[0]});
    f.makeTab();
    EXPECT_EQ(f.selected(), std::set<Uuid>{ids[1]});
}

TEST(ShelfTabModel, SelectionChangesWriteTheShelfFocusOnlyWhenItDiffers) {
    TabFixture f;
    const QList<Uuid> ids = f.park({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    // Created after the items are parked, so only writes caused by the selections below are
    // counted.
    QSignalSpy writes(&f.notch, &NotchViewModel::shelfFocusChanged);

    f.select({ids[0]});
    EXPECT_EQ(f.notch.shelfFocus(), f.qid(ids[0]));
    // Kept as a baseline because the first selection may write more than once; what matters is
    // that repeating it adds nothing.
    const int afterFirst = int(writes.count());
    EXPECT_GE(afterFirst, 1);

    // The same focus again: not written.
    f.select({ids[0]});
    EXPECT_EQ(writes.count(), afterFirst);

    // Cleared selection: the focus goes.
    f.tab->backgroundTap();
    EXPECT_TRUE(f.selected().empty());
    EXPECT_EQ(f.notch.shelfFocus(), std::nullopt);
}

TEST(ShelfTabModel, SelectedAndFocusedLooks) {
    TabFixture f;
    const QList<Uuid> ids = f.park({QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")});
    struct Look {
        bool selected;
        bool focused;
        // Lets whole lists be compared, so a wrong flag on an item that should look plain fails
        // the test too.
        bool operator==(const Look&) const = default;
    };
    const auto looks = [&] {
        QList<Look> result;
        for (const Uuid& id : ids) {
            result.append({f.tab->isSelected(f.qid(id)), f.tab->isFocused(f.qid(id))});
        }
        return result;
    };
    f.select({ids[1]});
    EXPECT_EQ(looks(), (QList<Look>{{false, false}, {true, false}, {false, false}}));
    f.select({ids[0], ids[2]});
    // Both items are selected, but the focus sits only on the last one given, here the third.
    EXPECT_EQ(looks(), (QList<Look>{{true, false}, {false, false}, {true, true}}));
}

TEST(ShelfTabModel, DropOnTheJarPlaysTheLevelChangeAndReturnsTheStoresAnswer) {
    TabFixture f;
    const QString path = f.file("drop.txt");
    EXPECT_FALSE(f.tab->acceptDroppedData({}, {}));
    // A text/uri-list ends each address with a carriage return and line feed, so the drop has to
    // strip them to find the file.
    EXPECT_TRUE(f.tab->acceptDroppedData({QStringLiteral("text/uri-list")},
                                         {QUrl::fromLocalFile(path).toEncoded() + "\r\n"}));
    f.settle();
    EXPECT_EQ(f.names(), QStringList{QStringLiteral("drop.txt")});
    // Two drops, two taps: the refused empty one is felt as well, so the tap is no sign of
    // success.
    EXPECT_EQ(f.haptics, (std::vector<platform::HapticPattern>{platform::HapticPattern::levelChange,
                                                              platform::HapticPattern::levelChange}));
}

TEST(ShelfTabModel, ArrivalsRippleUnlessMotionIsReduced) {
    TabFixture f;
    f.park({QStringLiteral("a.txt")});
    EXPECT_EQ(f.tab->ripple(), 1);
    f.park({QStringLiteral("b.txt")});
    EXPECT_EQ(f.tab->ripple(), 2);
    // A removal also changes the items, but only arrivals may advance the ripple.
    f.store->remove({f.store->ids().first()});
    EXPECT_EQ(f.tab->ripple(), 2);
    f.tab->setReduceMotion(true);
    // The item still arrives; only the ripple counter stays at 2.
    f.park({QStringLiteral("c.txt")});
    EXPECT_EQ(f.tab->ripple(), 2);
    // a and b arrived, a was removed and c arrived, which leaves two.
    EXPECT_EQ(f.tab->count(), 2);
}

TEST(ShelfTabModel, PebbleHelpAndValueFollowTheJob) {
    TabFixture f;
    // Keeps the conversion running, since the help line and the value checked below exist only
    // while the item has a job.
    f.gate.close();
    const QString path = f.file("photo.png");
    f.store->add({QUrl::fromLocalFile(path)}, std::nullopt);
    const QUuid id = f.qid(f.store->ids().first());
    EXPECT_EQ(f.tab->helpText(id), QStringLiteral("photo.png\n") + path);
    EXPECT_EQ(f.tab->accessibilityValue(id), QString());

    f.runner->perform(ShelfAction::convertToJPEG, f.store->shelf().items());
    ASSERT_NE(f.tab->job(id), nullptr);
    EXPECT_TRUE(f.tab->helpText(id).endsWith(QStringLiteral("\nClick ✕ to cancel")));
    // Two line breaks mean three lines: name, path and the cancel hint. The hint is added to the
    // idle text and doesn't replace it.
    EXPECT_EQ(f.tab->helpText(id).count(QLatin1Char('\n')), 2);
    EXPECT_EQ(f.tab->accessibilityValue(id), QStringLiteral("Converting"));
    f.gate.release();
    f.settle();
}

TEST(ShelfTabModel, ItemsListTellsArrivalsRemovalsAndMoves) {
    TabFixture f;
    const QList<Uuid> ids = f.park({QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")});
    QAbstractItemModel& items = f.tab->items();
    // The spies start after the first three arrivals, so they count just the one removal and the
    // one insertion that follow.
    QSignalSpy inserted(&items, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&items, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&items, &QAbstractItemModel::modelReset);
    f.store->remove({ids[1]});
    f.park({QStringLiteral("d.txt")});
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(inserted.count(), 1);
    // A reset would make a view rebuild all its rows and lose their state, so single changes must
    // be told as single changes.
    EXPECT_EQ(reset.count(), 0);
    f.select({ids[2]});
    // The list is a, c, d by now and c has the focus, so one step to the left gives c, a, d.
    f.store->moveFocused(-1);
    QStringList names;
    for (int row = 0; row < items.rowCount(); ++row) {
        names.append(items.data(items.index(row, 0), Qt::UserRole + 3).toString());
    }
    // Compares the order read row by row from the model, so a move that the model missed would
    // show up here.
    EXPECT_EQ(names, f.names());
}

}  // namespace
}  // namespace orbly
