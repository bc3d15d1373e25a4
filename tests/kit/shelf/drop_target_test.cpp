/*
 * Checks the list of places a dragged file can be dropped on, from its stored JSON to the wells
 * shown during a drag. Decoding either refuses a text or returns a list that has been put in
 * order, with the four built-in targets present; edits keep those four as well. Encoded text is
 * sent through a settings file and back to show that nothing is lost on the way. The remaining
 * tests cover the texts and identity of target kinds, the time limit for undoing a transfer, and
 * how a drag's type names are classified.
 */
#include "kit/shelf/drop_target.h"

#include "platform/settings/file_settings_store.h"

#include "shelf_test_support.h"
#include "tests/support/temp_dir.h"

#include <QSet>

#include <gtest/gtest.h>

#include <limits>

namespace orbly {
namespace {

using testing::TempDir;

// Builds the id from the prefix and the path, as addFolder does, so that whole targets can be
// compared. The path has to be in its cleaned form already.
DropTarget folderTarget(const char* path, bool copy, bool enabled = true) {
    const QString p = QString::fromUtf8(path);
    return DropTarget{QStringLiteral("folder:") + p, DropTargetKind::folder(p, copy), enabled};
}

// Writes a list as one line, such as "zip airDrop(off)", so that order and enabled state are
// checked together.
QString ids(const QList<DropTarget>& targets) {
    QStringList names;
    for (const DropTarget& target : targets) {
        names.append(target.id + (target.enabled ? QString() : QStringLiteral("(off)")));
    }
    return names.join(u' ');
}

class DropTargetTest : public ::testing::Test {
protected:
    void SetUp() override { testing::useEnglishTexts(); }
};

// Built-ins missing from a stored list are added at the end, switched off, whereas an empty array
// gives the defaults with all four on. Of two entries with the same id the first wins. Unknown
// keys are skipped, but a kind must name exactly one known case, and a single bad entry refuses
// the whole list.
TEST_F(DropTargetTest, StoredListsAreNormalised) {
    const struct {
        const char* name;
        QString text;
        // Empty when decode must refuse the text, which is a different outcome from a valid empty
        // array.
        std::optional<const char*> ids;
    } cases[] = {
        {"empty array", QStringLiteral("[]"), "airDrop convert zip moveTo"},
        {"a folder alone", QStringLiteral(R"([{"enabled":true,"id":"folder:\/d","kind":{"folder":{"copy":true,"path":"\/d"}}}])"),
         "folder:/d airDrop(off) convert(off) zip(off) moveTo(off)"},
        {"two zips", QStringLiteral(R"([{"enabled":false,"id":"zip","kind":{"zip":{}}},{"enabled":true,"id":"zip","kind":{"convert":{}}}])"),
         "zip(off) airDrop(off) convert(off) moveTo(off)"},
        {"unknown keys", QStringLiteral(R"([{"enabled":true,"id":"zip","kind":{"zip":{"x":1},"other":2},"note":"x"}])"),
         "zip airDrop(off) convert(off) moveTo(off)"},
        {"empty text", QString(), std::nullopt},
        {"malformed", QStringLiteral("[{"), std::nullopt},
        {"an object", QStringLiteral(R"({"targets":[]})"), std::nullopt},
        {"two cases", QStringLiteral(R"([{"enabled":true,"id":"zip","kind":{"zip":{},"convert":{}}}])"), std::nullopt},
        {"no case", QStringLiteral(R"([{"enabled":true,"id":"zip","kind":{}}])"), std::nullopt},
        {"folder without copy", QStringLiteral(R"([{"enabled":true,"id":"f","kind":{"folder":{"path":"/d"}}}])"), std::nullopt},
        {"enabled as a number", QStringLiteral(R"([{"enabled":1,"id":"zip","kind":{"zip":{}}}])"), std::nullopt},
        {"one bad entry", QStringLiteral(R"([{"enabled":true,"id":"zip","kind":{"zip":{}}},{"id":"x"}])"), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto list = DropTargetList::decode(c.text);
        // Ends the test on a mismatch; after it, a list implies that there are expected ids to
        // dereference.
        ASSERT_EQ(list.has_value(), c.ids.has_value()) << c.name;
        if (list) {
            EXPECT_EQ(ids(list->targets()), QString::fromUtf8(*c.ids)) << c.name;
        }
    }
    EXPECT_EQ(DropTargetList::defaultList().targets(), DropTargetList::builtIns());
    EXPECT_EQ(DropTargetList(QList<DropTarget>{}), DropTargetList::defaultList());
}

TEST_F(DropTargetTest, EncodedTextRoundTripsThroughTheSettingsFile) {
    DropTargetList list;
    list.addFolder(QStringLiteral("/home/u/Caf\u00e9 \"Docs\""), true);
    list.setEnabled(QStringLiteral("airDrop"), false);
    const QString golden = QStringLiteral(
        R"([{"enabled":false,"id":"airDrop","kind":{"airDrop":{}}},)"
        R"({"enabled":true,"id":"convert","kind":{"convert":{}}},)"
        R"({"enabled":true,"id":"zip","kind":{"zip":{}}},)"
        R"({"enabled":true,"id":"moveTo","kind":{"moveTo":{}}},)"
        R"({"enabled":true,"id":"folder:\/home\/u\/Caf)"
        "\u00e9"
        R"( \"Docs\"","kind":{"folder":{"copy":true,"path":"\/home\/u\/Caf)"
        "\u00e9"
        R"( \"Docs\""}}}])");
    EXPECT_EQ(list.encoded(), golden);
    EXPECT_EQ(DropTargetList::decode(list.encoded()), list);

    TempDir temp;
    const auto path = temp / "Orbly" / "settings.json";
    {
        // Lives in its own block, so it is gone before the file is opened again and the values
        // read below come from disk.
        platform::FileSettingsStore store(path);
        store.setValue(QString::fromLatin1(ShelfDefaults::dropTargetsKey), list.encoded());
        store.setValue(QString::fromLatin1(ShelfDefaults::stageScreenshotsKey), true);
        ASSERT_TRUE(store.flush());
    }
    const platform::FileSettingsStore reopened(path);
    const auto text = reopened.stringValue(QString::fromLatin1(ShelfDefaults::dropTargetsKey));
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, golden);
    EXPECT_EQ(DropTargetList::decode(*text), list);
    // The key is spelled out here although it was written through the constant, which ties the
    // constant to its stored name.
    EXPECT_TRUE(reopened.boolValue(QStringLiteral("shelfStageScreenshots")));
}

// At most four wells are shown, in list order. With the flag false airDrop is left out, and
// folder:/a moves up into the free place; switching zip off then makes room for folder:/b too.
// Drags without files get no wells, whatever the flag says.
TEST_F(DropTargetTest, VisibleWellsDuringAFileDrag) {
    DropTargetList list;
    list.addFolder(QStringLiteral("/a"), false);
    list.addFolder(QStringLiteral("/b"), true);
    EXPECT_EQ(ids(list.visibleTargets(DragPayload::files, true)), u"airDrop convert zip moveTo");
    EXPECT_EQ(ids(list.visibleTargets(DragPayload::files, false)), u"convert zip moveTo folder:/a");
    list.setEnabled(QStringLiteral("zip"), false);
    EXPECT_EQ(ids(list.visibleTargets(DragPayload::files, false)), u"convert moveTo folder:/a folder:/b");
    EXPECT_TRUE(list.visibleTargets(DragPayload::text, true).isEmpty());
    EXPECT_TRUE(list.visibleTargets(DragPayload::none, true).isEmpty());
}

TEST_F(DropTargetTest, EditsKeepBuiltInsAndReorder) {
    const struct {
        std::set<std::int64_t> offsets;
        // An insertion point counted before anything is taken out. Moving row 0 to 3 puts it
        // before the old row 3, which is index 2 once row 0 is gone. Values beyond either end are
        // brought back to that end.
        std::int64_t destination;
        const char* order;
    } moves[] = {
        {{0}, 3, "convert zip airDrop moveTo"},
        {{3}, 0, "moveTo airDrop convert zip"},
        {{0, 2}, 4, "convert moveTo airDrop zip"},
        {{1, 9}, 0, "convert airDrop zip moveTo"},  // invalid offsets are left out
        {{-1}, 2, "airDrop convert zip moveTo"},
        {{1}, std::numeric_limits<std::int64_t>::max(), "airDrop zip moveTo convert"},
        {{1}, std::numeric_limits<std::int64_t>::min(), "convert airDrop zip moveTo"},
        {{std::numeric_limits<std::int64_t>::min(), 1}, std::numeric_limits<std::int64_t>::min() + 1,
         "convert airDrop zip moveTo"},
    };
    for (const auto& m : moves) {
        DropTargetList list;
        list.move(m.offsets, m.destination);
        EXPECT_EQ(ids(list.targets()), QString::fromUtf8(m.order)) << m.destination;
    }

    DropTargetList list;
    // Unlike move, moveBy does nothing when the target position is outside the list, so neither
    // this step nor the huge one below changes the order.
    list.moveBy(QStringLiteral("moveTo"), 1);
    list.moveBy(QStringLiteral("airDrop"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(ids(list.targets()), u"airDrop convert zip moveTo");
    list.moveBy(QStringLiteral("airDrop"), 2);  // a swap, not a shift
    EXPECT_EQ(ids(list.targets()), u"zip convert airDrop moveTo");

    const QString id = list.addFolder(QStringLiteral("/home/u/Docs/"), false);
    EXPECT_EQ(id, u"folder:/home/u/Docs");
    list.setEnabled(id, false);
    // Both spellings clean up to the same path, so no second entry appears. Adding the folder
    // again switches it back on and takes over the new copy setting.
    EXPECT_EQ(list.addFolder(QStringLiteral("/home/u/./Docs"), true), id);
    ASSERT_EQ(list.targets().size(), 5);
    EXPECT_EQ(list.targets().last(), folderTarget("/home/u/Docs", true));
    list.setCopy(id, false);
    // Copying applies to folders alone; on a built-in the call has no effect.
    list.setCopy(QStringLiteral("zip"), true);
    EXPECT_EQ(list.targets().last().kind, DropTargetKind::folder(QStringLiteral("/home/u/Docs"), false));
    EXPECT_EQ(list.targets().first().kind, DropTargetKind::zip());

    // Built-ins can be switched off but not removed, and an unknown id is ignored, so the count
    // stays at five.
    list.remove(QStringLiteral("zip"));
    list.remove(QStringLiteral("unknown"));
    EXPECT_EQ(list.targets().size(), 5);
    list.remove(id);
    EXPECT_EQ(ids(list.targets()), u"zip convert airDrop moveTo");
}

// A folder's title uses the last part of its path. The root has no such part and falls back to the
// path itself, giving "Move to /".
TEST_F(DropTargetTest, KindsHaveTitlesSymbolsAndIdentity) {
    const struct {
        DropTargetKind kind;
        const char16_t* title;
        const char16_t* longTitle;
        const char16_t* symbol;
    } rows[] = {
        {DropTargetKind::airDrop(), u"AirDrop", u"AirDrop", u"dot.radiowaves.left.and.right"},
        {DropTargetKind::convert(), u"Convert\u2026", u"Convert\u2026", u"arrow.triangle.2.circlepath"},
        {DropTargetKind::moveTo(), u"Move to\u2026", u"Move to a folder you choose", u"folder.badge.plus"},
        {DropTargetKind::folder(QStringLiteral("/home/u/Docs"), true), u"Copy to Docs", u"Copy to Docs", u"doc.on.doc"},
        {DropTargetKind::folder(QStringLiteral("/"), false), u"Move to /", u"Move to /", u"folder"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.kind.title(), row.title);
        EXPECT_EQ(row.kind.longTitle(), row.longTitle);
        EXPECT_EQ(row.kind.symbolName(), row.symbol);
    }
    // Paths are compared with case, and copying to a folder is a different kind from moving to it.
    EXPECT_NE(DropTargetKind::folder(QStringLiteral("/a"), true), DropTargetKind::folder(QStringLiteral("/A"), true));
    EXPECT_NE(DropTargetKind::folder(QStringLiteral("/a"), true), DropTargetKind::folder(QStringLiteral("/a"), false));
    // Needs hash and equality to agree: the two zips fall together and the folder stays apart.
    QSet<DropTargetKind> kinds{DropTargetKind::zip(), DropTargetKind::zip(), DropTargetKind::folder(QStringLiteral("/a"), true)};
    EXPECT_EQ(kinds.size(), 2);
    EXPECT_EQ(QString::fromLatin1(ShelfDefaults::dropTargetsKey), u"shelfDropTargets");
}

// The limit includes its last moment: 30 seconds is still undoable and 30.5 is not. A transfer
// dated in the future, as after the clock is set back, stays undoable.
TEST_F(DropTargetTest, TransfersAreUndoableForThirtySeconds) {
    constexpr double date = 1767607200;
    const ShelfFileTransfer one{{{QStringLiteral("/a/x"), QStringLiteral("/b/x")}}, true, date};
    EXPECT_TRUE(one.isUndoable(date + 30));
    EXPECT_FALSE(one.isUndoable(date + 30.5));
    EXPECT_TRUE(one.isUndoable(date - 100));  // a future date
    // With no files transferred there is nothing to undo, even at once. The inner parentheses keep
    // the macro from splitting the braces at their commas.
    EXPECT_FALSE((ShelfFileTransfer{{}, false, date}).isUndoable(date));

    EXPECT_EQ(one.message(QStringLiteral("Docs")), u"Copied 1 item to Docs");
    const ShelfFileTransfer three{{{QStringLiteral("/1"), QStringLiteral("/d/1")},
                                   {QStringLiteral("/2"), QStringLiteral("/d/2")},
                                   {QStringLiteral("/3"), QStringLiteral("/d/3")}},
                                  false, date};
    EXPECT_EQ(three.message(QStringLiteral("Docs")), u"Moved 3 items to Docs");
    EXPECT_EQ((ShelfFileTransfer{{}, true, date}).message(QStringLiteral("Docs")), u"Copied 0 items to Docs");
}

// A file URL wins wherever it stands in the list, here after plain text. A URL type alone counts
// as text, and image data alone is not accepted.
TEST_F(DropTargetTest, DragPayloadsFavourFiles) {
    EXPECT_EQ(DragPayloads::classify({QStringLiteral("public.utf8-plain-text"), QStringLiteral("public.file-url")}),
              DragPayload::files);
    EXPECT_EQ(DragPayloads::classify({}), DragPayload::none);
    EXPECT_EQ(DragPayloads::classify({QStringLiteral("Apple URL pasteboard type")}), DragPayload::text);
    EXPECT_EQ(DragPayloads::classify({QStringLiteral("public.png")}), DragPayload::none);
}

}  // namespace
}  // namespace orbly
