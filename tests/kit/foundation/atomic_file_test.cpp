/*
 * Exercises replacing a file through a temporary one, reading with a size cap, moving broken files
 * aside and clearing leftover temporaries. A write goes to a hidden file beside the target, which
 * is renamed over the target and then followed by a sync of the folder, so a failure before the
 * rename leaves the old contents whole. System calls go through FileOps, and tests start from the
 * real set and swap single entries to force errors or short writes. Most tests finish by comparing
 * the full folder listing, which catches stray files as well as lost ones.
 */
#include "kit/foundation/atomic_file.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace orbly {
namespace {

using testing::modeOf;
using testing::readBytes;
using testing::ScopedUmask;
using testing::TempDir;
using testing::writeBytes;

// The description is built as call, path in brackets, then the system's text for the errno. An
// error made from an exception has no path and shows the exception's text instead. Only ENOENT
// counts as missing; ENOTDIR means something is in the way.
TEST(FileError, NamesCallPathAndReason) {
    EXPECT_EQ((FileError{"rename", EACCES, "/x/y"}).description(), "rename(/x/y): Permission denied");
    EXPECT_EQ(FileError::fromException("std::bad_alloc").description(), "write: std::bad_alloc");
    EXPECT_TRUE((FileError{"open", ENOENT, "/x"}).isMissing());
    EXPECT_FALSE((FileError{"open", ENOTDIR, "/x"}).isMissing());
}

TEST(AtomicFile, WritesAndReplacesLeavingNoTemporaryFile) {
    TempDir dir;
    const auto target = dir / "items.json";
    ASSERT_TRUE(writeFileAtomically(target, "first").has_value());
    // The explicit length of 15 is 6 letters, the nul and 8 more characters; without it the string
    // would end at the nul and the test would prove nothing about binary contents.
    ASSERT_TRUE(writeFileAtomically(target, std::string("second\0with nul", 15)).has_value());
    EXPECT_EQ(readBytes(target), std::string("second\0with nul", 15));
    // Empty contents are a real write that truncates the file, not a request to leave it alone.
    ASSERT_TRUE(writeFileAtomically(target, "").has_value());
    EXPECT_EQ(readBytes(target), "");
    EXPECT_EQ(dir.entries(), std::set<std::string>{"items.json"});
}

// The umask can only take bits away when a file is created, so the mode has to be set on the open
// file. With umask 077 and mode 0644, creation alone would give 0600; with umask 0777 it would
// give 0.
TEST(AtomicFile, FileGetsExactlyTheModeWhateverTheUmask) {
    const struct {
        mode_t umask;
        mode_t mode;
    } cases[] = {{0, 0600}, {077, 0600}, {0777, 0600}, {077, 0644}, {022, 0600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::oct << "umask " << c.umask << " mode " << c.mode);
        TempDir dir;
        // The mask starts after the TempDir exists, since a folder made under umask 0777 could
        // come out with no access bits at all.
        const ScopedUmask mask(c.umask);
        // Replacing a file with wider permissions gives the new mode too.
        writeBytes(dir / "f", "old");
        ::chmod((dir / "f").c_str(), 0666);
        ASSERT_TRUE(writeFileAtomically(dir / "f", "x", c.mode).has_value());
        EXPECT_EQ(modeOf(dir / "f"), static_cast<int>(c.mode));
    }
}

// Counts calls so a test can fail the n-th one.
std::shared_ptr<int> counter() {
    // A std::function may be copied along with its FileOps, and the shared pointer makes all
    // copies of a lambda advance the same count. It also keeps the count alive after the function
    // that injected the lambda has returned.
    return std::make_shared<int>(0);
}

// One way for a write to fail, with the error it must produce. The call and errnum are what the
// caller should see, which is not always what the replaced function sets.
struct InjectedFailure {
    const char* call;
    int errnum;
    std::function<void(FileOps&)> inject;
    bool namesTarget;  // the error names the target (else the temporary file)
};

// The rows go from opening the temporary file to the final rename. A write that returns 0 sets no
// errno, yet must be reported as EIO; treating it as progress would loop forever. The close
// replacement really closes the descriptor before it fails, so the test does not leak one.
const InjectedFailure kFailures[] = {
    {"open", EACCES, [](FileOps& ops) { ops.open = [](const char*, int, mode_t) { errno = EACCES; return -1; }; }, false},
    {"fchmod", EPERM, [](FileOps& ops) { ops.fchmod = [](int, mode_t) { errno = EPERM; return -1; }; }, false},
    {"write", ENOSPC,
     [](FileOps& ops) {
         // The first write gets through partly, the next one finds the disk full.
         auto calls = counter();
         ops.write = [calls](int fd, const void* data, std::size_t size) -> ssize_t {
             if ((*calls)++ == 0) {
                 // Half of the data reaches the disk first, so if all 10000 bytes are offered at
                 // once, 5000 are already in the temporary file when the disk fills up.
                 return ::write(fd, data, size / 2);
             }
             errno = ENOSPC;
             return -1;
         };
     },
     false},
    {"write", EIO, [](FileOps& ops) { ops.write = [](int, const void*, std::size_t) -> ssize_t { return 0; }; }, false},
    {"fsync", EIO, [](FileOps& ops) { ops.fsync = [](int) { errno = EIO; return -1; }; }, false},
    {"close", EIO, [](FileOps& ops) { ops.close = [](int fd) { ::close(fd); errno = EIO; return -1; }; }, false},
    {"rename", EXDEV, [](FileOps& ops) { ops.rename = [](const char*, const char*) { errno = EXDEV; return -1; }; }, true},
};

TEST(AtomicFile, AnyFailedStepKeepsTheOldFileAndRemovesTheTemporary) {
    for (const auto& c : kFailures) {
        SCOPED_TRACE(c.call);
        TempDir dir;
        const auto target = dir / "notes.json";
        writeBytes(target, "old contents");
        // A fresh set for each row keeps one injected failure from leaking into the next.
        FileOps ops = FileOps::system();
        c.inject(ops);

        // The last argument replaces the system calls for this one write; mode 0600 is spelled out
        // only to reach it.
        const auto written = writeFileAtomically(target, std::string(10000, 'n'), 0600, ops);

        ASSERT_FALSE(written.has_value());
        EXPECT_EQ(written.error().call, c.call);
        EXPECT_EQ(written.error().errnum, c.errnum);
        if (c.namesTarget) {
            EXPECT_EQ(written.error().path, target.string());
        } else {
            // The middle of a temporary name is generated, so only its start can be compared.
            // Searching backwards from position 0 can match nowhere but at 0, which makes this a
            // starts-with test.
            EXPECT_EQ(written.error().path.rfind((dir / ".notes.json.").string(), 0), 0u) << written.error().path;
        }
        EXPECT_EQ(readBytes(target), "old contents");
        // Cleanup has to work at every stage, both when the temporary file is still open and when
        // it is already closed.
        EXPECT_EQ(dir.entries(), std::set<std::string>{"notes.json"});
    }
}

TEST(AtomicFile, ShortWritesAndInterruptionsStillWriteEverything) {
    TempDir dir;
    FileOps ops = FileOps::system();
    auto calls = counter();
    // Calls 0, 3, 6 and so on are interrupted and the others take at most 7 bytes. The 1000 bytes
    // thus need 143 writes, the last of 6 bytes, with 72 interruptions in between. A writer that
    // restarted from the beginning, or gave up on EINTR, would produce the wrong contents or an
    // error.
    ops.write = [calls](int fd, const void* data, std::size_t size) -> ssize_t {
        if ((*calls)++ % 3 == 0) {
            errno = EINTR;
            return -1;
        }
        return ::write(fd, data, std::min<std::size_t>(size, 7));
    };
    const std::string bytes(1000, 'z');
    ASSERT_TRUE(writeFileAtomically(dir / "f", bytes, 0600, ops).has_value());
    EXPECT_EQ(readBytes(dir / "f"), bytes);
}

// After the rename the new file is in place; a folder that cannot be synced is still
// reported, except on filesystems that do not sync folders at all (EINVAL).
TEST(AtomicFile, FolderSyncFailureAfterRename) {
    // Both errors strike the same call; only EINVAL is forgiven, as it means that syncing is not
    // supported rather than that it went wrong.
    for (const int errnum : {EIO, EINVAL}) {
        TempDir dir;
        FileOps ops = FileOps::system();
        auto calls = counter();
        // The first sync is that of the temporary file and must succeed, or the rename would never
        // be reached; the second one is the folder's.
        ops.fsync = [calls, errnum](int fd) {
            if ((*calls)++ == 0) {
                return ::fsync(fd);
            }
            errno = errnum;
            return -1;
        };
        const auto written = writeFileAtomically(dir / "f", "new", 0600, ops);
        // The contents are new in both rounds, so callers must not take an error from this
        // function as proof that the old file is still there.
        EXPECT_EQ(readBytes(dir / "f"), "new");
        if (errnum == EINVAL) {
            EXPECT_TRUE(written.has_value());
        } else {
            ASSERT_FALSE(written.has_value());
            // The path is the folder's, not the target's, which lets a caller tell this late
            // failure from a failed sync of the temporary file.
            EXPECT_EQ(written.error(), (FileError{"fsync", EIO, dir.path().string()}));
        }
    }
}

// A caller's own temporary name is the one written and renamed, created exclusively: a
// file already holding that name is neither used nor removed.
TEST(AtomicFile, CallerChosenTemporaryName) {
    TempDir dir;
    const auto target = dir / "doc.json";
    writeBytes(target, "old");
    std::string opened;
    FileOps ops = FileOps::system();
    // The replacement records the path and then opens it for real, so the whole write still runs
    // to its end.
    ops.open = [&opened](const char* path, int flags, mode_t mode) {
        if (opened.empty()) {  // the temporary file; then the folder is opened to sync it
            opened = path;
        }
        return ::open(path, flags, mode);
    };
    ASSERT_TRUE(writeFileAtomically(target, "new", 0600, ops, ".doc.json.A.tmp").has_value());
    // The chosen name is taken relative to the target's folder. A rename is only atomic within one
    // filesystem, so the temporary file has to sit beside its target.
    EXPECT_EQ(opened, (dir / ".doc.json.A.tmp").string());
    EXPECT_EQ(readBytes(target), "new");
    EXPECT_EQ(dir.entries(), std::set<std::string>{"doc.json"});

    writeBytes(dir / ".doc.json.B.tmp", "someone else's");
    // The name is already taken, so the exclusive open fails with EEXIST. Cleanup must then skip
    // the file, because this write never created it.
    const auto taken = writeFileAtomically(target, "newer", 0600, FileOps::system(), ".doc.json.B.tmp");
    ASSERT_FALSE(taken.has_value());
    EXPECT_EQ(taken.error(), (FileError{"open", EEXIST, (dir / ".doc.json.B.tmp").string()}));
    EXPECT_EQ(readBytes(target), "new");
    EXPECT_EQ(readBytes(dir / ".doc.json.B.tmp"), "someone else's");

    // A name with a slash or one that stands for a folder could put the temporary file somewhere
    // else, so it is refused with EINVAL.
    for (const char* name : {"sub/x.tmp", "..", "."}) {
        const auto refused = writeFileAtomically(target, "newer", 0600, FileOps::system(), name);
        ASSERT_FALSE(refused.has_value()) << name;
        EXPECT_EQ(refused.error().errnum, EINVAL) << name;
    }
    EXPECT_EQ(readBytes(target), "new");
}

// Failures that root cannot get around.
TEST(AtomicFile, RealFailuresAreReported) {
    TempDir dir;
    writeBytes(dir / "plain", "a file");

    // The parent of the target is a regular file, so opening the temporary file beside the target
    // already fails.
    const auto underFile = writeFileAtomically(dir / "plain" / "f.json", "x");
    ASSERT_FALSE(underFile.has_value());
    EXPECT_EQ(underFile.error().call, "open");
    EXPECT_EQ(underFile.error().errnum, ENOTDIR);

    // Writing does not create parent folders; a caller has to make them first.
    const auto noFolder = writeFileAtomically(dir / "missing" / "f.json", "x");
    ASSERT_FALSE(noFolder.has_value());
    EXPECT_EQ(noFolder.error().errnum, ENOENT);

    // The target is a folder: rename refuses, and the folder is kept.
    std::filesystem::create_directory(dir / "folder");
    // Opening and filling the temporary file succeed here and only the last step fails, so the
    // listing below also shows that the finished temporary file was removed.
    const auto overFolder = writeFileAtomically(dir / "folder", "x");
    ASSERT_FALSE(overFolder.has_value());
    EXPECT_EQ(overFolder.error().call, "rename");
    EXPECT_EQ(overFolder.error().errnum, EISDIR);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"folder", "plain"}));
}

TEST(ReadFile, ReadsWithinTheCapAndSortsOutFailures) {
    TempDir dir;
    writeBytes(dir / "ten", "0123456789");
    writeBytes(dir / "plain", "x");
    std::filesystem::create_directory(dir / "folder");
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a plain
    // open would hang the test.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

    // The cap is inclusive: ten bytes fit a cap of 10, while a cap of 9 gives EFBIG in the table
    // below instead of a shortened result.
    EXPECT_EQ(readFile(dir / "ten", 10).value(), "0123456789");

    // The call names the stage that failed. Linux lets a folder be opened read-only, so that row
    // fails at the read. An absent parent folder counts as missing just like an absent file, but a
    // file used as a folder does not.
    const struct {
        std::filesystem::path path;
        std::size_t cap;
        const char* call;
        int errnum;
        bool missing;
    } failures[] = {
        {dir / "ten", 9, "read", EFBIG, false},
        {dir / "absent", 10, "open", ENOENT, true},
        {dir / "absent-folder" / "f", 10, "open", ENOENT, true},
        {dir / "plain" / "f", 10, "open", ENOTDIR, false},
        {dir / "folder", 10, "read", EISDIR, false},
        {dir / "fifo", 10, "read", EINVAL, false},  // never blocks on a pipe
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.path.string());
        const auto read = readFile(c.path, c.cap);
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error(), (FileError{c.call, c.errnum, c.path.string()}));
        EXPECT_EQ(read.error().isMissing(), c.missing);
    }
}

TEST(ReadFile, InjectedReadFailureIsReported) {
    TempDir dir;
    writeBytes(dir / "f", "data");
    FileOps ops = FileOps::system();
    // Opening stays real, so the failure comes from a descriptor that is open and still has to be
    // closed.
    ops.read = [](int, void*, std::size_t) -> ssize_t { errno = EIO; return -1; };
    EXPECT_EQ(readFile(dir / "f", 100, ops).error(), (FileError{"read", EIO, (dir / "f").string()}));
}

TEST(MoveAside, RenamesReplacingOnlyAnOlderCopyOfTheSameName) {
    TempDir dir;
    writeBytes(dir / "shelf.json", "broken");
    writeBytes(dir / "shelf.json.corrupt", "older broken");
    writeBytes(dir / "shelf.json.corrupt.keep", "unrelated");

    // The second argument is a bare name placed in the file's own folder, so the move is a rename
    // within one folder.
    const auto moved = moveAside(dir / "shelf.json", "shelf.json.corrupt");

    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(*moved, dir / "shelf.json.corrupt");
    EXPECT_EQ(readBytes(dir / "shelf.json.corrupt"), "broken");
    EXPECT_EQ(readBytes(dir / "shelf.json.corrupt.keep"), "unrelated");
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"shelf.json.corrupt", "shelf.json.corrupt.keep"}));
}

TEST(MoveAside, FailuresLeaveEverythingInPlace) {
    TempDir dir;
    writeBytes(dir / "a.json.corrupt", "older broken");

    // No file to move: the older copy stays.
    const auto missing = moveAside(dir / "a.json", "a.json.corrupt");
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(missing.error().isMissing());
    // The older copy may be replaced only by a successful rename; deleting it beforehand would
    // lose it in this case.
    EXPECT_EQ(readBytes(dir / "a.json.corrupt"), "older broken");

    // An aside name is a plain name, never a path.
    writeBytes(dir / "a.json", "broken");
    // An empty name would point at the folder itself, and "../a.json" would leave it.
    for (const char* name : {"", ".", "..", "../a.json", "sub/a"}) {
        const auto refused = moveAside(dir / "a.json", name);
        ASSERT_FALSE(refused.has_value()) << name;
        EXPECT_EQ(refused.error().errnum, EINVAL);
    }
    EXPECT_EQ(readBytes(dir / "a.json"), "broken");
}

TEST(MoveAsideStamped, EachCopyHasItsOwnNameAndTheNewestStay) {
    TempDir dir;
    const double now = 1800000000;  // 2027-01-15 08:00:00 UTC
    // None of these fits the pattern of file name, full stamp, optional number and suffix: one has
    // no stamp, one belongs to another file, one has an extra ending and one has a cut-off stamp.
    // Pruning must leave them all.
    for (const char* name : {"shelf.json.corrupt", "other.json.20270101T000000Z.corrupt",
                             "shelf.json.20270101T000000Z.corrupt.keep", "shelf.json.2027.corrupt"}) {
        writeBytes(dir / name, "not a copy of ours");
    }
    // Eleven copies within one second (copy numbers past 9 must still sort as numbers),
    // then one a second later.
    for (int i = 1; i <= 12; ++i) {
        // The previous round moved the file away, so each round needs a new one, and its numbered
        // contents show which copy ended up where.
        writeBytes(dir / "shelf.json", "broken " + std::to_string(i));
        // Fractions of a second are dropped: 0.25 stays in second 00, and 1.5 falls in second 01.
        // Only three copies are kept, so pruning already runs in the fourth round.
        const auto moved = moveAsideStamped(dir / "shelf.json", i == 12 ? now + 1.5 : now + 0.25, 3);
        ASSERT_TRUE(moved.has_value()) << i;
        EXPECT_EQ(readBytes(*moved), "broken " + std::to_string(i));
    }
    // Sorted as text, "-10" would come before "-9" and the wrong copy would be pruned. The three
    // newest are numbers 10 and 11 of the first second and the single copy of the next.
    EXPECT_EQ(dir.entries(), (std::set<std::string>{
                                 "shelf.json.20270115T080000Z-10.corrupt",
                                 "shelf.json.20270115T080000Z-11.corrupt",
                                 "shelf.json.20270115T080001Z.corrupt",
                                 "shelf.json.corrupt",
                                 "other.json.20270101T000000Z.corrupt",
                                 "shelf.json.20270101T000000Z.corrupt.keep",
                                 "shelf.json.2027.corrupt",
                             }));
    // Round 11 carries number 11 although earlier copies were pruned by then, so freed numbers are
    // not handed out again within a second.
    EXPECT_EQ(readBytes(dir / "shelf.json.20270115T080000Z-11.corrupt"), "broken 11");

    const auto missing = moveAsideStamped(dir / "shelf.json", now, 3);
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(missing.error().isMissing());
}

// Copies stamped by a clock that was once ahead: the new copy is the one the user needs,
// whatever its stamp, and the policy's count still holds by dropping the oldest other one.
TEST(MoveAsideStamped, TheNewCopyStaysWhenOthersCarryLaterStamps) {
    TempDir dir;
    const char* later[] = {
        "settings.json.20300101T000000Z.corrupt", "settings.json.20300102T000000Z.corrupt",
        "settings.json.20300103T000000Z.corrupt", "settings.json.20300104T000000Z.corrupt",
        "settings.json.20300105T000000Z.corrupt",
    };
    for (const char* name : later) {
        writeBytes(dir / name, "future");
    }
    writeBytes(dir / "settings.json", "latest broken");
    const double now = 1800000000;  // 2027-01-15 08:00:00 UTC
    // Five copies exist and five may stay, so the sixth pushes one out. By stamp alone the new
    // copy would be the oldest and be lost at once; instead later[0] goes.
    const auto moved = moveAsideStamped(dir / "settings.json", now, 5);
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->filename(), "settings.json.20270115T080000Z.corrupt");
    EXPECT_EQ(readBytes(*moved), "latest broken");
    EXPECT_EQ(dir.entries(), (std::set<std::string>{
                                 "settings.json.20270115T080000Z.corrupt",
                                 later[1],
                                 later[2],
                                 later[3],
                                 later[4],
                             }));

    // With room for one copy only, that one is the new copy.
    writeBytes(dir / "settings.json", "newer broken");
    // Sixty seconds later the stamp reads 080100, and all five remaining copies are dropped in
    // favour of the new one.
    const auto alone = moveAsideStamped(dir / "settings.json", now + 60, 1);
    ASSERT_TRUE(alone.has_value());
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"settings.json.20270115T080100Z.corrupt"}));
    EXPECT_EQ(readBytes(*alone), "newer broken");
}

TEST(StaleTemporaries, OnlyOurOwnLeftoversOfTheTargetGo) {
    TempDir dir;
    // A leftover is recognised by its whole name: a dot, the target's name, a dot, exactly twelve
    // lowercase hex digits and ".tmp". Each refused row breaks one part of that.
    const struct {
        const char* name;
        bool removed;
    } cases[] = {
        {".items.json.0123456789ab.tmp", true},
        {".items.json.ffffffffffff.tmp", true},
        {".items.json.0123456789AB.tmp", false},  // not our hex
        {".items.json.0123456789a.tmp", false},   // eleven digits
        {".items.json.0123456789abc.tmp", false}, // thirteen
        {"items.json.0123456789ab.tmp", false},   // not hidden
        {".items.json.0123456789ab.tmp~", false},
        {".other.json.0123456789ab.tmp", false},  // another target
        {".items.json", false},
        {"items.json", false},
    };
    for (const auto& c : cases) {
        writeBytes(dir / c.name, "x");
    }
    // This name fits the pattern, as does that of the link below, so only the kind of entry
    // protects them.
    std::filesystem::create_directory(dir / ".items.json.aaaaaaaaaaaa.tmp");  // not a file
    ::symlink("items.json", (dir / ".items.json.bbbbbbbbbbbb.tmp").c_str());

    removeStaleTemporaries(dir / "items.json");

    for (const auto& c : cases) {
        EXPECT_EQ(std::filesystem::exists(dir / c.name), !c.removed) << c.name;
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / ".items.json.aaaaaaaaaaaa.tmp"));
    // The link itself is examined here; a check that follows links would look at items.json
    // instead.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / ".items.json.bbbbbbbbbbbb.tmp"));
}

TEST(StaleTemporaries, AWriteInProgressKeepsItsTemporary) {
    TempDir dir;
    const auto target = dir / "items.json";
    FileOps ops = FileOps::system();
    // Another save of the same file cleans up while this one is half way through.
    ops.write = [&target](int fd, const void* data, std::size_t size) -> ssize_t {
        // The temporary file is open at this moment and its name fits the leftover pattern. If the
        // cleanup took it for an abandoned one, the rename that follows would fail with ENOENT.
        removeStaleTemporaries(target);
        return ::write(fd, data, size);
    };
    ASSERT_TRUE(writeFileAtomically(target, "whole", 0600, ops).has_value());
    EXPECT_EQ(readBytes(target), "whole");
    EXPECT_EQ(dir.entries(), std::set<std::string>{"items.json"});
}

TEST(RemoveFile, RemovesAndToleratesAMissingFile) {
    TempDir dir;
    writeBytes(dir / "f", "x");
    EXPECT_TRUE(removeFile(dir / "f").has_value());
    // The second call finds nothing, and that is a success, so callers can remove a file without
    // checking for it first.
    EXPECT_TRUE(removeFile(dir / "f").has_value());
    EXPECT_TRUE(dir.entries().empty());
    std::filesystem::create_directory(dir / "folder");
    // Folders are not removed, not even empty ones; the refusal from unlink is passed on.
    EXPECT_EQ(removeFile(dir / "folder").error().call, "unlink");
}

}  // namespace
}  // namespace orbly
