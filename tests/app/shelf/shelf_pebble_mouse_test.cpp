/*
 * Sends synthetic mouse, drag-and-drop and key events to pebbles in a QQuickWindow and checks what
 * reaches the store and the interaction. The fixture replaces the hooks that run a drag and pop up
 * a menu with lambdas that record their arguments, so no test waits for a real drag or menu to
 * end. The pebbles and the key catcher share one interaction, so a click on one pebble changes the
 * selection for all and gives the catcher the focus. Tests that drag press first, then move, then
 * release, and read the recorded drags afterwards.
 */
#include "app/shelf/pebble_mouse_area.h"
#include "app/shelf/shelf_key_catcher.h"
#include "tests/app/shelf/shelf_interaction_fixture.h"

#include <QDrag>
#include <QMimeData>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

// Pebbles 80 × 80 points side by side in an offscreen window: the thumbnail is the square
// (14, 5) – (66, 57) of each, the badge's hit square (54, -3) – (74, 17).
struct PebbleFixture : InteractionFixture {
    explicit PebbleFixture(const QStringList& files) {
        ids = park(files);
        // The window is 20 points taller than the pebbles, which leaves a strip where the pointer
        // can rest without hovering any of them.
        window.resize(80 * static_cast<int>(files.size()), 100);
        for (qsizetype i = 0; i < ids.size(); ++i) {
            auto* area = new PebbleMouseArea(window.contentItem());
            area->setX(80 * static_cast<qreal>(i));
            area->setSize({80, 80});
            area->setItemID(AppShelfStore::toQUuid(ids[i]));
            area->setInteraction(interaction.get());
            // Stands in for the blocking drag loop and reports a finished copy. The dragging IDs
            // have to be read in here, because they are empty again once the gesture is over.
            area->runDrag = [this](QDrag& drag) {
                drags.append({drag.mimeData()->urls(), store->draggingIDs(), drag.pixmap().size()});
                return Qt::CopyAction;
            };
            // The fixture keeps the menu alive, so a test can look at its actions after the click
            // has returned.
            area->popMenu = [this](std::unique_ptr<QMenu> menu, QPoint) { shownMenus.push_back(std::move(menu)); };
            areas.append(area);
        }
        catcher = new ShelfKeyCatcher(window.contentItem());
        catcher->setInteraction(interaction.get());
        window.show();
        // A fatal ASSERT cannot be used in a constructor, so a window that is never exposed is
        // reported here and the test body still runs.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The pointer starts below the pebbles, hovering none.
        QTest::mouseMove(&window, {1, 95});
        // Each test starts with nothing selected, whatever parking the files left behind.
        store->setSelection({});
    }
    // The items go while the window and the interaction they point to still exist: members and the
    // base class are destroyed only after this body. Deleting an item also takes it out of its
    // parent, so the window does not delete it again.
    ~PebbleFixture() {
        window.close();
        qDeleteAll(areas);
        delete catcher;
    }
    // A point of pebble i.
    static QPoint at(int i, int x, int y) { return {80 * i + x, y}; }
    void hover(QPoint point) { QTest::mouseMove(&window, point); }

    struct Drag {
        QList<QUrl> urls;
        QList<Uuid> dragging;
        QSize pixmap;
    };
    QQuickWindow window;
    QList<Uuid> ids;
    QList<PebbleMouseArea*> areas;
    ShelfKeyCatcher* catcher = nullptr;
    QList<Drag> drags;
    std::vector<std::unique_ptr<QMenu>> shownMenus;
};

TEST(PebbleMouseArea, ADragStartsAtFourPoints) {
    struct Case {
        QPoint move;
        bool drags;
    };
    // The distance is measured in a straight line and four itself counts. (2, 3) is about 3.6
    // points away and starts nothing, though its x and y add up to 5; (3, 3) is about 4.2 and does
    // start a drag.
    const Case cases[] = {{{3, 0}, false}, {{0, -3}, false}, {{2, 3}, false}, {{4, 0}, true}, {{0, 4}, true}, {{3, 3}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.move.x() << "," << c.move.y());
        // A new fixture for each case, so no drag or selection carries over from the one before.
        PebbleFixture f({"a.txt"});
        const QPoint press = PebbleFixture::at(0, 40, 40);
        QTest::mousePress(&f.window, Qt::LeftButton, {}, press);
        QTest::mouseMove(&f.window, press + c.move);
        EXPECT_EQ(f.drags.size(), c.drags ? 1 : 0);
        if (c.drags) {
            // One gesture, one drag.
            QTest::mouseMove(&f.window, press + c.move * 2);
            EXPECT_EQ(f.drags.size(), 1);
            EXPECT_EQ(f.drags[0].urls, QList<QUrl>{InteractionFixture::url(f.path("a.txt"))});
            EXPECT_EQ(f.drags[0].dragging, QList<Uuid>{f.ids[0]});
            // One file: its own image, no stack.
            EXPECT_EQ(f.drags[0].pixmap, QSize(52, 52));
            // The drag is over: nothing is dragging and a prune is on its way.
            EXPECT_TRUE(f.store->draggingIDs().isEmpty());
            EXPECT_FALSE(f.shelf.timeline.tasks.empty());
        }
        QTest::mouseRelease(&f.window, Qt::LeftButton, {}, press + c.move * 2);
    }
}

// Three selected with the middle file gone: two URLs in shelf order, stacked one offset.
TEST(PebbleMouseArea, ADragCarriesTheSelectedFilesThatExist) {
    PebbleFixture f({"a.txt", "b.txt", "c.txt"});
    f.select({f.ids[0], f.ids[1], f.ids[2]});
    // Only the file on disk goes; its pebble stays in the shelf and in the selection.
    fs::remove(fs::path(f.path("b.txt").toStdString()));
    // The press lands on the pebble whose file is gone, and the drag still starts for the other
    // two. The press must not narrow the selection to that pebble, or there would be nothing left
    // to drag.
    const QPoint press = PebbleFixture::at(1, 40, 40);
    QTest::mousePress(&f.window, Qt::LeftButton, {}, press);
    QTest::mouseMove(&f.window, press + QPoint(10, 0));
    QTest::mouseRelease(&f.window, Qt::LeftButton, {}, press + QPoint(10, 0));
    ASSERT_EQ(f.drags.size(), 1);
    EXPECT_EQ(f.drags[0].urls,
              (QList<QUrl>{InteractionFixture::url(f.path("a.txt")), InteractionFixture::url(f.path("c.txt"))}));
    EXPECT_EQ(f.drags[0].dragging, (QList<Uuid>{f.ids[0], f.ids[2]}));
    // One image is 52 points square, and the second file adds one offset of 3: 52 + 3 = 55. The
    // missing file adds none.
    EXPECT_EQ(f.drags[0].pixmap, QSize(55, 55));
    // A drag keeps the selection; a release without one narrows it.
    EXPECT_EQ(f.selected().size(), 3u);
    QTest::mouseClick(&f.window, Qt::LeftButton, {}, press);
    EXPECT_EQ(f.selected(), std::set<Uuid>{f.ids[1]});
}

TEST(PebbleMouseArea, ADragOfFilesThatAreAllGoneDoesNotStart) {
    PebbleFixture f({"a.txt"});
    fs::remove(fs::path(f.path("a.txt").toStdString()));
    const QPoint press = PebbleFixture::at(0, 40, 40);
    QTest::mousePress(&f.window, Qt::LeftButton, {}, press);
    QTest::mouseMove(&f.window, press + QPoint(10, 0));
    QTest::mouseRelease(&f.window, Qt::LeftButton, {}, press + QPoint(10, 0));
    // The hook is never reached, and no ID is left marked as dragging.
    EXPECT_TRUE(f.drags.isEmpty());
    EXPECT_TRUE(f.store->draggingIDs().isEmpty());
}

// The badge removes only while the pointer hovers the pebble; otherwise the press selects.
TEST(PebbleMouseArea, TheBadgeRemovesOnlyWhileHovering) {
    for (const bool hovering : {true, false}) {
        SCOPED_TRACE(hovering ? "hovering" : "not hovering");
        PebbleFixture f({"a.txt", "b.txt"});
        // The other pebble is selected first, so the two outcomes differ: a removal leaves this
        // selection and its focus alone, a plain press moves the selection to the first pebble.
        f.select({f.ids[1]});
        // This point lies in the badge's square and also on the top edge of the thumbnail, so
        // hovering alone decides what the click does.
        const QPoint badge = PebbleFixture::at(0, 60, 5);
        if (hovering) {
            f.hover(badge);
            ASSERT_TRUE(f.areas[0]->hovering());
        } else {
            // Without hover events the area does not count as hovered even with the pointer right
            // over it.
            f.areas[0]->setAcceptHoverEvents(false);
        }
        QTest::mouseClick(&f.window, Qt::LeftButton, {}, badge);
        if (hovering) {
            EXPECT_EQ(f.names(), QStringList{"b.txt"});
            EXPECT_EQ(f.selected(), std::set<Uuid>{f.ids[1]});
            EXPECT_EQ(f.store->selection().focus, f.ids[1]);
        } else {
            EXPECT_EQ(f.names(), (QStringList{"a.txt", "b.txt"}));
            EXPECT_EQ(f.selected(), std::set<Uuid>{f.ids[0]});
        }
    }
}

TEST(PebbleMouseArea, ClicksWithModifiersAndADoubleClick) {
    PebbleFixture f({"a.txt", "b.txt", "c.txt"});
    QTest::mouseClick(&f.window, Qt::LeftButton, {}, PebbleFixture::at(0, 40, 40));
    // The plain click before this one is the start of the range, so Shift reaches from the first
    // pebble to the third. Control then takes just the middle one out again.
    QTest::mouseClick(&f.window, Qt::LeftButton, Qt::ShiftModifier, PebbleFixture::at(2, 40, 40));
    EXPECT_EQ(f.selected().size(), 3u);
    QTest::mouseClick(&f.window, Qt::LeftButton, Qt::ControlModifier, PebbleFixture::at(1, 40, 40));
    EXPECT_EQ(f.selected(), (std::set<Uuid>{f.ids[0], f.ids[2]}));
    // A press gives the shelf's keys their view.
    EXPECT_TRUE(f.catcher->hasActiveFocus());

    // The first and third are selected at this point, but only the file under the pointer opens.
    QTest::mouseDClick(&f.window, Qt::LeftButton, {}, PebbleFixture::at(1, 40, 40));
    EXPECT_EQ(f.opened, QStringList{f.path("b.txt")});
}

TEST(PebbleMouseArea, ARightClickShowsTheMenuOfItsPebble) {
    PebbleFixture f({"a.txt", "b.txt"});
    f.select({f.ids[0]});
    // The click is on a pebble outside the selection, so the selection moves to it and the menu is
    // not about the first file.
    QTest::mouseClick(&f.window, Qt::RightButton, {}, PebbleFixture::at(1, 40, 40));
    ASSERT_EQ(f.shownMenus.size(), 1u);
    EXPECT_EQ(f.shownMenus[0]->actions().front()->text(), QStringLiteral("Open"));
    EXPECT_EQ(f.selected(), std::set<Uuid>{f.ids[1]});
}

TEST(PebbleMouseArea, TiltFollowsThePointerWithTheTopUp) {
    PebbleFixture f({"a.txt"});
    QSignalSpy tilt(f.areas[0], &PebbleMouseArea::tilt);
    f.hover(PebbleFixture::at(0, 1, 1));
    f.hover(PebbleFixture::at(0, 60, 70));
    // Moves may emit more than once, so the values are read from the end: the last two belong to
    // the two hovers.
    ASSERT_GE(tilt.count(), 2);
    // Both values are the distance from the centre divided by half the side, with y turned round
    // so that up is positive. For (1, 1) that gives (1 - 40) / 40 = -0.975 and (40 - 1) / 40 =
    // 0.975; for (60, 70) it gives 0.5 and -0.75.
    EXPECT_NEAR(tilt.at(tilt.count() - 2).at(0).toReal(), -0.975, 1e-9);
    EXPECT_NEAR(tilt.at(tilt.count() - 2).at(1).toReal(), 0.975, 1e-9);
    EXPECT_NEAR(tilt.last().at(0).toReal(), 0.5, 1e-9);
    EXPECT_NEAR(tilt.last().at(1).toReal(), -0.75, 1e-9);
}

// The caller owns the result. Drag events only point to their mime data, so it has to outlive
// them.
QMimeData* fileDrop(const QString& path) {
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(path)});
    return mime;
}

// Drags over a pebble mark the side the drop goes to; the exact middle is before.
TEST(PebbleMouseArea, DragsOverAPebbleMarkAndDrop) {
    PebbleFixture f({"a.txt", "b.txt"});
    std::unique_ptr<QMimeData> mime(fileDrop(f.file("new.txt")));
    // The source offers both copy and move, and the pebble has to choose copy. sendEvent delivers
    // at once, so the results can be checked on the next line.
    QDragEnterEvent enter(QPoint(40, 40), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f.window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    ASSERT_TRUE(f.interaction->hasDropMarker());
    EXPECT_EQ(f.interaction->dropMarkerID(), AppShelfStore::toQUuid(f.ids[0]));
    EXPECT_FALSE(f.interaction->dropMarkerAfter());

    // One point past the middle at 40 is enough to turn the marker to the other side.
    QDragMoveEvent move(QPoint(41, 40), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f.window, &move);
    EXPECT_TRUE(f.interaction->dropMarkerAfter());

    QDropEvent drop(QPointF(41, 40), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f.window, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The marker stood after the first pebble, so the new file lands between the two.
    EXPECT_EQ(f.names(), (QStringList{"a.txt", "new.txt", "b.txt"}));
    EXPECT_FALSE(f.interaction->hasDropMarker());
}

TEST(PebbleMouseArea, APebbleWithoutDropsNeitherAcceptsNorMarks) {
    PebbleFixture f({"a.txt"});
    f.areas[0]->setAcceptsDrops(false);
    EXPECT_FALSE(f.areas[0]->flags().testFlag(QQuickItem::ItemAcceptsDrops));
    std::unique_ptr<QMimeData> mime(fileDrop(f.file("new.txt")));
    // (60, 40) is in the right half, where a pebble that takes drops would show a marker after
    // itself.
    QDragEnterEvent enter(QPoint(60, 40), Qt::CopyAction, mime.get(), Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f.window, &enter);
    QDropEvent drop(QPointF(60, 40), Qt::CopyAction, mime.get(), Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f.window, &drop);
    EXPECT_FALSE(f.interaction->hasDropMarker());
    EXPECT_EQ(f.names(), QStringList{"a.txt"});
}

// The catcher takes the keys the shelf handles and leaves the others to the window.
TEST(ShelfKeyCatcher, RealKeysReachTheShelfAndTheRestTravelOn) {
    PebbleFixture f({"a.txt", "b.txt"});
    QTest::mouseClick(&f.window, Qt::LeftButton, {}, PebbleFixture::at(0, 40, 40));
    ASSERT_TRUE(f.catcher->hasActiveFocus());
    EXPECT_EQ(f.interaction->keyView(), f.catcher);

    // Goes through the window's normal key delivery to the focused catcher and moves the selection
    // one pebble on.
    QTest::keyClick(&f.window, Qt::Key_Right);
    EXPECT_EQ(f.selected(), std::set<Uuid>{f.ids[1]});

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The result tells whether the shelf used the key. The first Escape has a selection to clear;
    // the second finds none and is left to the window.
    EXPECT_TRUE(ShelfKeyCatcher::offerKeyPress(&f.window, escape));
    EXPECT_TRUE(f.selected().empty());
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(ShelfKeyCatcher::offerKeyPress(&f.window, again));
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_FALSE(ShelfKeyCatcher::offerKeyPress(&f.window, tab));

    // Once the focus is elsewhere the shelf is offered nothing.
    f.areas[0]->forceActiveFocus();
    // Gives Escape something to clear, so a selection that survives shows that the key never
    // reached the shelf.
    f.select({f.ids[0]});
    QKeyEvent later(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(ShelfKeyCatcher::offerKeyPress(&f.window, later));
    EXPECT_EQ(f.selected(), std::set<Uuid>{f.ids[0]});
}

}  // namespace
}  // namespace orbly::test
