/*
 * Covers the stored shelf from bytes to upkeep: the codec turns items into JSON and back, the
 * persistence keeps those bytes in a file, and the pruning decides which vanished files may be
 * reported as missing. The codec and persistence tests share kItems and its exact encoding
 * kGolden, so a change of format shows up in both. The persistence tests work in temporary
 * folders, some with file operations made to fail. The pruning tests use invented mount tables and
 * a fake existence check; only the last one also reads the real table of the machine.
 */
#include "kit/shelf/shelf_codec.h"
#include "kit/shelf/shelf_persistence.h"
#include "kit/shelf/shelf_pruning.h"

#include "shelf_test_support.h"
#include "tests/kit/agents/agents_test_support.h"
#include "tests/support/failing_file_ops.h"
#include "tests/support/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace orbly {
namespace {

namespace fs = std::filesystem;
using testing::letterId;
using testing::modeOf;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

constexpr double kDate = 1767607200;  // 2026-01-05T10:00:00Z

// Builds an environment in which XDG_DATA_HOME is the only source of a location. The other lookups
// answer with nothing, so the default path cannot come from the account that runs the test.
PathEnvironment dataHome(const fs::path& folder) {
    PathEnvironment env;
    const std::string value = folder.string();
    // Captures a copy, because the function object is returned and outlives the local string.
    env.variable = [value](const char* name) -> std::optional<std::string> {
        return std::string_view(name) == "XDG_DATA_HOME" ? std::optional(value) : std::nullopt;
    };
    env.passwordHome = [](uid_t) { return std::nullopt; };
    env.isOwnedFolder = [](const fs::path&, uid_t) { return false; };
    return env;
}

// Chosen to strain the encoding: the first path has a two-byte and a four-byte UTF-8 character,
// and the second date has a fraction of a second that the format cannot hold.
const QList<ShelfItem> kItems = {
    ShelfItem(letterId('A'), QStringLiteral("/home/u/Caf\u00e9 \U0001F600.pdf"), kDate),
    ShelfItem(letterId('B'), QStringLiteral("/media/u/USB/a.txt"), kDate + 61.9),
};

// The exact bytes on disk: keys in alphabetical order, a space on both sides of the colon, slashes
// escaped, other characters as plain UTF-8 and no newline at the end. The ids end in 41 and 42,
// the hexadecimal codes of the letters A and B.
const char* const kGolden =
    "{\n"
    "  \"items\" : [\n"
    "    {\n"
    "      \"addedAt\" : \"2026-01-05T10:00:00Z\",\n"
    "      \"id\" : \"00000000-0000-4000-8000-000000000041\",\n"
    "      \"path\" : \"\\/home\\/u\\/Caf\xC3\xA9 \xF0\x9F\x98\x80.pdf\"\n"
    "    },\n"
    "    {\n"
    "      \"addedAt\" : \"2026-01-05T10:01:01Z\",\n"
    "      \"id\" : \"00000000-0000-4000-8000-000000000042\",\n"
    "      \"path\" : \"\\/media\\/u\\/USB\\/a.txt\"\n"
    "    }\n"
    "  ],\n"
    "  \"version\" : 1\n"
    "}";

TEST(ShelfCodec, WritesThePrettyEnvelope) {
    const auto bytes = ShelfCodec::encode(kItems);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, kGolden);
    const auto empty = ShelfCodec::encode({});
    ASSERT_TRUE(empty);
    // An empty list stays on one line instead of opening a block.
    EXPECT_EQ(*empty, "{\n  \"items\" : [],\n  \"version\" : 1\n}");

    const auto decoded = ShelfCodec::decode(*bytes);
    ASSERT_TRUE(decoded);
    // ASSERT, because the indexing below needs both items.
    ASSERT_EQ(decoded->size(), 2);
    EXPECT_EQ((*decoded)[0], kItems[0]);
    // The fraction is cut off, not rounded: 61.9 seconds after kDate is written as 10:01:01 and
    // comes back as 61.
    EXPECT_EQ((*decoded)[1].addedAt, kDate + 61);  // whole seconds only

    // A date no text can hold fails the encoding instead of being written wrong.
    const auto refused = ShelfCodec::encode({ShelfItem(letterId('C'), QStringLiteral("/x"), std::nan(""))});
    ASSERT_FALSE(refused);
    // The error names the failing field as a JSON pointer: the first item's date.
    EXPECT_EQ(refused.error().pointer, "/items/0/addedAt");
}

// A bare array is read as a list of items, and an object needs both items and a version no higher
// than 1. Unknown keys are ignored and 1.0 counts as 1. Dates and ids are strict: a fraction of a
// second or braces around the id make the whole file invalid, not just that item.
TEST(ShelfCodec, ReadsBareArraysAndOlderVersionsAndRefusesTheRest) {
    const std::string item = R"({"addedAt":"2026-01-05T10:00:00Z","id":"00000000-0000-4000-8000-0000000000aa","path":"/a"})";
    const struct {
        const char* name;
        std::string bytes;
        // No value means that decoding must succeed.
        std::optional<ShelfCodec::DecodeError::Kind> error;
    } cases[] = {
        {"bare array", "[" + item + "]", std::nullopt},
        {"version 0", R"({"items":[)" + item + R"(],"version":0,"extra":true})", std::nullopt},
        {"version 1.0", R"({"items":[],"version":1.0})", std::nullopt},
        {"version 2", R"({"items":[)" + item + R"(],"version":2})", ShelfCodec::DecodeError::Kind::unsupportedVersion},
        {"no version", R"({"items":[]})", ShelfCodec::DecodeError::Kind::invalidData},
        {"no items", R"({"version":1})", ShelfCodec::DecodeError::Kind::invalidData},
        {"fractional seconds", R"([{"addedAt":"2026-01-05T10:00:00.5Z","id":"00000000-0000-4000-8000-0000000000aa","path":"/a"}])",
         ShelfCodec::DecodeError::Kind::invalidData},
        {"braced id", R"([{"addedAt":"2026-01-05T10:00:00Z","id":"{00000000-0000-4000-8000-0000000000aa}","path":"/a"}])",
         ShelfCodec::DecodeError::Kind::invalidData},
        {"missing path", R"([{"addedAt":"2026-01-05T10:00:00Z","id":"00000000-0000-4000-8000-0000000000aa"}])",
         ShelfCodec::DecodeError::Kind::invalidData},
        {"not JSON", "[{", ShelfCodec::DecodeError::Kind::invalidJson},
        {"a string", R"("items")", ShelfCodec::DecodeError::Kind::invalidData},
    };
    for (const auto& c : cases) {
        const auto decoded = ShelfCodec::decode(c.bytes);
        if (!c.error) {
            // The message is built only when the check fails, so error() is not called on a good
            // result.
            EXPECT_TRUE(decoded) << c.name << ": " << decoded.error().description();
            continue;
        }
        // Must hold before error() is read on the next line.
        ASSERT_FALSE(decoded) << c.name;
        EXPECT_EQ(decoded.error().kind, *c.error) << c.name;
    }
    // Either case of id is read; the version is reported.
    EXPECT_EQ(ShelfCodec::decode("[" + item + "]")->first().id.toString(), "00000000-0000-4000-8000-0000000000AA");
    // The error carries the version that was found, so comparing with 7 checks the number as well
    // as the kind.
    EXPECT_EQ(ShelfCodec::decode(R"({"items":[],"version":7})").error(), ShelfCodec::DecodeError::unsupportedVersion(7));
}

TEST(ShelfPersistence, SavesInTheAppFolderAndLoadsBack) {
    TempDir temp;
    // Only works out the path. The folder is not there until the first save makes it.
    const auto file = ShelfPersistence::defaultFileURL(dataHome(temp.path()));
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, temp.path() / "Orbly" / "shelf.json");
    const ShelfPersistence persistence{*file};

    // No file: nothing loaded and nothing created.
    JsonFileLoad outcome;
    // A missing file and an empty shelf both give an empty list; the outcome is what tells them
    // apart.
    EXPECT_TRUE(persistence.load(&outcome).isEmpty());
    EXPECT_EQ(outcome.status, JsonFileStatus::missing);
    EXPECT_TRUE(temp.entries().empty());

    // With a mask of zero the system takes no permission bits away, so the modes checked below
    // must come from the saving code itself. Under a mask such as 077 they could look right by
    // chance.
    const testing::ScopedUmask umask(0);
    ASSERT_TRUE(persistence.save(kItems));
    EXPECT_EQ(readBytes(*file), kGolden);
    EXPECT_EQ(modeOf(temp.path() / "Orbly"), 0700);
    EXPECT_EQ(modeOf(*file), 0600);
    // Compared with the decoded text and not with kItems, whose second date loses its fraction in
    // the file.
    EXPECT_EQ(persistence.load(), ShelfCodec::decode(kGolden).value());

    // Another JSON reader takes the bytes.
    const auto python = testing::runProcess(
        testing::systemPython(),
        {QStringLiteral("-c"),
         QStringLiteral("import json,sys; d=json.load(open(sys.argv[1],encoding='utf-8')); "
                        "print(d['version'], len(d['items']), d['items'][0]['path'])"),
         QString::fromStdString(file->string())});
    EXPECT_EQ(python.exitCode, 0) << python.output.toStdString();
    // Python prints the path with plain slashes, which shows that the escaped ones are only
    // another spelling of the same string.
    EXPECT_EQ(QString::fromUtf8(python.output).trimmed(), QStringLiteral("1 2 /home/u/Caf\u00e9 \U0001F600.pdf"));

    // Saving an empty shelf writes an empty envelope over the old items and does not delete the
    // file.
    ASSERT_TRUE(persistence.save({}));
    EXPECT_EQ(readBytes(*file), "{\n  \"items\" : [],\n  \"version\" : 1\n}");
}

// Loading leaves a readable file alone, even in an older form, and moves one that does not decode
// to the same name with ".corrupt" added. Either way the user's bytes survive.
TEST(ShelfPersistence, UndecodableFilesAreMovedAside) {
    const std::string item = R"({"addedAt":"2026-01-05T10:00:00Z","id":"00000000-0000-4000-8000-0000000000aa","path":"\/a"})";
    const struct {
        const char* name;
        std::string bytes;
        qsizetype loaded;  // -1: moved aside
    } cases[] = {
        {"bare array", "[" + item + "]", 1},
        {"version 0", R"({"items":[)" + item + R"(],"version":0})", 1},
        {"version 2", R"({"items":[)" + item + R"(],"version":2})", -1},
        {"no version", R"({"items":[)" + item + "]}", -1},
        {"fractional seconds", R"([{"addedAt":"2026-01-05T10:00:00.250Z","id":"00000000-0000-4000-8000-0000000000aa","path":"/a"}])", -1},
        {"not JSON", "shelf", -1},
    };
    for (const auto& c : cases) {
        TempDir temp;
        const ShelfPersistence persistence{temp / "shelf.json"};
        // Put there first to show that an earlier aside copy does not block the move; the newer
        // file takes its place.
        writeBytes(temp / "shelf.json.corrupt", "an older aside copy");
        writeBytes(persistence.fileURL, c.bytes);
        const QList<ShelfItem> items = persistence.load();
        if (c.loaded >= 0) {
            EXPECT_EQ(items.size(), c.loaded) << c.name;
            // Loading does not rewrite the older forms; they keep their bytes.
            EXPECT_EQ(readBytes(persistence.fileURL), c.bytes) << c.name;
            continue;
        }
        EXPECT_TRUE(items.isEmpty()) << c.name;
        // Moved and not copied, which leaves the path free for the next save.
        EXPECT_FALSE(fs::exists(persistence.fileURL)) << c.name;
        EXPECT_EQ(readBytes(temp / "shelf.json.corrupt"), c.bytes) << c.name;
        // The next save writes a fresh file.
        ASSERT_TRUE(persistence.save({})) << c.name;
        // The fresh file must load as an empty shelf, with no trace of the one set aside.
        EXPECT_TRUE(persistence.load().isEmpty()) << c.name;
    }
}

// A shelf file the app cannot use stays the user's: set aside when it can be, otherwise
// left where it is, and then no save replaces it, not even one through a copy of the
// persistence, until the file has gone from the path.
TEST(ShelfPersistence, AFileThatCannotBeUsedIsNeverReplaced) {
    // Crosses the reasons a file is of no use (it cannot be read, is not JSON or has a newer
    // version) with whether it can be set aside. Only the first row ends in a successful save.
    const struct {
        const char* name;
        std::string bytes;
        bool readFails;    // as root's file after a run under sudo
        bool renameFails;  // it cannot be set aside either
    } cases[] = {
        {"unreadable, set aside", kGolden, true, false},
        {"unreadable, left in place", kGolden, true, true},
        {"undecodable, left in place", "shelf", false, true},
        {"newer, left in place", R"({"items":[],"version":2})", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        ShelfPersistence persistence{temp / "shelf.json"};
        writeBytes(persistence.fileURL, c.bytes);
        if (c.readFails) {
            persistence.fileOps = testing::unreadable(persistence.fileURL);
        }
        if (c.renameFails) {
            // Wraps whatever operations are already set, so it has to come second. The other way
            // round, the unreadable ones would replace this refusal, and the row with both
            // failures would test only one.
            persistence.fileOps = testing::refusingAside(persistence.fileOps);
        }

        JsonFileLoad outcome;
        EXPECT_TRUE(persistence.load(&outcome).isEmpty());
        // Copied after the load, and the saves go through the copy. A block remembered only inside
        // the object that did the loading would not be enough.
        const ShelfPersistence writer = persistence;
        const auto saved = writer.save(kItems);
        // Where the user's bytes must be after the save attempt: still at the path if the move was
        // refused, otherwise in the aside copy.
        const fs::path kept = c.renameFails ? persistence.fileURL : temp / "shelf.json.corrupt";
        EXPECT_EQ(readBytes(kept), c.bytes);
        if (!c.renameFails) {
            ASSERT_TRUE(saved) << saved.error().description();
            EXPECT_EQ(readBytes(persistence.fileURL), kGolden);
            continue;
        }
        ASSERT_FALSE(saved);
        // An empty shelf is refused as well; it would wipe the file just as surely.
        EXPECT_FALSE(writer.save({}));
        EXPECT_EQ(readBytes(persistence.fileURL), c.bytes);
        // Moved away by hand: saves go ahead again.
        fs::rename(persistence.fileURL, temp / "rescued.json");
        // The same writer works again without a new load, so the refusal depends on the file being
        // there and not on a lasting flag.
        EXPECT_TRUE(writer.save(kItems));
        EXPECT_EQ(readBytes(temp / "rescued.json"), c.bytes);
    }
}

// --- Pruning -----------------------------------------------------------------------------------

const QStringList kLinuxRoots = {QStringLiteral("/media/u/"), QStringLiteral("/run/media/u/")};
// Written without a final slash, unlike the Linux roots, so both spellings are tried.
const QStringList kVolumesRoot = {QStringLiteral("/Volumes")};

// Shorthand for mount tables: each pair is a mount path and whether it is local.
QList<ShelfMount> mounts(std::initializer_list<std::pair<const char*, bool>> list) {
    QList<ShelfMount> result;
    for (const auto& [path, local] : list) {
        result.append(ShelfMount{QString::fromUtf8(path), local});
    }
    return result;
}

// A mount holds a path when it equals it or is a parent folder of it, compared by whole path
// parts; among those that do, the longest wins.
TEST(ShelfPruning, MountIsTheLongestHoldingMount) {
    // The last two differ only by the final slash. For "/Volumes/Disk/a" both match and the one
    // with the slash is a character longer, while "/Volumes/Disk" itself matches only the one
    // without it.
    const QList<ShelfMount> table = mounts({{"/", true}, {"/Volumes/Disk", true}, {"/Volumes/Disk/", false}});
    const struct {
        const char* path;
        std::optional<const char*> mount;
    } cases[] = {
        {"/Volumes/Disk/a", "/Volumes/Disk/"},  // longer
        {"/Volumes/Disk", "/Volumes/Disk"},
        {"/Volumes/Disker/a", "/"},  // a name that merely starts with the volume's
        {"/home/u/a", "/"},
    };
    for (const auto& c : cases) {
        const auto found = ShelfPruning::mount(QString::fromUtf8(c.path), table);
        ASSERT_TRUE(found) << c.path;
        EXPECT_EQ(found->path, QString::fromUtf8(*c.mount)) << c.path;
    }
    // With no holding mount the result is empty, and callers have to expect that.
    EXPECT_FALSE(ShelfPruning::mount(u"/a", mounts({{"/home", true}})));
    // Equally long: the earliest.
    EXPECT_FALSE(ShelfPruning::mount(u"/m/a", mounts({{"/m", false}, {"/m", true}}))->isLocal);
}

// A file counts as missing only if its volume is mounted and local. With just "/" mounted,
// "/media/u/USB/gone.txt" is held by "/", but it lies below a volume root and nothing is mounted
// for USB, so the disk is taken as unplugged and the item is kept. With "/media/u/USB" in the
// table the same path is reported.
TEST(ShelfPruning, FilesOnAbsentOrNetworkVolumesAreKept) {
    const struct {
        const char* name;
        QList<ShelfMount> table;
        QStringList roots;
        const char* path;
        // True when the item may be reported as missing, false when it must be kept.
        bool missing;
    } cases[] = {
        {"startup disk", mounts({{"/", true}}), kLinuxRoots, "/home/u/gone.txt", true},
        {"unplugged /media disk", mounts({{"/", true}}), kLinuxRoots, "/media/u/USB/gone.txt", false},
        {"unplugged /run/media disk", mounts({{"/", true}, {"/run", true}}), kLinuxRoots,
         "/run/media/u/USB/gone.txt", false},
        {"the volume folder itself", mounts({{"/", true}}), kLinuxRoots, "/media/u/USB", false},
        {"mounted /media disk", mounts({{"/", true}, {"/media/u/USB", true}}), kLinuxRoots,
         "/media/u/USB/gone.txt", true},
        {"mounted /run/media disk", mounts({{"/", true}, {"/run", true}, {"/run/media/u/USB", true}}), kLinuxRoots,
         "/run/media/u/USB/./gone.txt", true},
        {"network volume", mounts({{"/", true}, {"/mnt/share", false}}), kLinuxRoots, "/mnt/share/gone.txt", false},
        {"no mount holds it", mounts({{"/home", true}}), kLinuxRoots, "/srv/gone.txt", false},
        {"unplugged /Volumes disk", mounts({{"/", true}}), kVolumesRoot, "/Volumes/Disk/gone.txt", false},
        {"/Volumes alone", mounts({{"/", true}}), kVolumesRoot, "/Volumes", true},
        {"mounted /Volumes disk", mounts({{"/", true}, {"/Volumes/Disk", true}}), kVolumesRoot,
         "/Volumes/Disk/gone.txt", true},
    };
    for (const auto& c : cases) {
        int asked = 0;
        const auto missing = ShelfPruning::missingItems(
            {QString::fromUtf8(c.path)}, c.table,
            [&](const QString&) {
                ++asked;
                // Claims that no file exists, so an item that is kept owes it to the mount rules
                // alone.
                return false;
            },
            c.roots);
        EXPECT_EQ(missing.contains(QString::fromUtf8(c.path)), c.missing) << c.name;
        // The existence test runs only for paths that can be judged.
        EXPECT_EQ(asked, c.missing ? 1 : 0) << c.name;
        // The predicate must agree with the pruning for each row, as no file exists here.
        EXPECT_EQ(ShelfPruning::isOnMountedLocalVolume(QString::fromUtf8(c.path), c.table, c.roots), c.missing)
            << c.name;
    }
}

TEST(ShelfPruning, AsksOncePerPathAndReportsPathsAsGiven) {
    std::map<QString, int> asked;
    // The first path comes twice and is not in its shortest form; the last lies on a disk that is
    // not mounted.
    const QStringList paths = {QStringLiteral("/home/u/./a"), QStringLiteral("/home/u/b"),
                               QStringLiteral("/home/u/./a"), QStringLiteral("/media/u/USB/c")};
    const auto missing = ShelfPruning::missingItems(
        paths, mounts({{"/", true}}),
        [&](const QString& path) {
            ++asked[path];
            // Only b exists, so only a can be missing.
            return path == u"/home/u/b";
        },
        kLinuxRoots);
    // Reported with its "./" intact, so that a caller can look it up among the paths it passed in.
    EXPECT_EQ(missing, QSet<QString>{QStringLiteral("/home/u/./a")});
    // The repeated path was asked about once, and the one on the absent disk not at all.
    EXPECT_EQ(asked, (std::map<QString, int>{{QStringLiteral("/home/u/./a"), 1}, {QStringLiteral("/home/u/b"), 1}}));

    // Once the volume is mounted, its missing file is reported.
    const auto afterMount = ShelfPruning::missingItems({QStringLiteral("/media/u/USB/c")},
                                                       mounts({{"/", true}, {"/media/u/USB", true}}),
                                                       [](const QString&) { return false; }, kLinuxRoots);
    EXPECT_EQ(afterMount, QSet<QString>{QStringLiteral("/media/u/USB/c")});
}

// The mount point is the fifth field, with blanks and backslashes written as octal escapes, so
// "\040" becomes a space. The type follows the lone hyphen, because the number of optional fields
// before it varies: one row has two, others none. A line that does not fit is skipped.
TEST(ShelfPruning, TranslatesTheMountTable) {
    const QByteArray table =
        "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
        "25 22 0:22 / /run rw,nosuid,nodev shared:5 - tmpfs tmpfs rw,mode=755\n"
        "80 25 8:17 / /run/media/u/My\\040Disk rw,nosuid shared:40 master:2 - vfat /dev/sdb1 rw\n"
        "81 22 0:50 / /mnt/nfs rw,relatime shared:41 - nfs4 server:/export rw,vers=4.2\n"
        "82 22 0:51 / /home/u/remote rw,nosuid,nodev shared:42 - fuse.sshfs u@host: rw\n"
        "83 22 0:52 /sub /mnt/back\\134slash rw - btrfs /dev/sdc1 rw\n"
        "84 22 0:53 / /mnt/nfs rw - tmpfs tmpfs rw\n"  // mounted over
        "85 22 0:54 / /net/server rw,relatime shared:43 - autofs /etc/auto.net rw,fd=7,direct\n"
        "garbage line\n";
    // A path mounted twice appears once, in its first place but with the later mount's type:
    // /mnt/nfs is local here because a tmpfs covers the network share.
    const QList<ShelfMount> expected = {
        {QStringLiteral("/"), true},
        {QStringLiteral("/run"), true},
        {QStringLiteral("/run/media/u/My Disk"), true},
        {QStringLiteral("/mnt/nfs"), true},
        {QStringLiteral("/home/u/remote"), false},
        {QStringLiteral("/mnt/back\\slash"), true},
        {QStringLiteral("/net/server"), false},
    };
    EXPECT_EQ(ShelfPruning::mountsFromMountInfo(table), expected);
    // Asking whether a file under an automount point exists mounts the share or blocks
    // while its server is away: such an item is kept without asking.
    const auto missing = ShelfPruning::missingItems(
        {QStringLiteral("/net/server/report.pdf")}, ShelfPruning::mountsFromMountInfo(table),
        [](const QString& path) -> bool { ADD_FAILURE() << "asked about " << path.toStdString(); return false; },
        kLinuxRoots);
    // The callback fails the test by itself if it is called; this adds that the item is not
    // reported either.
    EXPECT_TRUE(missing.isEmpty());
    // An automount point counts as remote although it is no share itself, since touching it can
    // bring one in.
    for (const char* remote : {"nfs", "nfs4", "cifs", "smb3", "9p", "ceph", "fuse.sshfs", "autofs"}) {
        EXPECT_FALSE(ShelfPruning::isLocalFileSystem(remote)) << remote;
    }
    // Plain "fuse" is local while "fuse.sshfs" above is not: the part after the dot is what gives
    // a network file system away.
    for (const char* local : {"ext4", "btrfs", "xfs", "vfat", "tmpfs", "overlay", "fuse"}) {
        EXPECT_TRUE(ShelfPruning::isLocalFileSystem(local)) << local;
    }

    // This machine's own table has a root mount.
    QFile own(QStringLiteral("/proc/self/mountinfo"));
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    const QList<ShelfMount> ours = ShelfPruning::mountsFromMountInfo(own.readAll());
    EXPECT_TRUE(std::any_of(ours.cbegin(), ours.cend(), [](const ShelfMount& m) { return m.path == u"/"; }));
    // Any absolute path lies below the root mount, so a holder must be found whatever else this
    // machine has mounted.
    EXPECT_TRUE(ShelfPruning::mount(u"/proc/self", ours).has_value());
}

}  // namespace
}  // namespace orbly
