/*
 * Checks how a note book is kept as one .md file per note plus an index.json with order and
 * selection, by saving and loading in a temporary folder and looking at the files in between.
 * save() writes changed notes first and the index last; given the book saved before, it touches
 * just the differences. load() rebuilds the book from the files and can take over an older
 * scratchpad file. Tests of counted or failing writes put RecordingOps into the store's fileOps
 * before using it, and one test runs a delayed writer on top.
 */
#include "kit/foundation/clock.h"
#include "kit/notes/notes_persistence.h"
#include "kit/notes/scratchpad_persistence.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>

namespace orbly {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::modeOf;
using testing::readBytes;
using testing::writeBytes;

// Eight hex digits with leading zeros keep text order equal to number order: 10 becomes 0000000A,
// after 00000009. Loads without an index depend on that order.
Uuid uuidAt(int n) {
    // Ids whose text sorts by n.
    char text[37];
    std::snprintf(text, sizeof text, "%08X-0000-4000-8000-000000000000", n);
    return *Uuid::parse(text);
}

// File operations that record which files are written and fail the write of any file
// whose name contains `failOn`.
struct RecordingOps {
    // Shared pointers, because the lambda made by ops() holds its own copies: a test can clear the
    // record or change failOn later and the store sees it.
    std::shared_ptr<std::vector<std::string>> written = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<std::string> failOn = std::make_shared<std::string>();

    FileOps ops() const {
        FileOps ops = FileOps::system();
        auto base = ops.open;
        ops.open = [base, written = written, failOn = failOn](const char* path, int flags, mode_t mode) {
            if (flags & O_WRONLY) {
                const std::string name = fs::path(path).filename().string();
                // An empty failOn would be found in any name and fail every write, so that is
                // tested first. A refused open sets errno and returns -1 as open() does, and is
                // not recorded.
                if (!failOn->empty() && name.find(*failOn) != std::string::npos) {
                    errno = EIO;
                    return -1;
                }
                written->push_back(name);
            }
            return base(path, flags, mode);
        };
        return ops;
    }

    // Target names of the atomic writes, from their temporary files ".<name>.<12 hex>.tmp".
    std::set<std::string> targets() const {
        std::set<std::string> names;
        for (const std::string& name : *written) {
            // The 18 characters cut are the leading dot and the 17 of ".<12 hex>.tmp".
            // ".index.json.ffee00112233.tmp" has 28, so 10 stay: "index.json".
            names.insert(name.substr(1, name.size() - 18));
        }
        return names;
    }
};

class NotesPersistenceTest : public ::testing::Test {
protected:
    fs::path folder() const { return dir.path() / "Orbly" / "Notes"; }
    // A new store for each call, so a load after a save has to get the book from the files.
    NotesPersistence persistence() const { return NotesPersistence(folder()); }
    void writeNote(const Uuid& id, const std::string& text) {
        fs::create_directories(folder());
        writeBytes(folder() / (id.toString() + ".md"), text);
    }
    fs::path legacyFile() const { return dir.path() / "scratchpad.txt"; }
    // Loads with a legacy scratchpad "keep me" while writes of files whose name contains
    // `failOn` fail, so the migration's save fails.
    NoteBook loadFailingMigration(const std::string& failOn) {
        writeBytes(legacyFile(), "keep me");
        RecordingOps recording;
        *recording.failOn = failOn;
        // This store gets the legacy path; the ones from persistence() are not given it.
        NotesPersistence store(folder(), legacyFile());
        store.fileOps = recording.ops();
        return store.load();
    }
    std::vector<QString> texts(const NoteBook& book) const {
        std::vector<QString> result;
        for (const Note& note : book.notes()) {
            result.push_back(note.text);
        }
        return result;
    }

    TempDir dir;
};

TEST_F(NotesPersistenceTest, DefaultPlaces) {
    EXPECT_EQ(NotesPersistence::defaultDirectory("/base"), fs::path("/base/Orbly/Notes"));
    EXPECT_EQ(ScratchpadPersistence::defaultFileURL("/base"), fs::path("/base/Orbly/scratchpad.txt"));
}

TEST_F(NotesPersistenceTest, MissingFolderLoadsOneEmptyNote) {
    const NoteBook book = persistence().load();
    ASSERT_EQ(book.notes().size(), 1u);
    EXPECT_TRUE(book.notes()[0].text.isEmpty());
    EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(NotesPersistenceTest, SaveWritesPrivateFilesAndLoadsThemBack) {
    // Note 2 stands before note 1, against id order, so the comparison at the end would fail if
    // load() ignored the index.
    NoteBook book({Note(uuidAt(2), u"second ✓"), Note(uuidAt(1), u"first")}, uuidAt(1));
    ASSERT_TRUE(persistence().save(book));

    EXPECT_EQ(modeOf(folder()), 0700);
    EXPECT_EQ(modeOf(folder() / "index.json"), 0600);
    EXPECT_EQ(modeOf(folder() / (uuidAt(2).toString() + ".md")), 0600);
    EXPECT_EQ(readBytes(folder() / (uuidAt(2).toString() + ".md")), "second \xE2\x9C\x93");
    EXPECT_EQ(readBytes(folder() / "index.json"),
              "{\"order\":[\"00000002-0000-4000-8000-000000000000\",\"00000001-0000-4000-8000-000000000000\"],"
              "\"selected\":\"00000001-0000-4000-8000-000000000000\",\"version\":1}");

    EXPECT_EQ(persistence().load(), book);
}

TEST_F(NotesPersistenceTest, LoadRemovesOnlyTheLeftoversOfOurOwnInterruptedSaves) {
    writeNote(uuidAt(1), "a");
    const std::string note = "." + uuidAt(1).toString() + ".md.00aa11bb22cc.tmp";
    // The two dotted names look like temporary files, but their targets are neither index.json nor
    // an id with ".md", so they stay. They hold "a" as well, and must not turn up as further
    // notes.
    const std::set<std::string> kept = {uuidAt(1).toString() + ".md", ".draft.md.00aa11bb22cc.tmp",
                                        ".notes.txt.00aa11bb22cc.tmp"};
    for (const std::string& name : {note, std::string(".index.json.ffee00112233.tmp")}) {
        writeBytes(folder() / name, "half written");
    }
    for (const std::string& name : kept) {
        writeBytes(folder() / name, "a");
    }
    EXPECT_EQ(texts(persistence().load()), std::vector<QString>{QStringLiteral("a")});
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder())) {
        left.insert(entry.path().filename().string());
    }
    EXPECT_EQ(left, kept);
}

TEST_F(NotesPersistenceTest, ExistingFolderIsMadePrivate) {
    fs::create_directories(folder());
    fs::permissions(folder(), fs::perms(0755));
    ASSERT_TRUE(persistence().save(NoteBook()));
    EXPECT_EQ(modeOf(folder()), 0700);
}

TEST_F(NotesPersistenceTest, LoadOrderWithoutAndWithIndex) {
    writeNote(uuidAt(3), "c");
    writeNote(uuidAt(1), "a");
    writeNote(uuidAt(2), "b");
    writeBytes(folder() / "readme.md", "not a note");
    writeBytes(folder() / (uuidAt(4).toString() + ".txt"), "wrong extension");

    // Without an index the notes come in id order and the first is selected. The other two files
    // are no notes: one name is not an id, the other has the wrong extension.
    NoteBook book = persistence().load();
    EXPECT_EQ(texts(book), (std::vector<QString>{"a", "b", "c"}));
    EXPECT_EQ(book.selectedID(), uuidAt(1));

    // The index names a missing note and leaves out an existing one; its key case and
    // extra keys do not matter.
    writeBytes(folder() / "index.json",
               "{\"version\":7,\"extra\":true,\"order\":[\"00000003-0000-4000-8000-000000000000\","
               "\"00000009-0000-4000-8000-000000000000\",\"00000001-0000-4000-8000-000000000000\"],"
               "\"selected\":\"00000001-0000-4000-8000-000000000000\"}");
    // The index gives c and a, its id 9 has no file and is skipped, and b, which it leaves out,
    // goes to the end.
    book = persistence().load();
    EXPECT_EQ(texts(book), (std::vector<QString>{"c", "a", "b"}));
    EXPECT_EQ(book.selectedID(), uuidAt(1));

    // A user's own file stays where it is through saves.
    book.deleteNote(uuidAt(3));
    // Loaded again to get the book as it was before the deletion; by comparing with it, save()
    // learns that the file of note 3 has to go.
    const NoteBook before = persistence().load();
    ASSERT_TRUE(persistence().save(book, &before));
    EXPECT_TRUE(fs::exists(folder() / "readme.md"));
    EXPECT_FALSE(fs::exists(folder() / (uuidAt(3).toString() + ".md")));
}

TEST_F(NotesPersistenceTest, UnreadableIndexCountsAsMissing) {
    writeNote(uuidAt(2), "b");
    writeNote(uuidAt(1), "a");
    // One fault each: no JSON, no version, a bad id in the order, a bad selected id. Each makes
    // the whole index count for nothing, so the notes come back in id order.
    for (const std::string index : {"not json", "{\"order\":[]}", "{\"version\":1,\"order\":[\"nope\"]}",
                                    "{\"version\":1,\"order\":[],\"selected\":\"nope\"}"}) {
        writeBytes(folder() / "index.json", index);
        const NoteBook book = persistence().load();
        EXPECT_EQ(texts(book), (std::vector<QString>{"a", "b"})) << index;
    }
}

TEST_F(NotesPersistenceTest, InvalidUtf8BecomesReplacementCharacters) {
    // 0xFF never occurs in UTF-8 and 0xC3 lacks its second byte, so each becomes a U+FFFD of its
    // own.
    writeNote(uuidAt(1), "ok \xFF\xC3 end");
    EXPECT_EQ(persistence().load().notes()[0].text, QStringLiteral("ok \uFFFD\uFFFD end"));
}

TEST_F(NotesPersistenceTest, TwelveFilesLoadAsTenAndTheRestStay) {
    for (int i = 1; i <= 12; ++i) {
        writeNote(uuidAt(i), std::to_string(i));
    }
    const NoteBook book = persistence().load();
    ASSERT_EQ(book.notes().size(), 10u);
    EXPECT_EQ(book.notes().back().text, QStringLiteral("10"));
    // Notes 11 and 12 are in neither book, so the save must not take them for deleted ones.
    ASSERT_TRUE(persistence().save(book, &book));
    EXPECT_TRUE(fs::exists(folder() / (uuidAt(11).toString() + ".md")));
    EXPECT_TRUE(fs::exists(folder() / (uuidAt(12).toString() + ".md")));
}

TEST_F(NotesPersistenceTest, SavesTouchOnlyWhatChanged) {
    RecordingOps recording;
    NotesPersistence store = persistence();
    store.fileOps = recording.ops();

    NoteBook book({Note(uuidAt(1), u"a"), Note(uuidAt(2), u"b"), Note(uuidAt(3), u"c")});
    ASSERT_TRUE(store.save(book));
    // With no earlier book to compare with, all three notes and the index are written.
    EXPECT_EQ(recording.targets().size(), 4u);

    // Only the selection changed: only the index is written.
    recording.written->clear();
    NoteBook selected = book;
    selected.select(uuidAt(3));
    ASSERT_TRUE(store.save(selected, &book));
    EXPECT_EQ(recording.targets(), (std::set<std::string>{"index.json"}));

    // One text changed and one note went: that note's file and the index.
    recording.written->clear();
    NoteBook changed = selected;
    changed.setText(u"b2", uuidAt(2));
    changed.deleteNote(uuidAt(1));
    ASSERT_TRUE(store.save(changed, &selected));
    // Removing a file opens nothing for writing, so note 1 is not among the targets. The index is,
    // because its order lost an id.
    EXPECT_EQ(recording.targets(), (std::set<std::string>{uuidAt(2).toString() + ".md", "index.json"}));
    EXPECT_FALSE(fs::exists(folder() / (uuidAt(1).toString() + ".md")));
    EXPECT_EQ(persistence().load(), changed);
}

TEST_F(NotesPersistenceTest, FailedNoteWriteStopsTheSave) {
    NoteBook book({Note(uuidAt(1), u"a"), Note(uuidAt(2), u"b"), Note(uuidAt(3), u"c")});
    ASSERT_TRUE(persistence().save(book));
    const std::string indexBefore = readBytes(folder() / "index.json");

    RecordingOps recording;
    *recording.failOn = uuidAt(2).toString();
    NotesPersistence store = persistence();
    store.fileOps = recording.ops();

    NoteBook changed = book;
    changed.setText(u"a2", uuidAt(1));
    changed.setText(u"b2", uuidAt(2));
    changed.setText(u"c2", uuidAt(3));
    // A new selection gives the index a reason to be written, so finding it unchanged below shows
    // that the save stopped before it.
    changed.select(uuidAt(3));
    const auto saved = store.save(changed, &book);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().errnum, EIO);
    // Notes are written in book order: 1 is done, 2 keeps its old text because its temporary file
    // could not be opened, and 3 is not reached.
    EXPECT_EQ(readBytes(folder() / (uuidAt(1).toString() + ".md")), "a2");
    EXPECT_EQ(readBytes(folder() / (uuidAt(2).toString() + ".md")), "b");
    EXPECT_EQ(readBytes(folder() / (uuidAt(3).toString() + ".md")), "c");
    EXPECT_EQ(readBytes(folder() / "index.json"), indexBefore);
}

TEST_F(NotesPersistenceTest, FolderThatCannotBeMadeFailsTheSave) {
    // A regular file stands where the parent folder should be, so the system reports ENOTDIR.
    writeBytes(dir.path() / "Orbly", "a file in the way");
    const auto saved = persistence().save(NoteBook());
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().errnum, ENOTDIR);
}

TEST_F(NotesPersistenceTest, LegacyScratchpadMovesIntoTheFolder) {
    const fs::path legacy = ScratchpadPersistence::defaultFileURL(dir.path());
    fs::create_directories(legacy.parent_path());
    writeBytes(legacy, "old scratchpad \xFF");

    const NoteBook book = NotesPersistence(folder(), legacy).load();
    ASSERT_EQ(book.notes().size(), 1u);
    EXPECT_EQ(book.notes()[0].text, QStringLiteral("old scratchpad \uFFFD"));
    EXPECT_FALSE(fs::exists(legacy));
    // The invalid byte is stored as the three bytes of U+FFFD, so the text was decoded and written
    // anew, not moved as a file.
    EXPECT_EQ(readBytes(folder() / (book.notes()[0].id.toString() + ".md")), "old scratchpad \xEF\xBF\xBD");
    EXPECT_TRUE(fs::exists(folder() / "index.json"));

    // The folder has a note now: the migration never runs again.
    writeBytes(legacy, "newer legacy text");
    EXPECT_EQ(NotesPersistence(folder(), legacy).load(), book);
    EXPECT_TRUE(fs::exists(legacy));
}

TEST_F(NotesPersistenceTest, LegacyScratchpadStaysWhenTheMigrationFails) {
    // Here the index write fails, and the old file must survive that too, not just a failed note
    // write.
    const NoteBook book = loadFailingMigration("index.json");
    EXPECT_EQ(book.notes()[0].text, QStringLiteral("keep me"));
    EXPECT_EQ(readBytes(legacyFile()), "keep me");
}

TEST_F(NotesPersistenceTest, AFailedMigrationIsWrittenByTheNextSave) {
    // The temporary names of notes contain ".md" and that of index.json does not, so this time the
    // note's own write fails.
    const NoteBook loaded = loadFailingMigration(".md");
    ASSERT_EQ(loaded.notes().size(), 1u);
    const Uuid migrated = loaded.notes()[0].id;
    EXPECT_FALSE(fs::exists(persistence().noteFile(migrated)));

    // The writer starts from the loaded book; the next save, here for a new note, must
    // still write the migrated note, or the next start would find only the new one.
    NoteBook later = loaded;
    later.addNote(u"new");
    // The migrated note has the same id and text in both books, so a comparison of these alone
    // would skip it and its text would never reach the folder.
    ASSERT_TRUE(persistence().save(later, &loaded));
    EXPECT_EQ(readBytes(persistence().noteFile(migrated)), "keep me");
    EXPECT_EQ(persistence().load(), later);
}

TEST_F(NotesPersistenceTest, WriterComparesWithTheLastSuccessfulSave) {
    NoteBook book({Note(uuidAt(1), u"a"), Note(uuidAt(2), u"b")});
    ASSERT_TRUE(persistence().save(book));

    RecordingOps recording;
    NotesPersistence store = persistence();
    store.fileOps = recording.ops();
    auto clock = std::make_shared<ManualClock>();
    // The store must have its recording operations before the writer gets it. With a manual clock
    // the delay of 0.5 passes when the test says so.
    auto writer = NotesPersistence::makeWriter(store, book, 0.5, WriteRetryPolicy::standard(), {}, clock);
    writer->markWritten(book);

    // A save that fails half way (note 1 written, note 2 not) …
    NoteBook changed = book;
    changed.setText(u"a2", uuidAt(1));
    changed.setText(u"b2", uuidAt(2));
    *recording.failOn = uuidAt(2).toString();
    writer->schedule(changed);
    // flush() makes the attempt without the clock moving, so the failure can be counted right
    // after it.
    writer->flush();
    EXPECT_EQ(writer->failureCount(), 1);

    // … is followed by one that compares against the older book and rewrites both.
    recording.written->clear();
    recording.failOn->clear();
    // Nothing new is scheduled: the failed book is still pending and flush() tries it again. Note
    // 1 has its new text on disk already, yet it is written once more, because the comparison uses
    // the last book that was saved in full.
    writer->flush();
    EXPECT_EQ(writer->failureCount(), 0);
    EXPECT_EQ(recording.targets(), (std::set<std::string>{uuidAt(1).toString() + ".md",
                                                           uuidAt(2).toString() + ".md", "index.json"}));
    EXPECT_EQ(persistence().load(), changed);

    // Then the box holds the saved book: a deletion removes exactly that file.
    NoteBook smaller = changed;
    smaller.deleteNote(uuidAt(1));
    writer->schedule(smaller);
    // This save takes the delayed way: it falls due when the clock has moved by 0.5, and
    // waitUntilIdle() then waits until it is done, before the files are checked.
    clock->advance(0.5);
    writer->waitUntilIdle();
    EXPECT_FALSE(fs::exists(folder() / (uuidAt(1).toString() + ".md")));
    EXPECT_EQ(persistence().load(), smaller);
}

TEST_F(NotesPersistenceTest, ScratchpadFile) {
    const ScratchpadPersistence scratchpad(dir.path() / "Orbly" / "scratchpad.txt");
    EXPECT_EQ(scratchpad.load(), QString());
    // Empty text is kept as no file at all: a missing file loads as empty, and saving empty text
    // removes the file or succeeds if there is none.
    EXPECT_TRUE(scratchpad.save(QString()));  // nothing to remove
    ASSERT_TRUE(scratchpad.save(QStringLiteral("hello ✓")));
    EXPECT_EQ(scratchpad.load(), QStringLiteral("hello ✓"));
    ASSERT_TRUE(scratchpad.save(QString()));
    EXPECT_FALSE(fs::exists(scratchpad.fileURL));
}

}  // namespace
}  // namespace orbly
