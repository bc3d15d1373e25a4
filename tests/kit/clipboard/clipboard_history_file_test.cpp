/*
 * Checks how clipboard items are written to JSON and kept in a private file. ClipboardCodec turns
 * a list into sorted, compact bytes within a size budget and reads them back strictly.
 * ClipboardPersistence stores those bytes in the Orbly folder, sets file modes, moves undecodable
 * files aside and reports through JsonFileLoad what a load found. The outcome of a load also
 * decides whether a later save may replace the file, so the order of load and save matters. Items
 * get fixed ids and times where exact bytes or equality are compared.
 */
#include "kit/foundation/backup_exclusion.h"
#include "kit/clipboard/clipboard_codec.h"
#include "kit/clipboard/clipboard_history.h"
#include "kit/clipboard/clipboard_persistence.h"

#include "clipboard_test_support.h"
#include "tests/support/failing_file_ops.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace orbly {
namespace {

using testing::imageItem;
using testing::repeated;
using testing::textItem;

// 2024-05-01T12:00:00Z
constexpr double kMay = 1714564800;

ClipboardItem fixedItem(const char* id, const QString& value, double copiedAt, bool pinned,
                        std::optional<QString> source) {
    ClipboardItem item = textItem(value, copiedAt, pinned);
    // The parse result is dereferenced unchecked, so id has to be a well-formed UUID.
    item.id = *Uuid::parse(id);
    item.sourceBundleID = std::move(source);
    return item;
}

TEST(ClipboardCodecTest, WritesCompactSortedJsonWithWholeSecondDates) {
    // The value is empty because the content is replaced on the next line. The fraction in the
    // time and the smart value are there to be lost in the file.
    ClipboardItem link = fixedItem("0A1B2C3D-0000-4000-8000-00000000000B", {}, kMay + 0.75, true, std::nullopt);
    link.content = ClipboardContent::url(QStringLiteral("https://example.com/a/b"));
    link.smart = ClipboardSmart{ClipboardSmart::Json{}};
    const QList<ClipboardItem> items = {
        fixedItem("0a1b2c3d-0000-4000-8000-00000000000a", QStringLiteral("caf\u00E9 \"quoted\"\n"), kMay + 60, false,
                  QStringLiteral("org.example.editor")),
        link,
    };
    const auto bytes = ClipboardCodec::encode(items, 524288);
    ASSERT_TRUE(bytes);
    // The exact bytes fix several rules at once: keys are sorted, a missing source leaves out its
    // key, the smart value is not written, and the id given in lower case comes out in upper case.
    // The accented letter stays as raw UTF-8, while quotes and the newline are escaped.
    EXPECT_EQ(*bytes,
              "{\"items\":["
              "{\"copiedAt\":\"2024-05-01T12:01:00Z\",\"id\":\"0A1B2C3D-0000-4000-8000-00000000000A\",\"kind\":\"text\","
              "\"pinned\":false,\"source\":\"org.example.editor\",\"value\":\"caf\xC3\xA9 \\\"quoted\\\"\\n\"},"
              "{\"copiedAt\":\"2024-05-01T12:00:00Z\",\"id\":\"0A1B2C3D-0000-4000-8000-00000000000B\",\"kind\":\"url\","
              "\"pinned\":true,\"value\":\"https://example.com/a/b\"}"
              "],\"version\":1}");

    const auto decoded = ClipboardCodec::decode(*bytes);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 2);
    // The first item has a whole-second time and no smart value, so it must come back equal. The
    // link loses both and is compared field by field.
    EXPECT_EQ((*decoded)[0], items[0]);
    EXPECT_EQ((*decoded)[1].content, link.content);
    EXPECT_EQ((*decoded)[1].copiedAt, kMay);  // the fraction is lost
    EXPECT_FALSE((*decoded)[1].smart);
    EXPECT_FALSE((*decoded)[1].sourceBundleID);
}

// Qt's UTF-8 decoding drops a leading U+FEFF; a copied text that starts with one must
// not lose it on every save and load.
TEST(ClipboardCodecTest, TextsStartingWithFeffRoundTrip) {
    // There are two marks in the value, so a decoder that drops one would still return a text
    // starting with U+FEFF. Only the full comparison notices the loss. The source is a string as
    // well and needs the same care.
    const QList<ClipboardItem> items = {
        fixedItem("0A1B2C3D-0000-4000-8000-00000000000A", QStringLiteral("\uFEFF\uFEFFx"), kMay, false,
                  QStringLiteral("\uFEFFapp")),
    };
    const auto bytes = ClipboardCodec::encode(items, 524288);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(ClipboardCodec::decode(*bytes), items);
}

TEST(ClipboardCodecTest, NeverWritesSecretsImagesOrFiles) {
    ClipboardItem secret = textItem(QStringLiteral("hidden value"), kMay);
    secret.secret = ClipboardSecret{ClipboardSecret::Kind::generic, QStringLiteral("hidd\u2026alue"), false};
    secret.expiresAt = kMay + 60;
    ClipboardItem files = textItem({}, kMay);
    files.content = ClipboardContent::files({QStringLiteral("/home/a/file")});
    // The budget of 1 MiB is far more than these items need, so what is missing from the output
    // was left out for its kind and not for its size. The secret is dropped whole, without its
    // preview being written.
    const auto bytes = ClipboardCodec::encode({secret, imageItem(1, 1, 1, 1, kMay), files}, 1 << 20);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, "{\"items\":[],\"version\":1}");
    EXPECT_EQ(ClipboardCodec::decode(*bytes)->size(), 0);
}

TEST(ClipboardCodecTest, EntryLimitIs65536Bytes) {
    // Each letter takes one byte in UTF-8, so the two texts sit exactly on the limit and one byte
    // past it.
    const QString exact = repeated(u'a', 65536);
    const QString over = repeated(u'b', 65537);
    // The budget of 4 MiB keeps the total size out of play. The short text behind the oversized
    // one shows that an entry over the limit is skipped without ending the output.
    const auto bytes = ClipboardCodec::encode(
        {textItem(exact, 3), textItem(over, 2), textItem(QStringLiteral("after"), 1)}, 1 << 22);
    ASSERT_TRUE(bytes);
    const auto decoded = ClipboardCodec::decode(*bytes);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 2);
    EXPECT_EQ((*decoded)[0].content.string(), exact);
    EXPECT_EQ((*decoded)[1].content.string(), QStringLiteral("after"));
}

TEST(ClipboardCodecTest, BudgetDropsOldestUnpinnedEntriesFirst) {
    QList<ClipboardItem> items;
    for (int i = 0; i < 6; ++i) {
        // Times fall as i grows, so a higher number means an older entry. Entries 1 and 4 are
        // pinned.
        items.append(textItem(QStringLiteral("entry %1 ").arg(i) + repeated(u'x', 100), kMay - i, i == 1 || i == 4));
    }
    const std::int64_t full = static_cast<std::int64_t>(ClipboardCodec::encode(items, 1 << 20)->size());
    // The size of the wrapper is shared out too, so this is slightly more than one entry really
    // takes.
    const std::int64_t one = full / 6;

    // About two entries too many: the estimate (value + 120 per entry) removes two per pass.
    auto decoded = ClipboardCodec::decode(*ClipboardCodec::encode(items, full - one - 10));
    ASSERT_TRUE(decoded);
    QStringList kept;
    for (const ClipboardItem& item : *decoded) {
        kept.append(item.content.string().left(7));
    }
    // Removal starts at the old end and passes over pinned entries: 5 goes, 4 is pinned and stays,
    // 3 goes.
    EXPECT_EQ(kept, (QStringList{"entry 0", "entry 1", "entry 2", "entry 4"}));

    // Only pinned entries left: they go from the end too.
    decoded = ClipboardCodec::decode(*ClipboardCodec::encode(items, one + 30));
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 1);
    EXPECT_TRUE((*decoded)[0].content.string().startsWith(u"entry 1"));

    // The empty document takes 24 bytes and is written even when the budget is smaller than that.
    EXPECT_EQ(*ClipboardCodec::encode(items, 3), "{\"items\":[],\"version\":1}");
}

TEST(ClipboardCodecTest, DecodingIsStrictAboutEntries) {
    const char* good = R"({"copiedAt":"2024-05-01T12:00:00Z","id":"0A1B2C3D-0000-4000-8000-00000000000A","kind":"text","pinned":false,"value":"v"})";
    const auto file = [](const std::string& entry, int version = 1) {
        return "{\"items\":[" + entry + "],\"version\":" + std::to_string(version) + "}";
    };
    EXPECT_TRUE(ClipboardCodec::decode(file(good)));
    // An older version number is still read, while a newer one is refused and reported with the
    // number found.
    EXPECT_EQ(ClipboardCodec::decode(file(good, 0))->size(), 1);
    const auto newer = ClipboardCodec::decode(file(good, 2));
    ASSERT_FALSE(newer);
    EXPECT_EQ(newer.error().kind, ClipboardCodec::DecodeError::Kind::unsupportedVersion);
    EXPECT_EQ(newer.error().version, 2);

    const std::string image = R"({"copiedAt":"2024-05-01T12:00:00Z","id":"0A1B2C3D-0000-4000-8000-00000000000C","kind":"image","pinned":false,"value":""})";
    // An image entry is skipped and its neighbour kept. An unknown kind, in the table below, makes
    // the whole file undecodable.
    EXPECT_EQ(ClipboardCodec::decode(file(std::string(good) + "," + image))->size(), 1);

    const struct {
        const char* name;
        std::string from;
        std::string to;
    } broken[] = {
        {"unknown kind", "\"kind\":\"text\"", "\"kind\":\"note\""},
        {"missing pinned", "\"pinned\":false,", ""},
        {"pinned as a number", "\"pinned\":false", "\"pinned\":0"},
        {"bad id", "0A1B2C3D-0000-4000-8000-00000000000A", "not-a-uuid"},
        {"fractional date", "12:00:00Z", "12:00:00.5Z"},
        {"date without zone", "12:00:00Z", "12:00:00"},
        {"value as a number", "\"value\":\"v\"", "\"value\":1"},
        {"source as a number", "\"value\":\"v\"", "\"value\":\"v\",\"source\":7"},
    };
    for (const auto& b : broken) {
        SCOPED_TRACE(b.name);
        std::string entry = good;
        // The text to replace must occur in the good entry. Otherwise find() gives npos and
        // replace() throws.
        entry.replace(entry.find(b.from), b.from.size(), b.to);
        EXPECT_FALSE(ClipboardCodec::decode(file(entry)));
    }
    // The version is required, the top level must be an object, and a file cut off before its last
    // brace is refused.
    EXPECT_FALSE(ClipboardCodec::decode("{\"items\":[]}"));
    EXPECT_FALSE(ClipboardCodec::decode("[]"));
    EXPECT_FALSE(ClipboardCodec::decode("{\"items\":[],\"version\":1"));
}

class ClipboardPersistenceTest : public ::testing::Test {
protected:
    // This has to stay the first member: the two below are initialised from its path, and members
    // are initialised in the order they are declared.
    orbly::testing::TempDir temp;
    ClipboardPersistence persistence{ClipboardPersistence::defaultFileURL(temp.path()), 524288};
    std::filesystem::path folder = temp.path() / "Orbly";
};

TEST_F(ClipboardPersistenceTest, SaveAndLoadRoundTripWithPrivateModes) {
    EXPECT_EQ(persistence.fileURL, temp.path() / "Orbly" / "clipboard.json");
    // With a umask of 0 no permission bits are masked off, so the private modes checked below must
    // be set by the save itself.
    orbly::testing::ScopedUmask umask(0);
    const QList<ClipboardItem> items = {
        fixedItem("0A1B2C3D-0000-4000-8000-00000000000A", QStringLiteral("one"), kMay, true, QStringLiteral("a.b")),
        fixedItem("0A1B2C3D-0000-4000-8000-00000000000B", QStringLiteral("two"), kMay - 5, false, std::nullopt),
    };
    ASSERT_TRUE(persistence.save(items));
    EXPECT_EQ(orbly::testing::modeOf(folder), 0700);
    EXPECT_EQ(orbly::testing::modeOf(persistence.fileURL), 0600);
    EXPECT_EQ(persistence.load(), items);
    // The exclusion is checked only where the query gives an answer at all.
    if (backup_exclusion::isExcluded(persistence.fileURL).has_value()) {
        EXPECT_EQ(persistence.isExcludedFromBackup(), true);
    }

    ::chmod(folder.c_str(), 0755);
    ::chmod(persistence.fileURL.c_str(), 0644);
    // The modes were loosened by hand above. Hardening has to tighten the folder and the file
    // without a new save.
    persistence.hardenExistingFile();
    EXPECT_EQ(orbly::testing::modeOf(folder), 0700);
    EXPECT_EQ(orbly::testing::modeOf(persistence.fileURL), 0600);

    // Saving an empty list writes an empty document and leaves the file in place. Only remove()
    // deletes it.
    ASSERT_TRUE(persistence.save({}));
    EXPECT_EQ(orbly::testing::readBytes(persistence.fileURL), "{\"items\":[],\"version\":1}");
    EXPECT_TRUE(persistence.load().isEmpty());

    persistence.remove();
    EXPECT_FALSE(std::filesystem::exists(persistence.fileURL));
    EXPECT_TRUE(std::filesystem::exists(folder));
    // A second removal finds no file and must pass quietly.
    persistence.remove();
    EXPECT_EQ(persistence.isExcludedFromBackup(), false);
}

TEST_F(ClipboardPersistenceTest, AMissingFileLoadsEmptyAndCreatesNothing) {
    // Hardening runs before the load here, and neither of them may create the folder as a side
    // effect.
    persistence.hardenExistingFile();
    JsonFileLoad outcome;
    EXPECT_TRUE(persistence.load(&outcome).isEmpty());
    EXPECT_EQ(outcome.status, JsonFileStatus::missing);
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(ClipboardPersistenceTest, UndecodableFilesAreSetAside) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path aside = folder / "clipboard.json.corrupt";
    // An aside copy is already there, so each round has to replace it. The comparison at the end
    // of the loop checks that the newest bytes win.
    orbly::testing::writeBytes(aside, "older aside copy");
    for (const std::string& bytes : {std::string("{\"items\":[],\"version\":2}"), std::string("not json"),
                                    std::string("{\"items\":[{\"kind\":\"note\"}],\"version\":1}")}) {
        SCOPED_TRACE(bytes);
        orbly::testing::writeBytes(persistence.fileURL, bytes);
        JsonFileLoad outcome;
        // All three texts end as corrupt: a version that is too new, bytes that are not JSON, and
        // valid JSON with an entry that cannot be decoded.
        EXPECT_TRUE(persistence.load(&outcome).isEmpty());
        EXPECT_EQ(outcome.status, JsonFileStatus::corrupt);
        EXPECT_FALSE(std::filesystem::exists(persistence.fileURL));
        EXPECT_EQ(orbly::testing::readBytes(aside), bytes);
    }
    // The bad file has been moved away by now, so a new save is allowed and can be loaded again.
    ASSERT_TRUE(persistence.save({textItem(QStringLiteral("fresh"), kMay)}));
    EXPECT_EQ(persistence.load().size(), 1);
}

// A history file the app cannot read, as root's after one run under sudo: the load
// finds nothing, and no save may then replace the pinned history in it.
TEST(ClipboardPersistenceUnreadable, AFileThatCannotBeReadIsNeverReplaced) {
    const struct {
        const char* name;
        bool renameFails;  // the file cannot be set aside either
    } cases[] = {{"set aside", false}, {"left in place", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        orbly::testing::TempDir temp;
        ClipboardPersistence persistence{ClipboardPersistence::defaultFileURL(temp.path()), 524288};
        const std::filesystem::path aside = temp.path() / "Orbly" / "clipboard.json.corrupt";
        ASSERT_TRUE(persistence.save({fixedItem("0A1B2C3D-0000-4000-8000-00000000000A", QStringLiteral("keep me"),
                                                kMay, true, std::nullopt)}));
        const std::string pinned = orbly::testing::readBytes(persistence.fileURL);
        // The failing operations go in only after the save above, which needs working ones to put
        // the pinned item on disk.
        persistence.fileOps = orbly::testing::unreadable(persistence.fileURL);
        if (c.renameFails) {
            // This wraps the operations that already refuse to read, so in the second case both
            // reading and setting aside fail.
            persistence.fileOps = orbly::testing::refusingAside(persistence.fileOps);
        }

        JsonFileLoad outcome;
        EXPECT_TRUE(persistence.load(&outcome).isEmpty());
        EXPECT_EQ(outcome.status, JsonFileStatus::unreadable);
        // Overwriting is allowed only when the old file was moved out of the way. If the rename
        // fails, the only copy is still at the original path.
        EXPECT_EQ(outcome.mayOverwrite(), !c.renameFails);

        // The service saves through its writer's copy of the persistence.
        const ClipboardPersistence writerCopy = persistence;
        const auto saved = writerCopy.save({textItem(QStringLiteral("new"), kMay)});
        if (c.renameFails) {
            ASSERT_FALSE(saved);
            // The refused save must leave the old bytes untouched. In the other branch the same
            // bytes are looked for in the aside copy.
            EXPECT_EQ(orbly::testing::readBytes(persistence.fileURL), pinned);
        } else {
            ASSERT_TRUE(saved) << saved.error().description();
            EXPECT_EQ(orbly::testing::readBytes(aside), pinned);
        }
    }
}

TEST_F(ClipboardPersistenceTest, LeftoversOfAnInterruptedSaveAreRemoved) {
    std::filesystem::create_directories(folder);
    const auto leftover = folder / ".clipboard.json.5e1f0a9b3c7d.tmp";
    orbly::testing::writeBytes(leftover, std::string(100000, 'x'));
    // There is no clipboard.json at this point, so the load has to clean up even when it finds
    // nothing to read.
    persistence.load();
    EXPECT_FALSE(std::filesystem::exists(leftover));
    // The leftover is put back because a save must clear it too, without help from a load.
    orbly::testing::writeBytes(leftover, std::string(100000, 'x'));
    ASSERT_TRUE(persistence.save({textItem(QStringLiteral("x"), kMay)}));
    EXPECT_FALSE(std::filesystem::exists(leftover));
}

TEST_F(ClipboardPersistenceTest, SaveFailsWhenTheFolderCannotBeMade) {
    // A regular file at the folder's path blocks its creation for every user. Permission bits
    // would not stop a test running as root.
    orbly::testing::writeBytes(folder, "a file where the folder belongs");
    const auto saved = persistence.save({textItem(QStringLiteral("x"), kMay)});
    ASSERT_FALSE(saved);
    EXPECT_FALSE(saved.error().description().empty());
}

TEST_F(ClipboardPersistenceTest, LoadedItemsBuildAHistory) {
    QList<ClipboardItem> items;
    for (int i = 0; i < 5; ++i) {
        items.append(textItem(QStringLiteral("item %1").arg(i), kMay - i));
    }
    ASSERT_TRUE(persistence.save(items));
    // The file holds five items and the limit is three. The newest one, item 0, must be among
    // those kept and come first.
    const ClipboardHistory history(persistence.load(), ClipboardHistory::Limits{3});
    ASSERT_EQ(history.items().size(), 3);
    EXPECT_EQ(history.items()[0].content.string(), QStringLiteral("item 0"));
}

}  // namespace
}  // namespace orbly
