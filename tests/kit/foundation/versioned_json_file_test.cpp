/*
 * Loads and saves versioned JSON files in a temporary directory and checks both what is reported
 * and what is left on disk. A typical test writes raw bytes, loads them under a policy, then
 * compares the status, mayOverwrite() and the directory listing, because a load may itself move or
 * delete files. The rule behind most checks is that content which could not be used is either
 * moved aside or blocks overwriting, so that a later save cannot destroy the only copy. File
 * system failures come from a FileOps with a replaced call.
 */
#include "kit/foundation/versioned_json_file.h"

#include "tests/support/failing_file_ops.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <cmath>

namespace orbly {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::modeOf;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

// GoogleTest builds a new fixture for each test, so a test may change the policy or leave files
// behind without affecting the next one. Inside a loop the same directory and policy carry over
// from pass to pass.
class VersionedJsonFile : public ::testing::Test {
protected:
    fs::path file() const { return dir / "shelf.json"; }

    TempDir dir;
    JsonFilePolicy policy;
};

// With no file there is nothing to lose, so overwriting is allowed. The load must not create
// anything either, hence the check for an empty directory.
TEST_F(VersionedJsonFile, MissingFileIsEmptyNotAFailure) {
    const auto load = loadJsonFile(file(), policy);
    EXPECT_EQ(load.status, JsonFileStatus::missing);
    EXPECT_TRUE(load.mayOverwrite());
    EXPECT_TRUE(dir.entries().empty());
}

TEST_F(VersionedJsonFile, SavesWithThePolicyAndLoadsBack) {
    policy.writeOptions = {.pretty = true, .escapeSlashes = true};
    const fs::path nested = dir / "Orbly" / "Shelf" / "shelf.json";
    const json document{{"version", 1}, {"items", json::array({json{{"path", "/tmp/a"}}})}};

    ASSERT_TRUE(saveJsonFile(nested, policy, document).has_value());

    // The keys come out sorted, items before version, because nlohmann::json keeps object members
    // in a sorted map. The exact bytes also pin the space before each colon, the escaped slashes
    // and the lack of a final newline.
    EXPECT_EQ(readBytes(nested), "{\n  \"items\" : [\n    {\n      \"path\" : \"\\/tmp\\/a\"\n    }\n  ],\n"
                                 "  \"version\" : 1\n}");
    EXPECT_EQ(modeOf(nested), 0600);
    // Both missing parent directories are created by the save, and each one gets owner-only
    // access, not just the innermost.
    EXPECT_EQ(modeOf(dir / "Orbly"), 0700);
    EXPECT_EQ(modeOf(dir / "Orbly" / "Shelf"), 0700);
    const auto load = loadJsonFile(nested, policy);
    EXPECT_EQ(load.status, JsonFileStatus::loaded);
    EXPECT_EQ(load.value, document);
    EXPECT_EQ(load.version, 1);
}

TEST_F(VersionedJsonFile, UndecodableFilesAreMovedAsideIntact) {
    // The cases fail at different stages: some do not parse, one holds a byte that is not valid
    // UTF-8, and others are valid JSON whose root is no object or whose version is absent or not
    // an integer. All must end the same way, with the bytes kept unchanged.
    const std::string cases[] = {
        "not json",
        R"({"version": 1, "items": [{"path": "/a"}, )",  // truncated
        "{\"version\": 1, \"name\": \"\xFF\"}",
        "",
        "[]",
        R"({"items": []})",
        R"({"version": "1"})",
        R"({"version": 1.5})",
        R"({"version": true})",
    };
    // From the second pass on, the aside copy of the previous case is still there. The single
    // expected entry therefore shows that the old copy was replaced and that the original path is
    // free again.
    for (const auto& bytes : cases) {
        SCOPED_TRACE(bytes);
        writeBytes(file(), bytes);
        const auto load = loadJsonFile(file(), policy);
        EXPECT_EQ(load.status, JsonFileStatus::corrupt);
        EXPECT_EQ(load.movedTo, dir / "shelf.json.corrupt");
        EXPECT_TRUE(load.mayOverwrite());
        EXPECT_EQ(readBytes(dir / "shelf.json.corrupt"), bytes);
        EXPECT_EQ(dir.entries(), std::set<std::string>{"shelf.json.corrupt"});
    }
}

TEST_F(VersionedJsonFile, DescriptionsAreReadyForTheLog) {
    writeBytes(file(), "{");
    const std::string broken = loadJsonFile(file(), policy).description();
    // The input is one byte long and positions count from 1, so the end of input, where a key or
    // closing brace was due, is reported as byte 2.
    EXPECT_TRUE(broken.starts_with("invalid JSON at byte 2: ")) << broken;
    EXPECT_TRUE(broken.ends_with("unexpected end of input; expected string literal; moved aside as shelf.json.corrupt"))
        << broken;
    writeBytes(file(), R"({"version": 2})");
    EXPECT_EQ(loadJsonFile(file(), policy).description(), "version 2 is newer than 1; left in place");
}

// Without stamped copies there is one fixed aside name, so a second corrupt file takes the place
// of the first copy. Unrelated files in the same directory must survive that.
TEST_F(VersionedJsonFile, AnOlderAsideCopyIsReplacedAndNothingElseTouched) {
    writeBytes(dir / "shelf.json.corrupt", "older");
    writeBytes(dir / "notes.json", "other feature");
    writeBytes(file(), "newer broken");

    EXPECT_EQ(loadJsonFile(file(), policy).status, JsonFileStatus::corrupt);
    EXPECT_EQ(readBytes(dir / "shelf.json.corrupt"), "newer broken");
    EXPECT_EQ(readBytes(dir / "notes.json"), "other feature");
}

TEST_F(VersionedJsonFile, AsideRulesFromThePolicy) {
    policy.asideName = "snippets.unreadable.json";
    writeBytes(file(), "broken");
    EXPECT_EQ(loadJsonFile(file(), policy).movedTo, dir / "snippets.unreadable.json");

    // Leaving the file in place means its only copy still sits at the path, so mayOverwrite() has
    // to turn false. With moveAside the same broken content would have allowed a save.
    policy.onCorrupt = JsonFilePolicy::OnCorrupt::leaveInPlace;
    writeBytes(file(), "broken");
    const auto load = loadJsonFile(file(), policy);
    EXPECT_EQ(load.status, JsonFileStatus::corrupt);
    EXPECT_EQ(load.movedTo, std::nullopt);
    EXPECT_FALSE(load.mayOverwrite());
    EXPECT_EQ(readBytes(file()), "broken");
    // The suffix is 15 characters long; only the end is compared because the text before it is the
    // parser's own message.
    EXPECT_EQ(load.description().substr(load.description().size() - 15), "; left in place");
}

TEST_F(VersionedJsonFile, VersionRules) {
    // An older version is loaded or treated as corrupt depending on acceptsOlder, while a newer
    // one stays put whatever that flag says, as the last row shows. The file's version is reported
    // in every row, even for a refused file.
    const struct {
        const char* name;
        std::int64_t current;
        bool acceptsOlder;
        std::int64_t fileVersion;
        JsonFileStatus status;
        bool stays;  // the file is still at its path afterwards
    } cases[] = {
        {"current", 1, true, 1, JsonFileStatus::loaded, true},
        {"older accepted", 2, true, 1, JsonFileStatus::loaded, true},
        {"zero accepted", 1, true, 0, JsonFileStatus::loaded, true},
        {"older refused", 2, false, 1, JsonFileStatus::corrupt, false},
        {"newer", 1, true, 2, JsonFileStatus::newerVersion, true},
        {"far newer", 1, false, 1000, JsonFileStatus::newerVersion, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own directory, since rows that keep their file would otherwise leave
        // it for the next row and spoil the exact listing below.
        TempDir folder;
        const fs::path path = folder / "timers.json";
        const std::string bytes = "{\"version\": " + std::to_string(c.fileVersion) + "}";
        writeBytes(path, bytes);
        JsonFilePolicy rules;
        rules.currentVersion = c.current;
        rules.acceptsOlderVersions = c.acceptsOlder;

        const auto load = loadJsonFile(path, rules);

        EXPECT_EQ(load.status, c.status);
        EXPECT_EQ(load.version, c.fileVersion);
        EXPECT_EQ(fs::exists(path), c.stays);
        // A newer file may hold data this reader does not understand, so it must stay byte for
        // byte, without an aside copy, and block saving.
        if (c.status == JsonFileStatus::newerVersion) {
            EXPECT_FALSE(load.mayOverwrite());
            EXPECT_EQ(readBytes(path), bytes);
            EXPECT_EQ(folder.entries(), std::set<std::string>{"timers.json"});
        }
    }
}

TEST_F(VersionedJsonFile, FilesWithoutAVersionKey) {
    // Clearing the key turns the version check off. An array at the root then loads, although the
    // same kind of root counts as corrupt while a version key is required.
    policy.versionKey.clear();
    writeBytes(file(), R"([{"path": "/a"}])");
    const auto load = loadJsonFile(file(), policy);
    EXPECT_EQ(load.status, JsonFileStatus::loaded);
    EXPECT_EQ(load.version, std::nullopt);
    EXPECT_TRUE(load.value.is_array());
}

// Fails as a whole on the first item without a string path instead of returning a partial list; an
// items array with no elements gives an empty list and succeeds. The error text matters, because
// loadJsonFileAs puts it at the front of the load's description.
std::expected<std::vector<std::string>, std::string> decodePaths(const json& document) {
    const auto items = jsonArray(document, "items");
    if (!items) {
        return std::unexpected("no \"items\" array");
    }
    std::vector<std::string> paths;
    for (const auto& item : *items) {
        const auto path = jsonString(item, "path");
        if (!path) {
            return std::unexpected("an item has no \"path\"");
        }
        paths.push_back(*path);
    }
    return paths;
}

TEST_F(VersionedJsonFile, TheCallersDecoderDecidesWhatIsCorrupt) {
    writeBytes(file(), R"({"version": 1, "items": [{"path": "/a"}, {"path": "/b"}]})");
    const auto good = loadJsonFileAs<std::vector<std::string>>(file(), policy, decodePaths);
    EXPECT_EQ(good.load.status, JsonFileStatus::loaded);
    EXPECT_EQ(good.value, (std::vector<std::string>{"/a", "/b"}));
    EXPECT_TRUE(fs::exists(file()));

    // This file parses and has the right version; only the decoder refuses it, since 3 is not a
    // string. It must still be treated like broken JSON and moved aside.
    writeBytes(file(), R"({"version": 1, "items": [{"path": 3}]})");
    const auto bad = loadJsonFileAs<std::vector<std::string>>(file(), policy, decodePaths);
    EXPECT_EQ(bad.load.status, JsonFileStatus::corrupt);
    EXPECT_EQ(bad.value, std::nullopt);
    EXPECT_EQ(bad.load.description(), "an item has no \"path\"; moved aside as shelf.json.corrupt");
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(VersionedJsonFile, AFailedMoveAsideLeavesTheFileAndBlocksOverwriting) {
    writeBytes(file(), "broken");
    FileOps ops = FileOps::system();
    // Follows the POSIX convention of setting errno and returning -1. Just this one call is
    // replaced, so the file is still read normally and the load fails only when it tries to move
    // it.
    ops.rename = [](const char*, const char*) { errno = EACCES; return -1; };

    const auto load = loadJsonFile(file(), policy, ops);

    EXPECT_EQ(load.status, JsonFileStatus::corrupt);
    EXPECT_EQ(load.movedTo, std::nullopt);
    ASSERT_TRUE(load.fileError.has_value());
    EXPECT_EQ(load.fileError->call, "rename");
    EXPECT_FALSE(load.mayOverwrite());
    EXPECT_EQ(readBytes(file()), "broken");
    // The guard carries the outcome of a load over to later saves: after record(), check() refuses
    // the path for as long as the unusable file is there.
    OverwriteGuard guard;
    guard.record(load);
    EXPECT_FALSE(guard.check(file()).has_value());
    OverwriteGuard copy = guard;
    EXPECT_FALSE(copy.check(file()).has_value()) << "copies share what the load found";
}

TEST_F(VersionedJsonFile, AFileThatCannotBeReadIsSetAsideSoNoSaveDestroysIt) {
    const struct {
        JsonFilePolicy::OnCorrupt onCorrupt;
        int errnum;
        bool movedAside;
    } cases[] = {
        {JsonFilePolicy::OnCorrupt::moveAside, EACCES, true},
        {JsonFilePolicy::OnCorrupt::moveAside, EIO, true},
        {JsonFilePolicy::OnCorrupt::leaveInPlace, EACCES, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errnum);
        TempDir folder;
        const fs::path path = folder / "shelf.json";
        writeBytes(path, R"({"version": 1, "pinned": true})");
        policy.onCorrupt = c.onCorrupt;

        // These operations make reading the path fail with the row's errno, although the bytes on
        // disk are valid. Moving can still work, because a rename needs rights on the directory
        // rather than on the file itself.
        const auto load = loadJsonFile(path, policy, testing::unreadable(path, c.errnum));

        EXPECT_EQ(load.status, JsonFileStatus::unreadable);
        EXPECT_EQ(load.mayOverwrite(), c.movedAside);
        OverwriteGuard guard;
        guard.record(load);
        EXPECT_EQ(guard.check(path).has_value(), c.movedAside);
        if (c.movedAside) {
            EXPECT_EQ(load.movedTo, folder / "shelf.json.corrupt");
            EXPECT_EQ(readBytes(folder / "shelf.json.corrupt"), R"({"version": 1, "pinned": true})");
            EXPECT_EQ(load.description(), load.fileError->description() + "; moved aside as shelf.json.corrupt");
        } else {
            EXPECT_EQ(readBytes(path), R"({"version": 1, "pinned": true})");
            EXPECT_EQ(guard.check(path).error().description(),
                      "save(" + path.string() +
                          "): the file there could not be loaded and is kept; move it away to save again");
            // The guard looks at the disk again on each check, so once the kept file is gone the
            // block lifts without a new load or record().
            fs::remove(path);
            EXPECT_TRUE(guard.check(path).has_value()) << "nothing left to protect";
        }
    }
}

TEST_F(VersionedJsonFile, StaleTemporariesGoOnLoadAndOnSave) {
    writeBytes(file(), R"({"version": 1})");
    // A leftover temporary belongs to a file when it carries that file's name between the leading
    // dot and the random part. The one for notes.json therefore has to survive both the load and
    // the save.
    writeBytes(dir / ".shelf.json.0123456789ab.tmp", std::string(1000, 'x'));
    writeBytes(dir / ".notes.json.0123456789ab.tmp", "another file's");
    ASSERT_EQ(loadJsonFile(file(), policy).status, JsonFileStatus::loaded);
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"shelf.json", ".notes.json.0123456789ab.tmp"}));

    writeBytes(dir / ".shelf.json.ba9876543210.tmp", "half written");
    ASSERT_TRUE(saveJsonFile(file(), policy, json{{"version", 1}}).has_value());
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"shelf.json", ".notes.json.0123456789ab.tmp"}));
}

TEST_F(VersionedJsonFile, StampedAsideCopiesFromThePolicy) {
    policy.stampedAsideCopies = 2;
    // The clock stands still at 1800000000, which is 2027-01-15 08:00:00 UTC. All three copies
    // thus share one stamp and need a counter to stay apart; with a limit of 2, the first is
    // dropped and -2 and -3 remain.
    policy.clock = std::make_shared<ManualClock>(0, 1800000000);
    for (int i = 0; i < 3; ++i) {
        writeBytes(file(), "broken " + std::to_string(i));
        EXPECT_EQ(loadJsonFile(file(), policy).status, JsonFileStatus::corrupt);
    }
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"shelf.json.20270115T080000Z-2.corrupt",
                                                    "shelf.json.20270115T080000Z-3.corrupt"}));
    EXPECT_EQ(readBytes(dir / "shelf.json.20270115T080000Z-3.corrupt"), "broken 2");
}

TEST_F(VersionedJsonFile, UnreadableAndOversizedFiles) {
    // Reading a directory fails with EISDIR. It is neither moved aside, despite the default
    // policy, nor may it be overwritten.
    fs::create_directory(file());
    const auto unreadable = loadJsonFile(file(), policy);
    EXPECT_EQ(unreadable.status, JsonFileStatus::unreadable);
    EXPECT_EQ(unreadable.fileError->errnum, EISDIR);
    EXPECT_FALSE(unreadable.mayOverwrite());
    EXPECT_TRUE(fs::is_directory(file()));
    fs::remove(file());

    // The document is valid but 27 bytes long, over the limit of 10. It counts as corrupt rather
    // than unreadable, and the aside copy must still be complete, not cut at the limit.
    policy.maxBytes = 10;
    writeBytes(file(), R"({"version": 1, "items": []})");
    const auto oversized = loadJsonFile(file(), policy);
    EXPECT_EQ(oversized.status, JsonFileStatus::corrupt);
    EXPECT_EQ(readBytes(dir / "shelf.json.corrupt"), R"({"version": 1, "items": []})");
}

TEST_F(VersionedJsonFile, EmptyValueDeletesOnlyWhenThePolicySaysSo) {
    // Null, an empty object and an empty array all count as empty. With deletion switched off they
    // are written as they are, even though none has a version, so saving does not check for the
    // key.
    for (const json& empty : {json(nullptr), json::object(), json::array()}) {
        policy.deleteWhenEmpty = true;
        writeBytes(file(), R"({"version": 1})");
        ASSERT_TRUE(saveJsonFile(file(), policy, empty).has_value());
        EXPECT_FALSE(fs::exists(file()));
        ASSERT_TRUE(saveJsonFile(file(), policy, empty).has_value()) << "already gone";

        policy.deleteWhenEmpty = false;
        ASSERT_TRUE(saveJsonFile(file(), policy, empty).has_value());
        EXPECT_EQ(readBytes(file()), writeJson(empty).value());
    }
}

TEST_F(VersionedJsonFile, FailedSavesKeepTheOldFile) {
    writeBytes(file(), R"({"version": 1})");

    // JSON has no form for NaN, and nlohmann's own dump would write null. The save reports the
    // member's path instead and stops before the file is touched.
    const auto notFinite = saveJsonFile(file(), policy, json{{"version", 1}, {"x", std::nan("")}});
    ASSERT_FALSE(notFinite.has_value());
    EXPECT_TRUE(std::holds_alternative<JsonError>(notFinite.error().cause));
    EXPECT_EQ(notFinite.error().description(), "cannot write JSON at /x: number is not finite");

    FileOps ops = FileOps::system();
    // New content reaches the target by a rename, so failing that call leaves the old file intact.
    // The final listing shows that the temporary was removed as well.
    ops.rename = [](const char*, const char*) { errno = EROFS; return -1; };
    const auto readOnly = saveJsonFile(file(), policy, json{{"version", 1}, {"x", 2}}, ops);
    ASSERT_FALSE(readOnly.has_value());
    EXPECT_EQ(readOnly.error().description(), "rename(" + file().string() + "): Read-only file system");

    EXPECT_EQ(readBytes(file()), R"({"version": 1})");
    EXPECT_EQ(dir.entries(), std::set<std::string>{"shelf.json"});
}

}  // namespace
}  // namespace orbly
