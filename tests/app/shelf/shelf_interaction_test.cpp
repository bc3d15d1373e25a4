#include "tests/app/shelf/shelf_interaction_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

using Modifiers = ShelfClickModifiers;

// A plain press on a selected pebble keeps the selection so a drag carries all of it; the
// release narrows it; a press elsewhere selects only that pebble.
TEST(ShelfInteraction, APlainPressKeepsTheSelectionForADrag) {
    InteractionFixture f;
    const QList<Uuid> ids = f.park({"a.txt", "b.txt", "c.txt", "d.txt"});
    f.select({ids[0], ids[1], ids[2]});

    f.interaction->click(ids[1], {});
    EXPECT_EQ(f.selected().size(), 3u);
    EXPECT_EQ(f.names(f.interaction->dragItems(ids[1])), (QStringList{"a.txt", "b.txt", "c.txt"}));
    f.interaction->selectOnly(ids[1]);
    EXPECT_EQ(f.selected(), std::set<Uuid>{ids[1]});

    f.interaction->click(ids[3], {});
    EXPECT_EQ(f.selected(), std::set<Uuid>{ids[3]});
    // Ctrl adds, Shift takes the range from the anchor.
    f.interaction->click(ids[0], Modifiers(ShelfClickModifier::command));
    EXPECT_EQ(f.selected(), (std::set<Uuid>{ids[0], ids[3]}));
    f.interaction->click(ids[2], Modifiers(ShelfClickModifier::shift));
    EXPECT_EQ(f.selected(), (std::set<Uuid>{ids[0], ids[1], ids[2]}));

    // An unselected pebble drags alone; one not on the shelf drags nothing.
    f.select({ids[0], ids[1]});
    EXPECT_EQ(f.names(f.interaction->dragItems(ids[3])), QStringList{"d.txt"});
    EXPECT_TRUE(f.interaction->dragItems(Uuid::random()).isEmpty());
}

TEST(ShelfInteraction, TheRemoveBadge) {
    struct Case {
        const char* name;
        QList<int> selected;
        int pressed;
        QStringList left;
    };
    const Case cases[] = {
        {"one of two selected removes both", {0, 1}, 0, {"c.txt"}},
        {"an unselected one while two others are selected removes only it", {0, 1}, 2, {"a.txt", "b.txt"}},
        {"the only selected one removes it", {1}, 1, {"a.txt", "c.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InteractionFixture f;
        const QList<Uuid> ids = f.park({"a.txt", "b.txt", "c.txt"});
        QList<Uuid> chosen;
        for (int i : c.selected) {
            chosen.append(ids[i]);
        }
        f.select(chosen);
        f.interaction->remove(ids[c.pressed]);
        EXPECT_EQ(f.names(), c.left);
    }
}

// The badge of a pebble in a running conversion stops the conversion and keeps the pebble;
// once the job is gone the next press removes it.
TEST(ShelfInteraction, TheBadgeOfABusyPebbleCancelsItsJobFirst) {
    InteractionFixture f;
    const QList<Uuid> ids = f.park({"a.png", "b.png"});
    f.store->setSelection({});
    f.busy(ShelfAction::convertToJPEG, {f.path("a.png")});
    ASSERT_NE(f.runner->job(ids[0]), nullptr);
    const auto token = f.runner->job(ids[0])->sharedToken();

    f.interaction->remove(ids[0]);
    EXPECT_TRUE(token->isCancelled());
    EXPECT_EQ(f.names(), (QStringList{"a.png", "b.png"}));

    f.gate.release();
    f.settle();
    ASSERT_EQ(f.runner->job(ids[0]), nullptr);
    f.interaction->remove(ids[0]);
    EXPECT_EQ(f.names(), QStringList{"b.png"});
}

TEST(ShelfInteraction, TheMenuSelectsItsPebbleAndCountsTheSelection) {
    InteractionFixture f;
    const QList<Uuid> ids = f.park({"a.txt", "b.txt", "c.txt", "d.txt"});
    f.select({ids[0], ids[1]});

    // An unselected pebble becomes the selection before the menu opens.
    std::unique_ptr<QMenu> single = f.interaction->menu(ids[3]);
    ASSERT_TRUE(single);
    EXPECT_EQ(f.selected(), std::set<Uuid>{ids[3]});
    const auto entries = InteractionFixture::entries(*single);
    EXPECT_EQ(entries.front().first, QStringLiteral("Open"));
    EXPECT_EQ(entries.back().first, QStringLiteral("Remove from Shelf"));
    EXPECT_EQ(single->actions()[1]->text(), QStringLiteral("Preview"));
    EXPECT_EQ(single->actions()[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(single->actions()[1]->shortcut(), QKeySequence(Qt::Key_Space));
    EXPECT_EQ(single->actions().back()->shortcut(), QKeySequence(Qt::Key_Backspace));
    EXPECT_EQ(InteractionFixture::entry(*single, QStringLiteral("Cancel Conversion")), nullptr);

    // A selected pebble of three keeps the three, and the menu acts on them.
    f.select({ids[0], ids[1], ids[2]});
    std::unique_ptr<QMenu> several = f.interaction->menu(ids[1]);
    ASSERT_TRUE(several);
    EXPECT_EQ(f.selected().size(), 3u);
    EXPECT_EQ(several->actions().front()->text(), QStringLiteral("Open 3 Items"));
    EXPECT_EQ(several->actions().back()->text(), QStringLiteral("Remove 3 Items from Shelf"));
    // The selection changes before the click; the entries keep the items of the menu.
    f.select({ids[3]});
    several->actions().front()->trigger();
    EXPECT_EQ(f.opened, (QStringList{f.path("a.txt"), f.path("b.txt"), f.path("c.txt")}));
    several->actions().back()->trigger();
    EXPECT_EQ(f.names(), QStringList{"d.txt"});

    // Nothing on the shelf under that id: no menu.
    EXPECT_FALSE(f.interaction->menu(Uuid::random()));
}

// A pebble in a running job: conversions are disabled, the hand-on entries stay, and
// "Cancel Conversion" cancels that job.
TEST(ShelfInteraction, TheMenuOfABusyPebble) {
    InteractionFixture f;
    const QList<Uuid> ids = f.park({"a.png", "b.png"});
    f.busy(ShelfAction::convertToPNG, {f.path("a.png")});
    f.select({ids[0], ids[1]});
    std::unique_ptr<QMenu> menu = f.interaction->menu(ids[0]);
    ASSERT_TRUE(menu);

    const auto entries = InteractionFixture::entries(*menu);
    const QStringList always{"Open 2 Items", "Preview", "Copy Path", "Show in File Manager", "Cancel Conversion",
                             "Remove 2 Items from Shelf"};
    bool sawConversion = false;
    for (const auto& [title, enabled] : entries) {
        SCOPED_TRACE(title.toStdString());
        if (title == QStringLiteral("-")) {
            continue;
        }
        if (always.contains(title)) {
            EXPECT_TRUE(enabled);
        } else {
            sawConversion = true;
            EXPECT_FALSE(enabled);
        }
    }
    EXPECT_TRUE(sawConversion);
    QAction* cancel = InteractionFixture::entry(*menu, QStringLiteral("Cancel Conversion"));
    ASSERT_NE(cancel, nullptr);
    const auto token = f.runner->job(ids[0])->sharedToken();
    cancel->trigger();
    EXPECT_TRUE(token->isCancelled());
    f.gate.release();
    f.settle();
}

TEST(ShelfInteraction, TheMenuHoldsTheNotchOpenWhileShown) {
    InteractionFixture f;
    const QList<Uuid> ids = f.park({"a.txt"});
    std::unique_ptr<QMenu> menu = f.interaction->menu(ids[0]);
    ASSERT_TRUE(menu);
    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(f.runner->pins().contains(QStringLiteral("menu")));
    Q_EMIT menu->aboutToHide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.runner->pins().contains(QStringLiteral("menu")));
}

// Where a drop on a pebble goes: the left half before it, the right half after it (at the
// end after the last); the shelf's own pebbles are moved, anything else is taken in.
TEST(ShelfInteraction, DropsBetweenPebbles) {
    struct Case {
        const char* name;
        int target;
        bool after;
        bool internal;
        QStringList order;
    };
    const Case cases[] = {
        {"the right half of the last appends", 2, true, true, {"b.txt", "c.txt", "a.txt"}},
        {"the left half of the last inserts before it", 2, false, true, {"b.txt", "a.txt", "c.txt"}},
        {"the right half of the first goes after it", 0, true, true, {"a.txt", "b.txt", "c.txt"}},
        {"a file from elsewhere on the right half of the last", 2, true, false,
         {"a.txt", "b.txt", "c.txt", "new.txt"}},
        {"a file from elsewhere on the left half of the last", 2, false, false,
         {"a.txt", "b.txt", "new.txt", "c.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InteractionFixture f;
        const QList<Uuid> ids = f.park({"a.txt", "b.txt", "c.txt"});
        ShelfPasteboard pasteboard;
        if (c.internal) {
            f.store->setDraggingIDs({ids[0]});
        } else {
            pasteboard.fileURLs = {InteractionFixture::url(f.file("new.txt"))};
        }
        EXPECT_EQ(f.interaction->updateDropMarker(ids[c.target], c.after, c.internal),
                  c.internal ? Qt::MoveAction : Qt::CopyAction);
        EXPECT_TRUE(f.interaction->performDrop(ids[c.target], c.after, pasteboard));
        EXPECT_EQ(f.names(), c.order);
        EXPECT_FALSE(f.interaction->hasDropMarker());
        EXPECT_EQ(f.haptics, std::vector<platform::HapticPattern>{c.internal ? platform::HapticPattern::alignment
                                                                             : platform::HapticPattern::levelChange});
        // The order is saved.
        EXPECT_EQ(ShelfFixture::paths(*f.shelf.make()), ShelfFixture::paths(*f.store));
    }
}

TEST(ShelfInteraction, ARefusedDropOrAGonePebbleClearsTheMarker) {
    InteractionFixture f;
    const QList<Uuid> ids = f.park({"a.txt", "b.txt"});
    f.interaction->updateDropMarker(ids[0], false, false);
    EXPECT_FALSE(f.interaction->performDrop(ids[0], false, ShelfPasteboard{}));
    EXPECT_FALSE(f.interaction->hasDropMarker());
    f.interaction->updateDropMarker(ids[0], false, false);
    EXPECT_FALSE(f.interaction->performDrop(Uuid::random(), false, ShelfPasteboard{}));
    EXPECT_FALSE(f.interaction->hasDropMarker());
    EXPECT_EQ(f.names(), (QStringList{"a.txt", "b.txt"}));
}

// The marker is written when it changes, not on every move; while it shows, the "pebbles"
// zone holds the notch open.
TEST(ShelfInteraction, TheMarkerIsWrittenOncePerChange) {
    InteractionFixture f;
    const QList<Uuid> ids = f.park({"a.txt", "b.txt"});
    QSignalSpy changes(f.interaction.get(), &ShelfInteraction::dropMarkerChanged);
    std::vector<bool> targeted;
    f.store->onDropTargetChanged = [&](bool on) { targeted.push_back(on); };
    for (int i = 0; i < 5; ++i) {
        f.interaction->updateDropMarker(ids[0], true, false);
    }
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(f.interaction->dropMarkerID(), AppShelfStore::toQUuid(ids[0]));
    EXPECT_TRUE(f.interaction->dropMarkerAfter());
    f.interaction->updateDropMarker(ids[0], false, false);
    f.interaction->updateDropMarker(ids[1], false, false);
    EXPECT_EQ(changes.count(), 3);
    f.interaction->clearDropMarker();
    f.interaction->clearDropMarker();
    EXPECT_EQ(changes.count(), 4);
    EXPECT_EQ(targeted, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace orbly::test
