/*
 * Tests the JSON settings file and the store that keeps it: value types, outside edits, broken
 * files, unknown keys and delayed saving. Values written with setValue stay in memory until flush
 * or saveWhenQuiet writes them, and a second store on the same path shows what really reached the
 * disk. Outside edits come in through the folder watch or a direct reload, and are merged with
 * writes not yet saved. Tests about time use a ManualClock, so they need no sleeping.
 */
#include "platform/settings/file_settings_store.h"
#include "platform/settings/settings_json.h"

#include "kit/foundation/json.h"
#include "tests/support/temp_dir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace orbly::platform {
namespace {

using orbly::testing::TempDir;
using orbly::testing::modeOf;
using orbly::testing::readBytes;
using orbly::testing::writeBytes;

// Waits for the folder watch to deliver an outside edit; generous, it normally takes ms.
bool waitForChange(QSignalSpy& spy, int count = 1) {
    // One wait ends at one signal, so several take several rounds, each with its own 10 s limit.
    // Signals already recorded count too. spy.wait also runs the event loop, without which the
    // watch could not report anything.
    while (spy.count() < count) {
        if (!spy.wait(10000)) {
            return false;
        }
    }
    return true;
}

TEST(FileSettingsStore, EveryTypeRoundTripsThroughTheFile) {
    TempDir dir;
    const auto path = dir / "Orbly" / "settings.json";
    // Ends in 250 ms, so a format that drops fractions of a second would fail the comparison.
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(1797397506250, Qt::UTC);
    {
        FileSettingsStore store(path);
        store.setValue(QStringLiteral("flag"), true);
        store.setValue(QStringLiteral("count"), 200);
        // Same digits as the number above but stored as text; the two must come back as different
        // types.
        store.setValue(QStringLiteral("count.text"), QStringLiteral("200"));
        // Has to be written as 2.0, since a bare 2 would read back as an integer.
        store.setValue(QStringLiteral("ratio"), 2.0);
        store.setValue(QStringLiteral("list"), QVariantList{1, QStringLiteral("a")});
        store.setValue(QStringLiteral("map"), QVariantMap{{QStringLiteral("k"), false}});
        // The length is given because the first byte is NUL, where a plain C string would end. In
        // base64 the bytes 00 ff are AP8=.
        store.setValue(QStringLiteral("blob"), QByteArray("\x00\xff", 2));
        store.setValue(QStringLiteral("when"), date);
        ASSERT_TRUE(store.flush());
    }
    // Both the file and the folder the store created for it are closed to other users.
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_EQ(modeOf(path.parent_path()), 0700);
    // Compared byte for byte, which fixes key order and spacing. Bytes and dates have no JSON type
    // of their own, so each is wrapped in an object with a single marker key.
    EXPECT_EQ(readBytes(path), R"({
  "blob" : {
    "$data" : "AP8="
  },
  "count" : 200,
  "count.text" : "200",
  "flag" : true,
  "list" : [
    1,
    "a"
  ],
  "map" : {
    "k" : false
  },
  "ratio" : 2.0,
  "when" : {
    "$date" : "2026-12-16T05:05:06.250Z"
  }
})");

    FileSettingsStore again(path);
    // Stored as an int but read back as a 64-bit integer, as are integers inside lists.
    EXPECT_EQ(again.value(QStringLiteral("count")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(again.value(QStringLiteral("count.text")).typeId(), QMetaType::QString);
    EXPECT_EQ(again.value(QStringLiteral("flag")).typeId(), QMetaType::Bool);
    EXPECT_EQ(again.value(QStringLiteral("ratio")).typeId(), QMetaType::Double);
    EXPECT_EQ(again.dataValue(QStringLiteral("blob")), QByteArray("\x00\xff", 2));
    EXPECT_EQ(again.dateValue(QStringLiteral("when")), date);
    EXPECT_EQ(again.value(QStringLiteral("list")), (QVariantList{qint64(1), QStringLiteral("a")}));
}

// Keys and texts that start with U+FEFF read back with it (Qt's UTF-8 decoding drops it,
// which once turned "\uFEFF\uFEFFa" into "\uFEFFa" and then "a" across saves).
TEST(FileSettingsStore, KeysAndTextsStartingWithFeffRoundTrip) {
    // The key would lose one mark if decoding dropped it, and the list's only text would come back
    // empty.
    const QVariantMap values = {
        {QStringLiteral("\uFEFF\uFEFFkey"), QStringLiteral("\uFEFFtext")},
        {QStringLiteral("list"), QVariantList{QStringLiteral("\uFEFF")}},
    };
    const auto bytes = writeJson(settingsToJson(values));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(settingsFromJson(*parseJson(*bytes)), values);
}

TEST(FileSettingsStore, OutsideEditSignalsOnlyTheChangedKey) {
    TempDir dir;
    const auto path = dir / "settings.json";
    FileSettingsStore store(path);
    store.setValue(QStringLiteral("hoverDelay"), 0.2);
    store.setValue(QStringLiteral("panelSize"), QStringLiteral("standard"));
    ASSERT_TRUE(store.flush());
    QSignalSpy spy(&store, &SettingsStore::changed);

    // sed -i writes a new file and renames it over the old one, so the watch has to survive the
    // file being replaced, not merely changed in place.
    const std::string command = "sed -i 's/\"standard\"/\"large\"/' '" + path.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(waitForChange(spy));
    // hoverDelay was read again with the same value, so it must not be listed.
    EXPECT_EQ(spy.at(0).at(0).toStringList(), QStringList{QStringLiteral("panelSize")});
    EXPECT_EQ(store.stringValue(QStringLiteral("panelSize")), QStringLiteral("large"));
    EXPECT_EQ(store.doubleValue(QStringLiteral("hoverDelay")), 0.2);

    // An edit that turns a number into text is a change of that key.
    const std::string retype = "sed -i 's/0\\.2/\"0.2\"/' '" + path.string() + "'";
    ASSERT_EQ(std::system(retype.c_str()), 0);
    // The spy still holds the first signal, so the second edit is there when the count reaches 2.
    ASSERT_TRUE(waitForChange(spy, 2));
    EXPECT_EQ(spy.at(1).at(0).toStringList(), QStringList{QStringLiteral("hoverDelay")});
    // The text has the same digits as the number had, so comparing by converted value would miss
    // this edit.
    EXPECT_EQ(store.value(QStringLiteral("hoverDelay")).typeId(), QMetaType::QString);
}

// The aside copies in the folder, by name.
std::vector<std::string> asideCopies(const TempDir& dir) {
    std::vector<std::string> names;
    for (const std::string& name : dir.entries()) {
        // The undated name has to be excluded by hand: it passes both tests, because the dot
        // before "corrupt" serves as the end of the prefix and the start of the suffix.
        if (name.starts_with("settings.json.") && name.ends_with(".corrupt") && name != "settings.json.corrupt") {
            names.push_back(name);
        }
    }
    return names;
}

TEST(FileSettingsStore, BrokenFileAtStartIsMovedAsideAndDefaultsApply) {
    TempDir dir;
    const auto path = dir / "settings.json";
    writeBytes(path, "{\"hoverDelay\": 0.5,");
    // 1800000000 seconds after the epoch is 2027-01-15 08:00:00 UTC, the time in the file name
    // expected below.
    auto clock = std::make_shared<ManualClock>(0, 1800000000);
    FileSettingsStore store(path, nullptr, clock);
    store.registerDefaults({{QStringLiteral("hoverDelay"), 0.2}});
    // The broken text did contain 0.5, but nothing is salvaged from it and the default applies.
    EXPECT_EQ(store.doubleValue(QStringLiteral("hoverDelay")), 0.2);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(readBytes(dir / "settings.json.20270115T080000Z.corrupt"), "{\"hoverDelay\": 0.5,");

    // Not an object counts as broken too.
    TempDir other;
    writeBytes(other / "settings.json", "[1, 2]");
    FileSettingsStore arrayStore(other / "settings.json");
    // This store runs on the real clock, so the copy is counted and not looked up by name.
    EXPECT_EQ(asideCopies(other).size(), 1u);
}

TEST(FileSettingsStore, EveryBrokenFileKeepsItsOwnAsideCopyAndTheNewestFiveStay) {
    TempDir dir;
    const auto path = dir / "settings.json";
    auto clock = std::make_shared<ManualClock>(0, 1800000000);
    writeBytes(dir / "settings.json.corrupt", "from an older version");
    // Seven broken files, two of them within one second.
    for (int i = 1; i <= 7; ++i) {
        writeBytes(path, "{\"broken\": " + std::to_string(i));
        FileSettingsStore store(path, nullptr, clock);
        // The clock stands still after the fourth file, so 4 and 5 both fall on 08:00:03 and the
        // later one gets "-2". Files 1 and 2, from :00 and :01, are the oldest of seven and get
        // pruned.
        if (i != 4) {
            clock->advance(1);
        }
    }
    const std::vector<std::string> expected = {
        "settings.json.20270115T080002Z.corrupt",   "settings.json.20270115T080003Z-2.corrupt",
        "settings.json.20270115T080003Z.corrupt",   "settings.json.20270115T080004Z.corrupt",
        "settings.json.20270115T080005Z.corrupt",
    };
    ASSERT_EQ(asideCopies(dir), expected);
    // In name order "-" sorts before ".", so the "-2" copy holding 5 comes ahead of the plain one
    // holding 4.
    const char* contents[] = {"3", "5", "4", "6", "7"};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(readBytes(dir / expected[i]), "{\"broken\": " + std::string(contents[i])) << expected[i];
    }
    EXPECT_EQ(readBytes(dir / "settings.json.corrupt"), "from an older version") << "not ours to prune";
}

TEST(FileSettingsStore, UnknownKeysRoundTripUnchanged) {
    TempDir dir;
    const auto path = dir / "settings.json";
    // Values the store cannot represent itself: an integer of 2^64 - 1, nulls, a $data that is not
    // base64 and a $date finer than milliseconds. All must survive a save made for other keys.
    const std::string unknown = R"({"big":18446744073709551615,"list":[1,null,"x"],"nothing":null,)"
                                R"("odd":{"$data":"not base64!"},"late":{"$date":"2026-01-01T00:00:00.123456Z"},)"
                                R"("plain":7,"replaced":null})";
    writeBytes(path, unknown);
    {
        FileSettingsStore store(path);
        // A null in the file does not count as a stored value, yet it is still written back.
        EXPECT_FALSE(store.hasStoredValue(QStringLiteral("nothing")));
        store.setValue(QStringLiteral("mine"), true);
        // Once set, a key gives up the odd value it had in the file, here null for 5.
        store.setValue(QStringLiteral("replaced"), 5);
        ASSERT_TRUE(store.flush());
    }
    const auto written = parseJson(readBytes(path));
    ASSERT_TRUE(written) << readBytes(path);
    auto expected = *parseJson(unknown);
    expected["mine"] = true;
    expected["replaced"] = 5;
    // Dumps are compared because equality of JSON values would treat 1 and 1.0 as the same.
    EXPECT_EQ(written->dump(), expected.dump());
    // As a double it would be rounded to 2^64.
    EXPECT_TRUE(written->at("big").is_number_unsigned());

    // Written back again by a store that loaded the rewritten file.
    FileSettingsStore again(path);
    // A second load and save catches anything that survives one rewrite but not the next.
    again.setValue(QStringLiteral("mine"), false);
    ASSERT_TRUE(again.flush());
    expected["mine"] = false;
    EXPECT_EQ(parseJson(readBytes(path))->dump(), expected.dump());
}

// The quiet time runs from the last write, not the first. At 0.16 s that write is 0.08 s old and
// nothing is saved; 0.025 s later it is 0.105 s old and the file appears. saveWhenQuiet is called
// by hand, as no event loop runs here.
TEST(FileSettingsStore, ABurstIsSavedOnceItsLastWriteIsOldEnough) {
    TempDir dir;
    const auto path = dir / "settings.json";
    auto clock = std::make_shared<ManualClock>();
    FileSettingsStore store(path, nullptr, clock);
    store.setValue(QStringLiteral("a"), 1);
    clock->advance(0.08);
    store.setValue(QStringLiteral("a"), 2);
    clock->advance(0.08);
    store.saveWhenQuiet();
    EXPECT_TRUE(store.hasPendingWrites()) << "0.16 s after the first write, 0.08 s after the last";
    EXPECT_FALSE(std::filesystem::exists(path));
    clock->advance(0.025);
    store.saveWhenQuiet();
    EXPECT_FALSE(store.hasPendingWrites());
    // Both writes went to the same key, and the single save holds the later value.
    EXPECT_EQ(FileSettingsStore(path).integerValue(QStringLiteral("a")), 2);
}

TEST(FileSettingsStore, BrokenOutsideEditIsIgnoredUntilTheNextWrite) {
    TempDir dir;
    const auto path = dir / "settings.json";
    FileSettingsStore store(path);
    store.setValue(QStringLiteral("a"), 1);
    ASSERT_TRUE(store.flush());
    QSignalSpy spy(&store, &SettingsStore::changed);

    writeBytes(path, "{\"a\": 2, \"b\": ");
    // Called directly, so the test does not hang on when the watch delivers. A text that cannot be
    // parsed leaves the values as they were, sends no signal and stays where it is, since its
    // editor may not be done yet.
    store.reload();
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(store.integerValue(QStringLiteral("a")), 1);
    EXPECT_TRUE(asideCopies(dir).empty());

    store.setValue(QStringLiteral("c"), 3);
    // Saving would overwrite the broken text, so this is when it is moved aside.
    ASSERT_TRUE(store.flush());
    const auto aside = asideCopies(dir);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readBytes(dir / aside[0]), "{\"a\": 2, \"b\": ");
    FileSettingsStore again(path);
    // The 2 in the broken text was never taken over; the file is written from the values in
    // memory.
    EXPECT_EQ(again.integerValue(QStringLiteral("a")), 1);
    EXPECT_EQ(again.integerValue(QStringLiteral("c")), 3);
}

TEST(FileSettingsStore, OutsideEditDoesNotUndoAnUnsavedWrite) {
    TempDir dir;
    const auto path = dir / "settings.json";
    FileSettingsStore store(path);
    store.setValue(QStringLiteral("a"), 1);
    ASSERT_TRUE(store.flush());

    // Not flushed, so at the reload this value exists in memory only, and the file lacks the key.
    store.setValue(QStringLiteral("mine"), QStringLiteral("kept"));
    writeBytes(path, "{\"a\": 5}");
    store.reload();
    // Outside edits win for keys without an unsaved write; for the others the pending value stays.
    EXPECT_EQ(store.integerValue(QStringLiteral("a")), 5);
    EXPECT_EQ(store.stringValue(QStringLiteral("mine")), QStringLiteral("kept"));
    // The save must write the merged state: neither the outside 5 nor the pending text may be
    // lost.
    ASSERT_TRUE(store.flush());
    FileSettingsStore again(path);
    EXPECT_EQ(again.integerValue(QStringLiteral("a")), 5);
    EXPECT_EQ(again.stringValue(QStringLiteral("mine")), QStringLiteral("kept"));
}

}  // namespace
}  // namespace orbly::platform
