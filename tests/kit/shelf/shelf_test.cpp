/*
 * Checks the shelf, an ordered list of files with a size limit and no two items for one path, and
 * the selection that is kept beside it. The selection holds ids plus a focus and an anchor, not
 * items, so its calls are handed the current shelf order, and it must be pruned once items are
 * gone. Shelves are built from single letters, and a whole order is compared as one word such as
 * "ACBD". Tables run each case on a fresh object, so no case depends on another.
 */
#include "kit/shelf/shelf.h"
#include "kit/shelf/shelf_selection.h"

#include "shelf_test_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace orbly {
namespace {

using testing::letterId;
using testing::letterIds;

constexpr double kShelfDate = 1767607200;  // 2026-01-05T10:00:00Z

// Items A, B, C … at /s/A, /s/B, /s/C ….
QList<ShelfItem> lettered(const char* letters) {
    QList<ShelfItem> items;
    for (const Uuid& id : letterIds(letters)) {
        // letterId keeps the letter in the last byte, so the path can be built from the id alone
        // and both stand for the same letter.
        const char letter = static_cast<char>(id.bytes[15]);
        items.append(ShelfItem(id, QStringLiteral("/s/") + QLatin1Char(letter), kShelfDate));
    }
    return items;
}

// Joins the last path parts, so /s/B followed by /n/E reads "BE". Working from paths rather than
// ids also covers items whose ids the shelf made itself in add.
QString order(const Shelf& shelf) {
    QString text;
    for (const ShelfItem& item : shelf.items()) {
        text += item.name();
    }
    return text;
}

QList<QUrl> files(std::initializer_list<const char*> paths) {
    QList<QUrl> urls;
    for (const char* path : paths) {
        // fromLocalFile keeps segments such as "/./" and "/x/../" as they are, which leaves the
        // standardising to the shelf.
        urls.append(QUrl::fromLocalFile(QString::fromUtf8(path)));
    }
    return urls;
}

TEST(Shelf, MoveTakesItemsInShelfOrderBeforeTheTarget) {
    // The order in which ids are passed plays no part: "CA" before B gives ACBD, because A stands
    // before C on the shelf. Ids that are not on the shelf, as in "XY", move nothing.
    const struct {
        const char* ids;
        std::optional<char> before;
        const char* expected;
    } cases[] = {
        {"CA", 'B', "ACBD"},
        {"BC", 'C', "ABCD"},  // the target moves too: they stay before D
        {"D", 'A', "DABC"},
        {"AB", std::nullopt, "CDAB"},
        {"A", 'Z', "BCDA"},   // a target off the shelf: the end
        {"BZ", 'Z', "ABCD"},  // a moving target off the shelf: nothing
        {"CD", 'C', "ABCD"},  // nothing stays after the moving target: the end
        {"", 'A', "ABCD"},
        {"XY", 'A', "ABCD"},
    };
    for (const auto& c : cases) {
        Shelf shelf(lettered("ABCD"));
        // The explicit optional is needed because a Uuid and nullopt have no common type for the
        // conditional.
        shelf.move(letterIds(c.ids), c.before ? std::optional<Uuid>(letterId(*c.before)) : std::nullopt);
        EXPECT_EQ(order(shelf), QString::fromLatin1(c.expected)) << c.ids;
    }
}

TEST(Shelf, InitKeepsTheFirstOfEachPathAndTheLastItemsWithinTheLimit) {
    // The second path standardises to /a/b, which A already holds, so B is dropped and C becomes
    // the second item.
    QList<ShelfItem> items = {ShelfItem(letterId('A'), QStringLiteral("/a/b"), kShelfDate),
                              ShelfItem(letterId('B'), QStringLiteral("/a/x/../b"), kShelfDate),
                              ShelfItem(letterId('C'), QStringLiteral("/a/c/"), kShelfDate)};
    const Shelf deduplicated(items, 200);
    ASSERT_EQ(deduplicated.items().size(), 2);
    EXPECT_EQ(deduplicated.items()[0].path, u"/a/b");
    // Kept as stored, even unstandardised.
    EXPECT_EQ(deduplicated.items()[1].path, u"/a/c/");

    // A limit below 1 counts as 1, so a shelf can still hold one item. Trimming takes from the
    // front, which leaves C.
    for (const std::int64_t limit : {0, -5}) {
        const Shelf one(lettered("ABC"), limit);
        EXPECT_EQ(one.maxItems(), 1);
        EXPECT_EQ(order(one), u"C");
    }

    QList<ShelfItem> many;
    for (int i = 0; i < 250; ++i) {
        // The paths all differ, so only the limit can drop items: 250 - 200 = 50 go from the
        // front, and /f/50 becomes the first.
        many.append(ShelfItem(Uuid::random(), QStringLiteral("/f/%1").arg(i), kShelfDate));
    }
    const Shelf trimmed(many, 200);
    ASSERT_EQ(trimmed.items().size(), 200);
    EXPECT_EQ(trimmed.items().first().path, u"/f/50");
    EXPECT_EQ(trimmed.items().last().path, u"/f/249");
}

TEST(Shelf, AddAppendsNewFilesAndGathersTheDroppedOnes) {
    // Web URLs are ignored; the path is standardised.
    Shelf shelf(lettered("ABCD"));
    EXPECT_TRUE(shelf.add({QUrl(QStringLiteral("https://example.org/x"))}, std::nullopt, kShelfDate).isEmpty());
    EXPECT_EQ(order(shelf), u"ABCD");

    // The later time shows that a new item takes the date passed to add, not that of the items
    // around it.
    const QList<ShelfItem> added = shelf.add(files({"/n/./x/../E", "/n/E", "/s/B"}), std::nullopt, kShelfDate + 1);
    ASSERT_EQ(added.size(), 1);  // E once, B was there
    EXPECT_EQ(added[0].path, u"/n/E");
    EXPECT_EQ(added[0].addedAt, kShelfDate + 1);
    // B (already there) and E gather at the end, in shelf order.
    EXPECT_EQ(order(shelf), u"ACDBE");

    // With a target: the dropped files stand directly before it.
    const QList<ShelfItem> more = shelf.add(files({"/n/F", "/s/D"}), letterId('A'), kShelfDate);
    // Only F is returned. D was on the shelf before, so it is moved but not reported as added.
    ASSERT_EQ(more.size(), 1);
    // The dropped files follow shelf order, not drop order: F is new and therefore stands after D,
    // although it was dropped first.
    EXPECT_EQ(order(shelf), u"DFACBE");

    // Re-dropping one file with no target returns nothing and moves it to the end.
    EXPECT_TRUE(shelf.add(files({"/s/A"}), std::nullopt, kShelfDate).isEmpty());
    EXPECT_EQ(order(shelf), u"DFCBEA");
}

TEST(Shelf, AddToAFullShelfTrimsTheOldestPositions) {
    QList<ShelfItem> full;
    for (int i = 0; i < 200; ++i) {
        full.append(ShelfItem(Uuid::random(), QStringLiteral("/old/%1").arg(i), kShelfDate));
    }
    Shelf shelf(full, 200);
    QList<QUrl> incoming;
    for (int i = 0; i < 205; ++i) {
        incoming.append(QUrl::fromLocalFile(QStringLiteral("/new/%1").arg(i)));
    }
    const QList<ShelfItem> added = shelf.add(incoming, std::nullopt, kShelfDate);
    // 200 old and 205 new items make 405, so the first 205 go: all the old ones and /new/0 to
    // /new/4. The result lists only new items that are still on the shelf after trimming.
    ASSERT_EQ(added.size(), 200);
    EXPECT_EQ(added.first().path, u"/new/5");
    EXPECT_EQ(added.last().path, u"/new/204");
    EXPECT_EQ(shelf.items(), added);

    Shelf small(lettered("ABC"), 3);
    const QList<ShelfItem> one = small.add(files({"/n/D"}), std::nullopt, kShelfDate);
    ASSERT_EQ(one.size(), 1);
    // Position decides what is trimmed, not the date, which is the same for all four items.
    EXPECT_EQ(order(small), u"BCD");
}

TEST(Shelf, MoveItemExchangesWithinTheShelfOnly) {
    // The offset counts places from the item's own index, and a goal outside 0 to 3 is refused
    // rather than clamped: B at 1 with offset 3 would land on 4. With C at index 2, adding the
    // largest offset would overflow, so the range check must not rely on that plain sum.
    const struct {
        char id;
        std::int64_t offset;
        bool changed;
        const char* expected;
    } cases[] = {
        {'A', 2, true, "CBAD"},  // an exchange: B stays put
        {'D', -1, true, "ABDC"},
        {'A', 0, false, "ABCD"},
        {'A', -1, false, "ABCD"},
        {'D', 1, false, "ABCD"},
        {'B', 3, false, "ABCD"},
        {'C', std::numeric_limits<std::int64_t>::max(), false, "ABCD"},
        {'C', std::numeric_limits<std::int64_t>::min(), false, "ABCD"},
        {'Z', 1, false, "ABCD"},
    };
    for (const auto& c : cases) {
        Shelf shelf(lettered("ABCD"));
        EXPECT_EQ(shelf.moveItem(letterId(c.id), c.offset), c.changed) << c.id << c.offset;
        EXPECT_EQ(order(shelf), QString::fromLatin1(c.expected)) << c.id << c.offset;
    }
}

TEST(Shelf, ApplyMovesRewritesPathsUnlessTheNewOneIsTaken) {
    Shelf shelf(lettered("ABC"));
    // Old and new paths are both standardised: "/s/./A" finds the item at /s/A, and "/moved/A/" is
    // stored without its last slash.
    QMap<QString, QString> moves;
    moves.insert(QStringLiteral("/s/./A"), QStringLiteral("/moved/A/"));
    moves.insert(QStringLiteral("/s/B"), QStringLiteral("/s/C"));  // taken: both stay
    moves.insert(QStringLiteral("/nowhere"), QStringLiteral("/x"));
    shelf.applyMoves(moves);
    EXPECT_EQ(shelf.items()[0].path, u"/moved/A");
    // The id outlives the change of path, so a selection that holds it still points at the same
    // item.
    EXPECT_EQ(shelf.items()[0].id, letterId('A'));
    EXPECT_EQ(shelf.items()[1].path, u"/s/B");
    EXPECT_EQ(shelf.items()[2].path, u"/s/C");

    // A chain in one batch resolves in the order of the old paths: "/s/A" comes first,
    // while "/s/B" is still taken, so A stays where it was.
    Shelf chain(lettered("AB"));
    // QMap iterates by sorted key, so inserting "/s/B" first does not make it resolve first.
    QMap<QString, QString> chained;
    chained.insert(QStringLiteral("/s/B"), QStringLiteral("/t/B"));
    chained.insert(QStringLiteral("/s/A"), QStringLiteral("/s/B"));
    chain.applyMoves(chained);
    EXPECT_EQ(chain.items()[0].path, u"/s/A");
    EXPECT_EQ(chain.items()[1].path, u"/t/B");
}

TEST(Shelf, RemoveAndRemoveMissingKeepTheRestInOrder) {
    Shelf shelf(lettered("ABCDE"));
    // Z is not on the shelf and is skipped without affecting the removal of B.
    shelf.remove(std::set<Uuid>{letterId('B'), letterId('Z')});
    shelf.remove(letterId('D'));
    EXPECT_EQ(order(shelf), u"ACE");

    // The predicate answers whether a path still exists; items for which it returns false are
    // removed and handed back.
    EXPECT_TRUE(shelf.removeMissing([](const QString&) { return true; }).isEmpty());
    const QList<ShelfItem> missing = shelf.removeMissing([](const QString& path) { return path != u"/s/C"; });
    ASSERT_EQ(missing.size(), 1);
    EXPECT_EQ(missing[0].id, letterId('C'));
    EXPECT_EQ(order(shelf), u"AE");
}

TEST(ShelfItem, MadeFromAURLHoldsTheStandardisedPath) {
    const ShelfItem item(QUrl::fromLocalFile(QStringLiteral("/home/u/./Docs/../Report final.pdf")), letterId('A'),
                         kShelfDate);
    // "/./" vanishes and "/../" cancels Docs. The name and the URL below both follow from this
    // stored path.
    EXPECT_EQ(item.path, u"/home/u/Report final.pdf");
    EXPECT_EQ(item.name(), u"Report final.pdf");
    EXPECT_EQ(item.url(), QUrl::fromLocalFile(QStringLiteral("/home/u/Report final.pdf")));
}

// --- Selection ------------------------------------------------------------------------------

struct Click {
    char id;
    ShelfClickModifiers modifiers;
};

// Replays the clicks on an empty selection against one fixed order, so each result depends on the
// whole sequence.
ShelfSelection clicked(std::initializer_list<Click> clicks, const QList<Uuid>& order) {
    ShelfSelection selection;
    for (const Click& click : clicks) {
        selection.click(letterId(click.id), click.modifiers, order);
    }
    return selection;
}

TEST(ShelfSelection, ClicksSelectToggleAndExtend) {
    const QList<Uuid> order = letterIds("ABCDE");
    const ShelfClickModifiers none;
    const ShelfClickModifiers shift = ShelfClickModifier::shift;
    const ShelfClickModifiers command = ShelfClickModifier::command;
    const ShelfClickModifiers both = ShelfClickModifier::command | ShelfClickModifier::shift;
    // A plain or command click sets the anchor; a shift click with an anchor leaves it and moves
    // only the focus. A second shift click therefore replaces the first range: from C, going to A
    // and then to E ends with CDE. Command-shift keeps what was selected, so B stays beside the
    // range D to E. An item toggled off still takes both focus and anchor.
    const struct {
        const char* name;
        std::initializer_list<Click> clicks;
        const char* selected;
        char focus;
        char anchor;
    } cases[] = {
        {"shift range back", {{'C', none}, {'A', shift}}, "ABC", 'A', 'C'},
        {"shift range from the same anchor", {{'C', none}, {'A', shift}, {'E', shift}}, "CDE", 'E', 'C'},
        {"command-shift adds a range", {{'B', none}, {'D', command}, {'E', both}}, "BDE", 'E', 'D'},
        {"command toggles off", {{'B', none}, {'D', command}, {'B', command}}, "D", 'B', 'B'},
        {"shift without anchor", {{'D', shift}}, "D", 'D', 'D'},
        {"command-shift without anchor", {{'D', both}}, "D", 'D', 'D'},
        {"off the shelf", {{'B', none}, {'Z', none}}, "B", 'B', 'B'},
    };
    for (const auto& c : cases) {
        const ShelfSelection selection = clicked(c.clicks, order);
        // selectedIDs returns the ids in the order given, so the comparison does not depend on how
        // the clicks ran.
        EXPECT_EQ(selection.selectedIDs(order), letterIds(c.selected)) << c.name;
        EXPECT_EQ(selection.focus, letterId(c.focus)) << c.name;
        EXPECT_EQ(selection.anchor, letterId(c.anchor)) << c.name;
    }
}

TEST(ShelfSelection, ArrowKeysMoveAndExtendTheFocus) {
    const QList<Uuid> order = letterIds("ABCDE");
    ShelfSelection selection;
    // With no focus yet, a step forward starts at the first item and a step back at the last.
    selection.moveFocus(1, false, order);
    EXPECT_EQ(selection.focus, letterId('A'));
    EXPECT_EQ(selection.selectedIDs(order), letterIds("A"));
    selection = ShelfSelection();
    selection.moveFocus(-1, true, order);  // no anchor: a plain move
    EXPECT_EQ(selection.focus, letterId('E'));
    EXPECT_EQ(selection.anchor, letterId('E'));

    selection.moveFocus(1, false, order);  // held at the end
    EXPECT_EQ(selection.selectedIDs(order), letterIds("E"));

    selection.click(letterId('B'), {}, order);
    // The focus goes C, D, E, E while the anchor stays on B, so the range grows to BCDE and then
    // stops.
    for (int i = 0; i < 4; ++i) {  // the fourth is held at E
        selection.moveFocus(1, true, order);
    }
    EXPECT_EQ(selection.selectedIDs(order), letterIds("BCDE"));
    EXPECT_EQ(selection.focus, letterId('E'));
    EXPECT_EQ(selection.anchor, letterId('B'));

    // The extreme steps must clamp to the ends without wrapping round: the smallest value lands on
    // A, the largest on E.
    for (const std::int64_t huge : {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
        selection.moveFocus(huge, false, order);
        EXPECT_EQ(selection.focus, huge < 0 ? letterId('A') : letterId('E'));
    }
    const ShelfSelection before = selection;
    // With an empty order there is nowhere to go, so selection, focus and anchor all stay as they
    // were.
    selection.moveFocus(1, false, {});
    EXPECT_EQ(selection, before);
}

TEST(ShelfSelection, AddedAllClearAndPrune) {
    const QList<Uuid> order = letterIds("ABCDE");
    ShelfSelection selection;
    selection.selectAdded(letterIds("XYZ"));
    EXPECT_EQ(selection.selected.size(), 3u);
    // The last added item takes the focus and the first the anchor, so a following shift click
    // extends from X.
    EXPECT_EQ(selection.focus, letterId('Z'));
    EXPECT_EQ(selection.anchor, letterId('X'));
    // Adding nothing leaves the focus alone, as when a drop brought no new files.
    selection.selectAdded({});
    EXPECT_EQ(selection.focus, letterId('Z'));

    selection.selectOnly(letterId('C'));
    // Clearing drops only the selected ids. Focus and anchor stay, so the keyboard keeps its
    // place.
    selection.clear();
    EXPECT_TRUE(selection.isEmpty());
    EXPECT_EQ(selection.focus, letterId('C'));
    EXPECT_EQ(selection.anchor, letterId('C'));

    selection.selectAll(order);
    EXPECT_EQ(selection.selectedIDs(order), order);
    EXPECT_EQ(selection.focus, letterId('C'));  // kept: it is on the shelf
    EXPECT_EQ(selection.anchor, letterId('A'));

    ShelfSelection empty;
    empty.selectAll({});
    EXPECT_FALSE(empty.focus);
    EXPECT_FALSE(empty.anchor);

    selection.prune(letterIds("ABDE"));  // C, the focus, was removed
    EXPECT_FALSE(selection.focus);
    EXPECT_EQ(selection.anchor, letterId('A'));
    // The old order still contains C, so its absence here shows that prune removed it from the
    // selection itself.
    EXPECT_EQ(selection.selectedIDs(order), letterIds("ABDE"));
    EXPECT_FALSE(selection.contains(letterId('C')));
}

}  // namespace
}  // namespace orbly
