/*
 * Checks the on-disk store of transcripts against a real temporary folder. Each transcript has a
 * folder named after its id in upper case, with its content in transcript.json, and the tests look
 * at names, modes, dates and bytes as well as at what the store returns. Saving writes a temporary
 * file and renames it into place, so one test makes single file operations fail through fileOps
 * and another plants the files that a cut-off save leaves. Listing, pruning and closing work from
 * what was written, which leaves out partial turns.
 */
#include "kit/transcripts/transcript_store.h"

#include "kit/foundation/backup_exclusion.h"
#include "tests/kit/transcripts/transcript_test_support.h"
#include "tests/support/temp_dir.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fcntl.h>
#include <utime.h>

#include <cerrno>
#include <functional>
#include <string>

namespace orbly {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::modeOf;
using testing::readBytes;
using testing::TempDir;
using testing::turn;
using testing::utcTime;
using testing::weeklySync;
using testing::writeBytes;
namespace fs = std::filesystem;

// The same UUID in two spellings; both must lead to the one upper-case folder.
const QString kLower = u"c0ffee00-0000-4000-8000-00000000000a"_s;
const QString kUpper = u"C0FFEE00-0000-4000-8000-00000000000A"_s;
const QString kOther = u"11111111-2222-4333-8444-555555555555"_s;
const QString kThird = u"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE"_s;

// A set makes comparisons independent of the order in which the directory is read. Hidden names
// are included, so a forgotten temporary file would show.
std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) {
        names.insert(item.path().filename().string());
    }
    return names;
}

// Sets access and modification time in whole seconds, so a date with a fraction would not compare
// equal when read back.
void setModified(const fs::path& path, const QDateTime& date) {
    const utimbuf times{date.toSecsSinceEpoch(), date.toSecsSinceEpoch()};
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

class TranscriptStoreTest : public ::testing::Test {
protected:
    TempDir base;
    // Declared after base because its initialiser reads base.path(), and members are built in the
    // order of declaration.
    TranscriptStore store{TranscriptStore::defaultRoot(base.path())};

    // A finished transcript that started at `start` and lasted a minute.
    TranscriptDocument finished(const QString& id, const QDateTime& start) const {
        TranscriptDocument document = weeklySync(id);
        document.startedAt = start;
        document.endedAt = start.addSecs(60);
        return document;
    }
    // ASSERT in a helper returns only from the helper, so the calling test goes on after a failed
    // save.
    void save(const TranscriptDocument& document) const {
        const auto saved = store.save(document);
        ASSERT_TRUE(saved.has_value()) << saved.error().description();
    }
};

TEST_F(TranscriptStoreTest, SavesPrivatelyUnderTheUpperCaseFolder) {
    EXPECT_EQ(store.root, base.path() / "Orbly" / "Call Notes" / "Transcripts");
    // Saved with the lower-case id, so the upper-case folder name below comes from the store.
    TranscriptDocument document = weeklySync(kLower);
    save(document);

    const fs::path folder = store.root / kUpper.toStdString();
    EXPECT_EQ(*store.folder(kLower), folder);
    EXPECT_EQ(*store.fileURL(kLower), folder / "transcript.json");
    EXPECT_EQ(entries(store.root), std::set<std::string>{kUpper.toStdString()});
    EXPECT_EQ(entries(folder), std::set<std::string>{"transcript.json"});
    EXPECT_EQ(modeOf(store.root), 0700);
    EXPECT_EQ(modeOf(folder), 0700);
    EXPECT_EQ(modeOf(folder / "transcript.json"), 0600);
    EXPECT_EQ(readBytes(folder / "transcript.json"), *document.encoded());
    // Not every file system can hold the backup mark, so it is checked only where the temporary
    // folder gives a readable answer or accepts the mark.
    if (backup_exclusion::isExcluded(base.path()).has_value() || backup_exclusion::exclude(base.path())) {
        EXPECT_EQ(backup_exclusion::isExcluded(folder), true);
        EXPECT_EQ(backup_exclusion::isExcluded(store.root), true);
    }

    for (const QString& id : {kLower, kUpper}) {
        const auto loaded = store.load(id);
        ASSERT_TRUE(loaded.has_value()) << loaded.error().description();
        EXPECT_EQ(*loaded, document);
    }

    // A second save replaces the file, and a loose folder mode is tightened again.
    ::chmod(folder.c_str(), 0755);
    document.title = u"Renamed"_s;
    save(document);
    EXPECT_EQ(store.load(kUpper)->title, u"Renamed"_s);
    EXPECT_EQ(entries(folder), std::set<std::string>{"transcript.json"});
    EXPECT_EQ(modeOf(folder), 0700);
}

TEST_F(TranscriptStoreTest, OnlyUuidTextsAreIds) {
    // An id becomes a folder name, so only the plain form with hyphens passes. Missing hyphens,
    // spaces around it, braces and the non-hex letter G are refused, even where a more tolerant
    // UUID parser would accept the text.
    const struct {
        QString id;
        bool valid;
    } cases[] = {
        {kUpper, true},
        {kLower, true},
        {u"C0FFEE00000040008000000000000000A"_s, false},
        {u"C0FFEE0000004000800000000000000A"_s, false},
        {u" "_s + kUpper, false},
        {kUpper + u" "_s, false},
        {u"{"_s + kUpper + u"}"_s, false},
        {u""_s, false},
        {u"C0FFEE00-0000-4000-8000-00000000000G"_s, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TranscriptStore::isValidID(c.id), c.valid) << c.id.toStdString();
    }

    // Every operation on an id refuses a bad one before touching the disk.
    const TranscriptStore::Error invalid{TranscriptStore::StoreError::invalidID()};
    EXPECT_EQ(store.save(weeklySync(u"not-a-uuid"_s)).error(), invalid);
    EXPECT_EQ(store.load(u"../x"_s).error(), invalid);
    EXPECT_EQ(store.remove(u""_s).error(), invalid);
    // folder returns a plain StoreError, while save, load and remove return the wider Error that
    // can also hold a FileError.
    EXPECT_EQ(store.folder(u"x"_s).error(), TranscriptStore::StoreError::invalidID());
    EXPECT_EQ(store.fileDate(u"x"_s), std::nullopt);
    // Even the refused save must not have created the root.
    EXPECT_FALSE(fs::exists(store.root));
}

TEST_F(TranscriptStoreTest, AMissingRootIsAnEmptyStore) {
    EXPECT_TRUE(store.ids().isEmpty());
    EXPECT_TRUE(store.index().empty());
    EXPECT_TRUE(store.prune(TranscriptRetention::oneDay, utcTime(12, 0)).isEmpty());
    EXPECT_TRUE(store.closeUnfinished().isEmpty());
    EXPECT_EQ(store.deleteAll(), 0);
    EXPECT_EQ(store.nextExpiry(TranscriptRetention::week, utcTime(12, 0)), std::nullopt);
    // Deleting what is not there succeeds.
    EXPECT_TRUE(store.remove(kUpper).has_value());
    // Nothing but saving creates the root.
    EXPECT_FALSE(fs::exists(store.root));

    const auto missing = store.load(kUpper);
    // Unlike remove, load treats absence as an error, one that callers can recognise by isMissing.
    ASSERT_FALSE(missing.has_value());
    ASSERT_TRUE(std::holds_alternative<FileError>(missing.error().value));
    EXPECT_TRUE(std::get<FileError>(missing.error().value).isMissing());
}

TEST_F(TranscriptStoreTest, ListsReadableTranscriptsNewestFirstIgnoringOtherNames) {
    save(finished(kUpper, utcTime(9, 0)));
    save(finished(kOther, utcTime(11, 0)));
    TranscriptDocument running = weeklySync(kThird);
    running.startedAt = utcTime(10, 0);
    // With no end time, retention counts from the end of the last written turn: 10:00 plus 30 s,
    // not the 40 s of the partial one.
    running.turns = {turn(TranscriptSpeaker::you, u"hi"_s, 0, 30), turn(TranscriptSpeaker::call, u"yo"_s, 30, 40, false)};
    save(running);
    // Foreign names: a folder and a file that are no UUID texts, a braced UUID.
    fs::create_directory(store.root / "notes");
    // Qt's own parser accepts a UUID in braces, so parsing the folder name would not be enough to
    // keep this one out.
    fs::create_directory(store.root / ("{" + kOther.toStdString() + "}"));
    writeBytes(store.root / "readme.txt", "x");

    QStringList ids = store.ids();
    // Sorted here because the order in which a directory is read is not fixed; index below has its
    // own order, by start time.
    ids.sort();
    EXPECT_EQ(ids, (QStringList{kOther, kThird, kUpper}));

    const auto index = store.index();
    ASSERT_EQ(index.size(), 3u);
    EXPECT_EQ(index[0].id, kOther);
    // Read from disk: the partial turn was not written.
    EXPECT_EQ(index[1], TranscriptIndexEntry(kThird, u"Weekly sync"_s, utcTime(10, 0), std::nullopt, 1, false,
                                             utcTime(10, 0, 30)));
    EXPECT_EQ(index[2].id, kUpper);
    // kUpper ended first, at 9:01 on March 4, so its day is over at 9:01 on March 5; the last
    // argument of utcTime is the day of the month.
    EXPECT_EQ(store.nextExpiry(TranscriptRetention::oneDay, utcTime(12, 0)), utcTime(9, 1, 0, 0, 5));

    // Only the three transcripts are counted and deleted; the root and the foreign names stay.
    EXPECT_EQ(store.deleteAll(), 3);
    EXPECT_EQ(entries(store.root), (std::set<std::string>{"notes", "readme.txt", "{" + kOther.toStdString() + "}"}));
}

// A damaged file is listed as unreadable (so it does not vanish without a word) and set
// aside, bytes unchanged, where no save replaces it; it ages by its own file's date. One of
// a newer version is listed the same way but left where it is.
TEST_F(TranscriptStoreTest, ADamagedTranscriptIsListedSetAsideAndAgesByItsFile) {
    const std::string truncated = "{\"schema\": \"app.corvana.orbly.callTranscript\", \"version\": 1";
    save(finished(kUpper, utcTime(9, 0)));
    const fs::path damaged = store.root / kOther.toStdString();
    fs::create_directory(damaged);
    writeBytes(damaged / "transcript.json", truncated);
    // March 1, three days before the readable transcript, so that the two expire at different
    // times. It is set by hand because a newly written file carries the current time.
    const QDateTime fileDate = utcTime(8, 0, 0, 0, 1);
    setModified(damaged / "transcript.json", fileDate);
    const fs::path newer = store.root / kThird.toStdString();
    fs::create_directory(newer);
    const std::string future = "{\"schema\": \"app.corvana.orbly.callTranscript\", \"version\": 9}";
    writeBytes(newer / "transcript.json", future);

    // The first listing moves the damaged file aside and the second finds it already moved. Both
    // must give the same entry, so the file's date has to survive the move.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "first listing" : "listed again");
        const auto index = store.index();
        ASSERT_EQ(index.size(), 3u);
        const auto found = std::ranges::find(index, kOther, &TranscriptIndexEntry::id);
        ASSERT_NE(found, index.end());
        EXPECT_EQ(*found, TranscriptIndexEntry::unreadableAt(kOther, fileDate));
        EXPECT_TRUE(std::ranges::find(index, kThird, &TranscriptIndexEntry::id)->unreadable);
        EXPECT_FALSE(std::ranges::find(index, kUpper, &TranscriptIndexEntry::id)->unreadable);
        EXPECT_EQ(entries(damaged), std::set<std::string>{"transcript.json.corrupt"});
        EXPECT_EQ(readBytes(damaged / "transcript.json.corrupt"), truncated);
        EXPECT_EQ(readBytes(newer / "transcript.json"), future);
    }
    // Neither unreadable transcript is given an end time; both are passed over.
    EXPECT_TRUE(store.closeUnfinished().isEmpty());
    EXPECT_EQ(store.fileDate(kOther), fileDate);
    fs::remove_all(newer);

    // A week after the file's date it goes; the readable one, younger, stays.
    EXPECT_TRUE(store.prune(TranscriptRetention::week, fileDate.addSecs(604799)).isEmpty());
    // The prune runs as of March 8, 8:00. The readable transcript ended on March 4 and has about
    // three days left.
    EXPECT_EQ(store.prune(TranscriptRetention::week, fileDate.addSecs(604800)), QStringList{kOther});
    EXPECT_FALSE(fs::exists(damaged));
    EXPECT_EQ(store.ids(), QStringList{kUpper});

    // A folder without its file ages by the folder's date.
    const fs::path empty = store.root / kThird.toStdString();
    fs::create_directory(empty);
    // Dated after its creation and then left alone, since adding or removing an entry would change
    // the folder's date.
    setModified(empty, fileDate);
    EXPECT_EQ(store.fileDate(kThird), fileDate);
    EXPECT_EQ(store.prune(TranscriptRetention::oneDay, fileDate.addDays(1)), QStringList{kThird});
}

TEST_F(TranscriptStoreTest, PruneByEffectiveEndSortedAndNeverWithKeepForever) {
    const QDateTime decadesAgo(QDate(1990, 6, 1), QTime(8, 0), QTimeZone::utc());
    save(finished(kUpper, decadesAgo));
    // Saved second and a day younger, yet first in the list below: prune returns its ids in text
    // order, not by age.
    save(finished(kOther, decadesAgo.addDays(1)));
    TranscriptDocument unfinished = weeklySync(kThird);
    unfinished.startedAt = utcTime(9, 0);
    unfinished.turns = {turn(TranscriptSpeaker::you, u"hi"_s, 0, 3600)};
    save(unfinished);

    EXPECT_TRUE(store.prune(TranscriptRetention::never, utcTime(12, 0)).isEmpty());
    EXPECT_EQ(store.ids().size(), 3);

    // The unfinished one counts from its last turn's end (10:00), a day later it goes.
    EXPECT_EQ(store.prune(TranscriptRetention::oneDay, utcTime(9, 59, 59, 0, 5)), (QStringList{kOther, kUpper}));
    EXPECT_EQ(store.prune(TranscriptRetention::oneDay, utcTime(10, 0, 0, 0, 5)), QStringList{kThird});
    EXPECT_TRUE(store.ids().isEmpty());
}

TEST_F(TranscriptStoreTest, ClosesUnfinishedTranscriptsButTheRunningOne) {
    TranscriptDocument withTurns = weeklySync(kUpper);
    // 12.7 s is cut to 12, which gives 9:15:12; counting the partial turn would have given
    // 9:15:20.
    withTurns.turns = {turn(TranscriptSpeaker::you, u"a"_s, 0, 12.7), turn(TranscriptSpeaker::call, u"b"_s, 5, 20, false)};
    save(withTurns);
    save(weeklySync(kOther));
    save(weeklySync(kThird));
    const QString finishedID = u"dddddddd-0000-4000-8000-000000000004"_s;
    save(finished(finishedID, utcTime(8, 0)));
    // Kept to show that closing doesn't change a finished transcript's file.
    const std::string doneBytes = readBytes(*store.fileURL(finishedID));

    // The running id is passed in lower case, so the store has to match it against the upper-case
    // folder name.
    const QStringList closed = store.closeUnfinished(kThird.toLower());
    EXPECT_EQ(closed, (QStringList{kOther, kUpper}));
    // The end comes from the written turns (the partial one was not written), floored.
    EXPECT_EQ(store.load(kUpper)->endedAt, utcTime(9, 15, 12));
    // Without turns the end is the start itself.
    EXPECT_EQ(store.load(kOther)->endedAt, utcTime(9, 15));
    EXPECT_EQ(store.load(kThird)->endedAt, std::nullopt);
    EXPECT_EQ(readBytes(*store.fileURL(finishedID)), doneBytes);

    // With no running id given, the one spared before is closed too, and a further call finds
    // nothing left.
    EXPECT_EQ(store.closeUnfinished(), QStringList{kThird});
    EXPECT_TRUE(store.closeUnfinished().isEmpty());
}

TEST_F(TranscriptStoreTest, AFileWhereTheRootBelongsFailsTheSave) {
    // Only the parent is made, so that a plain file can take the root's place.
    fs::create_directories(store.root.parent_path());
    writeBytes(store.root, "not a folder");
    const auto saved = store.save(weeklySync(kUpper));
    ASSERT_FALSE(saved.has_value());
    ASSERT_TRUE(std::holds_alternative<FileError>(saved.error().value)) << saved.error().description();
    EXPECT_NE(std::get<FileError>(saved.error().value).errnum, 0);
    EXPECT_EQ(readBytes(store.root), "not a folder");
    EXPECT_TRUE(store.ids().isEmpty());
}

TEST_F(TranscriptStoreTest, AFailedWriteKeepsTheEarlierFile) {
    save(weeklySync(kUpper));
    const fs::path folder = *store.folder(kUpper);
    const std::string before = readBytes(folder / "transcript.json");

    struct Failure {
        const char* call;
        std::function<void(FileOps&)> inject;
    };
    // A failing write stops the save before the new content is complete, a failing rename after
    // it; in both cases the earlier file must still be in place.
    const Failure failures[] = {
        {"write", [](FileOps& ops) { ops.write = [](int, const void*, std::size_t) -> ssize_t { errno = ENOSPC; return -1; }; }},
        {"rename", [](FileOps& ops) { ops.rename = [](const char*, const char*) { errno = EIO; return -1; }; }},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.call);
        // A second store on the same root, so the faulty operations don't reach the fixture's
        // store.
        TranscriptStore failing(store.root);
        std::string temporary;
        // The real open still runs; the wrapper only notes the first path, which is checked once
        // the save has failed.
        failing.fileOps.open = [&temporary](const char* path, int flags, mode_t mode) {
            if (temporary.empty()) {  // the temporary file; the folder is opened later to sync it
                temporary = path;
            }
            return ::open(path, flags, mode);
        };
        failure.inject(failing.fileOps);

        TranscriptDocument changed = weeklySync(kUpper);
        changed.title = u"Changed"_s;
        const auto saved = failing.save(changed);
        ASSERT_FALSE(saved.has_value());
        ASSERT_TRUE(std::holds_alternative<TranscriptStore::StoreError>(saved.error().value));
        const auto& error = std::get<TranscriptStore::StoreError>(saved.error().value);
        EXPECT_EQ(error.kind, TranscriptStore::StoreError::Kind::fileWriteUnknown);
        // The cause names the system call that failed, which must be the one replaced.
        EXPECT_EQ(error.cause->call, failure.call);

        // The temporary file had the format's own name and is gone.
        const QString name = QString::fromStdString(fs::path(temporary).filename().string());
        EXPECT_TRUE(QRegularExpression(u"^\\.transcript\\.json\\.[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.tmp$"_s)
                        .match(name)
                        .hasMatch())
            << name.toStdString();
        // The temporary file sits beside its target because rename can't move a file to another
        // file system, and within one it replaces the old file in a single step.
        EXPECT_EQ(fs::path(temporary).parent_path(), folder);
        EXPECT_EQ(readBytes(folder / "transcript.json"), before);
        EXPECT_EQ(entries(folder), std::set<std::string>{"transcript.json"});
    }
}

// kill -9 during a save leaves its temporary file behind: the next read or save of that
// transcript removes it, and only names of the format's own pattern.
TEST_F(TranscriptStoreTest, LeftoversOfInterruptedSavesAreRemoved) {
    save(finished(kUpper, utcTime(9, 0)));
    const fs::path folder = *store.folder(kUpper);
    const std::string other = kOther.toStdString();
    // ours marks the names that the store may delete: a dot, the file name, a plain UUID and .tmp
    // at the very end. The others each miss that pattern in one place: a short id, no leading dot,
    // another file name, a further suffix or braces.
    const struct {
        std::string name;
        bool ours;
    } leftovers[] = {
        {".transcript.json." + other + ".tmp", true},
        {".transcript.json." + kOther.toLower().toStdString() + ".tmp", true},
        {".transcript.json.0123456789ab.tmp", false},
        {"transcript.json." + other + ".tmp", false},
        {".summary.json." + other + ".tmp", false},
        {".transcript.json." + other + ".tmp.bak", false},
        {".transcript.json.{" + other + "}.tmp", false},
    };
    // The prune runs as of 9:00, before the transcript's end at 9:01, so it clears leftovers but
    // removes no transcript.
    const struct {
        const char* what;
        std::function<void()> run;
    } operations[] = {
        {"load", [&] { EXPECT_TRUE(store.load(kLower).has_value()); }},
        {"index", [&] { EXPECT_EQ(store.index().size(), 1u); }},
        {"prune", [&] { EXPECT_TRUE(store.prune(TranscriptRetention::week, utcTime(9, 0)).isEmpty()); }},
        {"close unfinished", [&] { EXPECT_TRUE(store.closeUnfinished().isEmpty()); }},
        {"save", [&] { save(finished(kUpper, utcTime(9, 0))); }},
    };
    for (const auto& operation : operations) {
        SCOPED_TRACE(operation.what);
        // Written again for each operation, since the one before has removed some of them.
        for (const auto& leftover : leftovers) {
            writeBytes(folder / leftover.name, std::string(4096, 'x'));
        }
        operation.run();
        for (const auto& leftover : leftovers) {
            EXPECT_EQ(fs::exists(folder / leftover.name), !leftover.ours) << leftover.name;
        }
    }

    // A first save cut short leaves only its temporary file: that goes too, and the empty
    // folder is pruned by its date like any unreadable transcript.
    const fs::path interrupted = store.root / kThird.toStdString();
    fs::create_directory(interrupted);
    writeBytes(interrupted / (".transcript.json." + kThird.toStdString() + ".tmp"), std::string(4096, 'x'));
    // The count covers only the finished transcript: a folder without its file is not listed, but
    // listing still clears its leftover.
    EXPECT_EQ(store.index().size(), 1u);
    EXPECT_TRUE(entries(interrupted).empty());
    // Read back and not fixed in advance, because creating and removing the leftover gave the
    // folder the current time.
    const auto emptyDate = store.fileDate(kThird);
    ASSERT_TRUE(emptyDate.has_value());
    // Looks for the one id and not an exact list, as the transcript from March 2025 can be due at
    // the current date as well.
    EXPECT_TRUE(store.prune(TranscriptRetention::oneDay, emptyDate->addDays(1)).contains(kThird));
    EXPECT_FALSE(fs::exists(interrupted));
}

TEST_F(TranscriptStoreTest, RemoveTakesTheWholeFolder) {
    save(weeklySync(kUpper));
    // An extra file shows that the folder goes with all its contents; the id is then passed in
    // lower case to find the same folder.
    writeBytes(*store.folder(kUpper) / "extra.txt", "x");
    ASSERT_TRUE(store.remove(kLower).has_value());
    EXPECT_FALSE(fs::exists(*store.folder(kUpper)));
    EXPECT_TRUE(fs::is_directory(store.root));
}

}  // namespace
}  // namespace orbly
