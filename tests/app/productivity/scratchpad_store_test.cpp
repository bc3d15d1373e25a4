/*
 * Drives a notes store end to end against real files in a temporary folder, checking what reaches
 * the disk, the clipboard, the message callback and the status line. A test builds a StoreFixture,
 * calls make() to get a store wired to it, changes the book through the store, then moves time by
 * hand and looks at the results. Time runs on two independent lines: advanceWriter() moves the
 * clock behind saving and its retries, while advanceResets() moves the one behind the "Copied"
 * mark and the over-limit notice. Moving one leaves the other still. The store's callbacks point
 * back into the fixture, so the fixture is declared first and outlives the store.
 */
#include "app/productivity/scratchpad_store.h"
#include "kit/foundation/atomic_file.h"
#include "kit/notch/notch_message.h"
#include "platform/clipboard/system_clipboard.h"
#include "tests/support/temp_dir.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>

namespace orbly {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Reads in binary so bytes compare exactly, including invalid UTF-8. A file that cannot be opened
// reads as an empty string, so a comparison with non-empty text also proves that the file exists.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Makes the parent folders first, because an ofstream does not create them, and replaces whatever
// the file held. The stream is a temporary, so it is flushed and closed by the end of the
// statement and a store made afterwards sees all the bytes.
void writeAll(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The mask drops the file type bits and keeps the permission, set-id and sticky bits, so a plain
// private file gives exactly 0600. If stat fails, the check is recorded, the test goes on and the
// zeroed struct yields 0.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Lines written to the log while it lives.
class LogCapture {
public:
    // Clears the list before installing the handler, since the list is static and would otherwise
    // still hold an earlier capture's lines.
    LogCapture() {
        lines().clear();
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            lines().append(message);
        });
    }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    // Static because Qt takes a plain function pointer as its handler: the lambda cannot capture
    // the object, so it reaches the list through this function. The lines therefore outlive the
    // capture and stay until the next one starts.
    static QStringList& lines() {
        static QStringList captured;
        return captured;
    }

private:
    QtMessageHandler previous_ = nullptr;
};

// The store over a folder of its own, a manual clock, a fake clipboard, a recorded
// message callback and copy resets, and file calls whose writes fail on demand.
struct StoreFixture {
    TempDir dir;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000.0, 1'800'000'000.0);
    platform::FakeSystemClipboard clipboard;
    std::vector<NotchMessage> messages;
    std::vector<Uuid> closedWindows;
    // Pending copy resets as (due time on the test's timeline, task).
    std::multimap<double, std::function<void()>> resets;
    // The present on the reset timeline, in seconds. It is separate from the clock above and only
    // advanceResets() moves it.
    double now = 0;
    // Atomic and shared because the open hook keeps its own reference and reads the flag on
    // whichever thread does the writing, while the test flips it after the store is made.
    std::shared_ptr<std::atomic<bool>> failWrites = std::make_shared<std::atomic<bool>>(false);
    // Looked up each time the store calls its hook, so a test may set it after make(). Left empty,
    // it does nothing.
    std::function<void(const fs::path&)> beforePlacing;

    fs::path orbly() const { return dir.path() / "Orbly"; }
    fs::path notes() const { return orbly() / "Notes"; }
    fs::path legacy() const { return orbly() / "scratchpad.txt"; }
    fs::path output() const { return orbly() / "Shelf Output"; }

    // Each call builds a new store over the same folder, clipboard and clock, so dropping one
    // store and calling this again acts as a restart that finds the files of the first.
    std::unique_ptr<AppScratchpadStore> make() {
        AppScratchpadStore::Environment environment;
        environment.dataFolder = dir.path();
        environment.clipboard = &clipboard;
        environment.clock = clock;
        environment.showMessage = [this](const NotchMessage& message) { messages.push_back(message); };
        environment.closeWindow = [this](const Uuid& id) { closedWindows.push_back(id); };
        environment.schedule = [this](double seconds, std::function<void()> task) {
            // Nothing runs here: the task waits under its due time until advanceResets() reaches
            // it. With now at 1.0, a task asked for in 1.2 s is filed under 2.2.
            resets.emplace(now + seconds, std::move(task));
        };
        // Starts from the real file calls and replaces only open, so the other calls still act on
        // the temporary folder.
        FileOps ops = FileOps::system();
        auto fail = failWrites;
        ops.open = [fail](const char* path, int flags, mode_t mode) {
            // Only opens that may create a file fail. Opens for reading still work, so a store can
            // load its notes while it is unable to save them.
            if ((flags & O_CREAT) && fail->load()) {
                // Callers of open expect the reason in errno, so the made-up failure sets it just
                // as a real one would.
                errno = EIO;
                return -1;
            }
            return ::open(path, flags, mode);
        };
        environment.fileOps = ops;
        environment.beforePlacing = [this](const fs::path& folder) {
            if (beforePlacing) {
                beforePlacing(folder);
            }
        };
        return std::make_unique<AppScratchpadStore>(std::move(environment));
    }

    // The test's timeline moves; the copy resets due by then run in order.
    void advanceResets(double seconds) {
        now += seconds;
        while (!resets.empty() && resets.begin()->first <= now) {
            // The task is moved out and its entry erased before it runs, so a task that schedules
            // another changes a map that no longer holds the running one. Equal due times run in
            // the order they were scheduled.
            auto task = std::move(resets.begin()->second);
            resets.erase(resets.begin());
            task();
        }
    }

    // The writer's clock moves and its due attempts run; then its reports reach the main thread.
    void advanceWriter(AppScratchpadStore& store, double seconds) {
        clock->advance(seconds);
        // The wait has to come before the events are processed: reports queued by the attempts
        // must already be there to be delivered, or a test would check for a message too early.
        store.writer().waitUntilIdle();
        QCoreApplication::processEvents();
    }

    std::vector<QString> texts(const NoteBook& book) const {
        std::vector<QString> result;
        for (const Note& note : book.notes()) {
            result.push_back(note.text);
        }
        return result;
    }
};

// What the first start finds and what the store makes of it.
struct StartCase {
    const char* name;
    // No value means no legacy file is made at all, which differs from an empty one.
    std::optional<std::string> legacyText;
    bool saveFails;
    std::vector<QString> texts;
    bool legacyStays;
    bool notesWritten;
};

class ScratchpadStoreStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(ScratchpadStoreStart, LoadsAndMovesTheLegacyScratchpadOnce) {
    const StartCase& c = GetParam();
    StoreFixture fixture;
    if (c.legacyText) {
        writeAll(fixture.legacy(), *c.legacyText);
    }
    // Set before make(), because the move of the legacy file happens while the store is being
    // built.
    fixture.failWrites->store(c.saveFails);
    auto store = fixture.make();

    EXPECT_EQ(fixture.texts(store->book()), c.texts);
    // The old file may go only once its text is safe in the new place. When the save fails the
    // note still shows the text, but the legacy file stays as the only copy on disk.
    EXPECT_EQ(fs::exists(fixture.legacy()), c.legacyStays);
    const Note& note = store->book().notes().front();
    EXPECT_EQ(fs::exists(fixture.notes() / (note.id.toString() + ".md")), c.notesWritten);
    EXPECT_EQ(fs::exists(fixture.notes() / "index.json"), c.notesWritten);
    if (c.notesWritten) {
        // The dereference holds because the cases that expect written notes also supply a legacy
        // text.
        EXPECT_EQ(readAll(fixture.notes() / (note.id.toString() + ".md")), *c.legacyText);
    }
    // Starting writes nothing further.
    EXPECT_FALSE(store->writer().hasPendingWrite());
}

// The last argument turns each case's name into part of the test name, so the names must be unique
// and use only characters GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScratchpadStoreStart,
    ::testing::Values(StartCase{"legacyMoves", "old text\nline two", false, {"old text\nline two"}, false, true},
                      StartCase{"failedSaveKeepsLegacy", "old text", true, {"old text"}, true, false},
                      StartCase{"neither", std::nullopt, false, {""}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScratchpadStore, TenNotesAtMost) {
    StoreFixture fixture;
    auto store = fixture.make();
    // A fresh store already has one empty note, so adding 2 to 9 brings it to nine and leaves room
    // for exactly one more.
    for (int i = 2; i <= 9; ++i) {
        ASSERT_TRUE(store->addNote(QString::number(i)));
    }
    EXPECT_TRUE(store->addNote(QStringLiteral("tenth")));
    EXPECT_EQ(store->book().notes().size(), 10u);
    EXPECT_EQ(store->book().selectedNote().text, QStringLiteral("tenth"));
    const NoteBook full = store->book();
    EXPECT_FALSE(store->addNote(QStringLiteral("eleventh")));
    EXPECT_EQ(store->book(), full);
}

TEST(ScratchpadStore, DeleteKeepsTheOnlyNoteAndMovesTheSelection) {
    StoreFixture fixture;
    auto store = fixture.make();
    const Uuid only = store->book().notes().front().id;
    NoteBook book = store->book();
    book.setText(u"text", only);
    store->setBook(book);
    // Deleting the only note empties it instead of removing it. The id stays the same, so a window
    // showing that note remains valid and no close is requested.
    store->deleteNote(only);
    ASSERT_EQ(store->book().notes().size(), 1u);
    EXPECT_EQ(store->book().notes().front().id, only);
    EXPECT_TRUE(store->book().notes().front().text.isEmpty());
    EXPECT_TRUE(fixture.closedWindows.empty()) << "an emptied note keeps its window";

    store->addNote(QStringLiteral("second"));
    store->addNote(QStringLiteral("third"));
    const Uuid second = store->book().notes()[1].id;
    const Uuid third = store->book().notes()[2].id;
    NoteBook selected = store->book();
    // Adding a note selects it, so the third is selected by now. The second is chosen explicitly
    // to show that deleting a middle note selects the one that follows it.
    selected.select(second);
    store->setBook(selected);
    store->deleteNote(second);
    EXPECT_EQ(store->book().selectedID(), third);
    EXPECT_EQ(fixture.closedWindows, std::vector<Uuid>{second});

    // The selected last note: the new last one is selected.
    store->deleteNote(third);
    EXPECT_EQ(store->book().selectedID(), only);
}

TEST(ScratchpadStore, ExportTakesTheNextFreeNameAndNeverReplaces) {
    StoreFixture fixture;
    auto store = fixture.make();
    const Uuid id = store->book().notes().front().id;
    NoteBook book = store->book();
    book.setText(u"Groceries\n- [ ] milk", id);
    store->setBook(book);

    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        const auto file = store->exportNote(id);
        ASSERT_TRUE(file);
        names.push_back(file->filename().string());
        EXPECT_EQ(readAll(*file), "Groceries\n- [ ] milk");
        EXPECT_EQ(modeOf(*file), 0600);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Groceries.md", "Groceries 2.md", "Groceries 3.md"}));
    // Nothing of the export is left behind.
    size_t entries = 0;
    // Counts whatever is in the folder, so a leftover temporary file would raise the number above
    // the three exports.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(fixture.output())) {
        ++entries;
    }
    EXPECT_EQ(entries, 3u);
}

TEST(ScratchpadStore, ExportKeepsAFileThatAppearsBeforeItsPlacement) {
    StoreFixture fixture;
    auto store = fixture.make();
    const Uuid id = store->book().notes().front().id;
    NoteBook book = store->book();
    book.setText(u"Groceries", id);
    store->setBook(book);
    // Takes the name just before the export is put in place, so a check for free names made
    // earlier would be out of date. The placement itself must refuse to replace, and the export
    // moves on to the next number. Running the hook again would only write the same bytes.
    fixture.beforePlacing = [](const fs::path& folder) { writeAll(folder / "Groceries.md", "someone else's"); };

    const auto file = store->exportNote(id);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->filename(), "Groceries 2.md");
    EXPECT_EQ(readAll(fixture.output() / "Groceries.md"), "someone else's");
    EXPECT_EQ(readAll(*file), "Groceries");
}

TEST(ScratchpadStore, ExportNamesAndRefusals) {
    StoreFixture fixture;
    auto store = fixture.make();
    const Uuid id = store->book().notes().front().id;
    EXPECT_FALSE(store->exportNote(id)) << "an empty note";
    EXPECT_FALSE(store->exportNote(Uuid::random())) << "no such note";
    // Refused exports do not even create the output folder.
    EXPECT_FALSE(fs::exists(fixture.output()));

    NoteBook book = store->book();
    book.setText(u"New Note\nbody", id);
    store->setBook(book);
    const auto file = store->exportNote(id);
    ASSERT_TRUE(file);
    // The name comes from the first line, and here "New Note" ends up as "Note".
    EXPECT_EQ(file->filename(), "Note.md");

    // A folder that cannot be made: nothing written, nothing returned, the failure logged.
    fs::remove_all(fixture.output());
    // A plain file now sits at the folder's path, so the folder cannot be created there.
    writeAll(fixture.output(), "a file in the way");
    LogCapture log;
    EXPECT_FALSE(store->exportNote(id));
    ASSERT_EQ(LogCapture::lines().size(), 1);
    EXPECT_TRUE(LogCapture::lines().front().startsWith(QStringLiteral("Orbly: failed to export note: ")))
        << LogCapture::lines().front().toStdString();
}

TEST(ScratchpadStore, AnExportWithEveryNameTakenFailsAndLeavesNothing) {
    StoreFixture fixture;
    auto store = fixture.make();
    const Uuid id = store->book().notes().front().id;
    NoteBook book = store->book();
    book.setText(u"Groceries", id);
    store->setBook(book);
    fs::create_directories(fixture.output());
    writeAll(fixture.output() / "Groceries.md", "taken");
    // Fills "Groceries 2.md" to "Groceries 9999.md". With the unnumbered file that makes 9,999
    // entries and leaves the export no name to try, so it gives up with one log line.
    for (int n = 2; n <= 9999; ++n) {
        std::ofstream(fixture.output() / ("Groceries " + std::to_string(n) + ".md"));
    }
    LogCapture log;
    EXPECT_FALSE(store->exportNote(id));
    EXPECT_EQ(LogCapture::lines().size(), 1);
    EXPECT_EQ(readAll(fixture.output() / "Groceries.md"), "taken");
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(fixture.output())) {
        ++entries;
    }
    EXPECT_EQ(entries, 9999u) << "the temporary file is removed";
}

TEST(ScratchpadStore, CopiedFollowsTheLatestCopy) {
    StoreFixture fixture;
    auto store = fixture.make();
    const Uuid a = store->book().notes().front().id;
    NoteBook book = store->book();
    book.setText(u"alpha", a);
    store->setBook(book);
    store->addNote(QStringLiteral("beta"));
    const Uuid b = store->book().notes()[1].id;

    store->copyNote(a);
    EXPECT_EQ(fixture.clipboard.contents().string, QStringLiteral("alpha"));
    EXPECT_EQ(store->statusText(a), QStringLiteral("Copied"));
    fixture.advanceResets(1.0);
    store->copyNote(b);
    EXPECT_EQ(fixture.clipboard.contents().string, QStringLiteral("beta"));
    EXPECT_EQ(store->statusText(a), QStringLiteral("5 characters"));
    EXPECT_EQ(store->statusText(b), QStringLiteral("Copied"));
    // A's reset comes due first and must not clear B's mark.
    fixture.advanceResets(1.19);
    EXPECT_EQ(store->statusText(b), QStringLiteral("Copied"));
    fixture.advanceResets(0.02);
    EXPECT_EQ(store->statusText(b), QStringLiteral("4 characters"));
    EXPECT_FALSE(store->justCopied());

    // An empty note copies nothing.
    store->addNote(QString());
    const int writes = fixture.clipboard.writes;
    store->copyNote(store->book().selectedID());
    EXPECT_EQ(fixture.clipboard.writes, writes);
    EXPECT_FALSE(store->justCopied());
}

TEST(ScratchpadStore, StatusText) {
    struct Case {
        QString text;
        QString status;
    };
    // Text with checkboxes reports progress instead of length. Both "-" and "*" bullets count, as
    // do "x" and "X", so the first case has two ticks (a and c) among five boxes. The other two
    // cover the singular and the zero count.
    const std::vector<Case> cases = {
        {QStringLiteral("- [x] a\n- [ ] b\n* [X] c\n- [ ] d\n- [ ] e"), QStringLiteral("2 of 5 done")},
        {QStringLiteral("é"), QStringLiteral("1 character")},
        {QString(), QStringLiteral("0 characters")},
    };
    StoreFixture fixture;
    auto store = fixture.make();
    const Uuid id = store->book().notes().front().id;
    for (const Case& c : cases) {
        NoteBook book = store->book();
        book.setText(c.text, id);
        store->setBook(book);
        EXPECT_EQ(store->statusText(id), c.status) << c.text.toStdString();
    }
}

TEST(ScratchpadStore, ThreeFailedSavesShowTheMessageOnce) {
    StoreFixture fixture;
    auto store = fixture.make();
    // Switched on after the store is made, so only saves are affected and not the start.
    fixture.failWrites->store(true);
    store->addNote(QStringLiteral("unsaved"));
    // Each advance matches the wait before the next attempt: half a second of quiet first, then 1,
    // 2, 4, 8 and 16 s as the delay doubles after each failure. A shorter step would leave the
    // attempt undone.
    fixture.advanceWriter(*store, 0.5);  // first attempt
    fixture.advanceWriter(*store, 1.0);  // second
    EXPECT_TRUE(fixture.messages.empty());
    fixture.advanceWriter(*store, 2.0);  // third
    ASSERT_EQ(fixture.messages.size(), 1u);
    const NotchMessage& message = fixture.messages.front();
    EXPECT_EQ(message.title(), QStringLiteral("Couldn't save your notes"));
    EXPECT_EQ(message.subtitle(), QStringLiteral("Orbly keeps trying in the background."));
    EXPECT_EQ(message.symbol(), QStringLiteral("exclamationmark.triangle"));
    EXPECT_EQ(message.seconds(), 5.0);
    // The notch keeps its message while the panel is open; the status line says it at once.
    const Uuid added = store->book().selectedID();
    EXPECT_EQ(store->statusText(added), QStringLiteral("Couldn't save your notes"));
    fixture.advanceWriter(*store, 4.0);  // fourth
    fixture.advanceWriter(*store, 8.0);  // fifth
    EXPECT_EQ(store->writer().failureCount(), 5);
    EXPECT_EQ(fixture.messages.size(), 1u);

    // Writing works again: the latest book reaches the disk.
    fixture.failWrites->store(false);
    // Created only now, so the single signal it counts is the one for the failure notice going
    // away after a successful save.
    QSignalSpy notices(store.get(), &AppScratchpadStore::noticeChanged);
    fixture.advanceWriter(*store, 16.0);
    EXPECT_EQ(readAll(fixture.notes() / (added.toString() + ".md")), "unsaved");
    EXPECT_EQ(store->statusText(added), QStringLiteral("7 characters"));
    EXPECT_EQ(notices.count(), 1);
}

TEST(ScratchpadStore, TypingWithoutAPauseIsSavedAtLeastEveryTwoSeconds) {
    StoreFixture fixture;
    auto store = fixture.make();
    const Uuid id = store->book().selectedID();
    const fs::path file = fixture.notes() / (id.toString() + ".md");
    // A key every 0.3 s for 5 s: never half a second of quiet.
    std::vector<std::pair<double, std::string>> saves;
    std::string typed;
    double elapsed = 0;
    // Seventeen keys at 0.3 s make 5.1 s, long enough for two forced saves. A save that only
    // waited for quiet would not happen within the loop.
    for (int key = 0; key < 17; ++key) {
        typed += char('a' + key);
        NoteBook book = store->book();
        book.setText(QString::fromStdString(typed), id);
        store->setBook(book);
        fixture.advanceWriter(*store, 0.3);
        elapsed += 0.3;
        // Starting writes no file, so it may not exist yet. A save is recorded only when the
        // content differs from the last one seen.
        if (fs::exists(file) && (saves.empty() || saves.back().second != readAll(file))) {
            saves.emplace_back(elapsed, readAll(file));
        }
    }
    ASSERT_GE(saves.size(), 2u) << "a note typed into without a pause was saved " << saves.size() << " times";
    // No save comes later than 2 s after the first change it holds.
    EXPECT_LE(saves[0].first, 2.0 + 0.3);
    EXPECT_LE(saves[1].first - saves[0].first, 2.0 + 0.3);
    // Once the typing stops, the last text follows half a second later.
    fixture.advanceWriter(*store, 0.5);
    EXPECT_EQ(readAll(file), typed);
}

TEST(ScratchpadStore, TextPastTheLimitIsSaidInTheStatusLineForAWhile) {
    StoreFixture fixture;
    auto store = fixture.make();
    store->addNote(QStringLiteral("second"));
    const Uuid first = store->book().notes().front().id;
    const Uuid second = store->book().selectedID();
    QSignalSpy notices(store.get(), &AppScratchpadStore::noticeChanged);
    store->refuseOverLimit(second);
    EXPECT_EQ(store->statusText(second), QStringLiteral("Notes hold up to 100,000 characters"));
    EXPECT_EQ(store->statusText(first), QStringLiteral("0 characters"));
    fixture.advanceResets(AppScratchpadStore::noticeSeconds - 0.1);
    EXPECT_EQ(store->statusText(second), QStringLiteral("Notes hold up to 100,000 characters"));
    fixture.advanceResets(0.1);
    EXPECT_EQ(store->statusText(second), QStringLiteral("6 characters"));
    // One signal when the notice appears and one when it ends.
    EXPECT_EQ(notices.count(), 2);

    EXPECT_TRUE(AppScratchpadStore::fitsLimit(QString(100'000, u'a')));
    EXPECT_FALSE(AppScratchpadStore::fitsLimit(QString(100'001, u'a')));
    // Characters, not UTF-16 units: 100,000 emoji fit.
    EXPECT_TRUE(AppScratchpadStore::fitsLimit(QStringLiteral("\U0001F600").repeated(100'000)));
}

TEST(ScratchpadStore, AFullBookKeepsTheRefusedTextOnTheClipboardAndSaysWhy) {
    StoreFixture fixture;
    auto store = fixture.make();
    // Adds until the store refuses, so the test works on a full book without repeating the limit.
    while (store->addNote(QString())) {
    }
    store->refuseNewNote(QStringLiteral("Buy milk"));
    EXPECT_EQ(fixture.clipboard.string(), QStringLiteral("Buy milk"));
    store->refuseNewNote(std::nullopt);
    EXPECT_EQ(fixture.clipboard.string(), QStringLiteral("Buy milk")) << "no text, nothing copied";
    ASSERT_EQ(fixture.messages.size(), 2u);
    EXPECT_EQ(fixture.messages[0].title(), QStringLiteral("Up to 10 notes"));
    EXPECT_EQ(fixture.messages[0].subtitle(),
              QStringLiteral("Your text is on the clipboard; delete a note to make room for it."));
    EXPECT_EQ(fixture.messages[1].subtitle(), QStringLiteral("Delete a note to make room for a new one."));
}

// Note files the notes cannot hold as they are: the whole file goes aside before the note
// takes it repaired or cut, so no edit ever overwrites the only copy.
TEST(ScratchpadStore, ANoteFileNotUtf8OrTooLongIsKeptAsideWholeFirst) {
    // The cut has to fall after 100,000 characters, not bytes: 99,999 letters plus the two-byte é
    // are kept and "tail" is dropped. Counting bytes would split the é in half.
    const std::string tooLong = std::string(99'999, 'a') + "\xC3\xA9tail";  // 100,004 characters
    const struct {
        const char* name;
        std::string bytes;
        QString text;
        const char* title;
    } cases[] = {
        {"not UTF-8", std::string("caf\xE9 \xFF\xFEok"), QStringLiteral("caf\uFFFD \uFFFD\uFFFDok"),
         "A note file was not UTF-8 text"},
        {"too long", tooLong, QString(99'999, u'a') + QStringLiteral("\u00E9"), "Notes hold up to 100,000 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture fixture;
        const std::string id = "5B0C6F1E-2D4A-4C3B-9E8F-1A2B3C4D5E6F";
        writeAll(fixture.notes() / (id + ".md"), c.bytes);
        auto store = fixture.make();
        EXPECT_EQ(store->book().selectedNote().text, c.text);
        EXPECT_EQ(readAll(fixture.notes() / (id + ".md.corrupt")), c.bytes);
        EXPECT_EQ(modeOf(fixture.notes() / (id + ".md.corrupt")), 0600);
        // The note's file holds what the note holds, so the disk and the book agree.
        EXPECT_EQ(readAll(fixture.notes() / (id + ".md")), c.text.toStdString());
        EXPECT_FALSE(store->writer().hasPendingWrite());
        QCoreApplication::processEvents();
        ASSERT_EQ(fixture.messages.size(), 1u);
        EXPECT_EQ(fixture.messages[0].title(), QString::fromUtf8(c.title));
        EXPECT_EQ(fixture.messages[0].subtitle(),
                  QStringLiteral("Its whole file is kept as %1.md.corrupt beside the notes.").arg(QString::fromStdString(id)));

        // A later start finds nothing more to set aside.
        store.reset();
        fixture.messages.clear();
        store = fixture.make();
        QCoreApplication::processEvents();
        EXPECT_TRUE(fixture.messages.empty());
        EXPECT_EQ(readAll(fixture.notes() / (id + ".md.corrupt")), c.bytes);
    }

    // When the copy cannot be made, the note stays out of the book and its file untouched.
    StoreFixture fixture;
    const std::string id = "5B0C6F1E-2D4A-4C3B-9E8F-1A2B3C4D5E6F";
    writeAll(fixture.notes() / (id + ".md"), tooLong);
    // Only the copy fails, since the note file can still be read. Without a copy aside, taking the
    // cut text into the book would let a later save destroy the rest, so the book falls back to
    // one empty note.
    fixture.failWrites->store(true);
    auto store = fixture.make();
    EXPECT_EQ(fixture.texts(store->book()), std::vector<QString>{QString()});
    EXPECT_EQ(readAll(fixture.notes() / (id + ".md")), tooLong);
    EXPECT_FALSE(fs::exists(fixture.notes() / (id + ".md.corrupt")));
}

TEST(ScratchpadStore, SavesPrivateFilesHalfASecondAfterTheLastChange) {
    StoreFixture fixture;
    auto store = fixture.make();
    store->addNote(QStringLiteral("one"));
    const Uuid id = store->book().selectedID();
    // The two steps sit on either side of the delay: at 0.4 s nothing is on disk, and at 0.5 s the
    // note is.
    fixture.advanceWriter(*store, 0.4);
    EXPECT_FALSE(fs::exists(fixture.notes() / (id.toString() + ".md")));
    fixture.advanceWriter(*store, 0.1);
    EXPECT_EQ(readAll(fixture.notes() / (id.toString() + ".md")), "one");
    EXPECT_EQ(modeOf(fixture.notes()), 0700);
    EXPECT_EQ(modeOf(fixture.notes() / (id.toString() + ".md")), 0600);
    EXPECT_EQ(modeOf(fixture.notes() / "index.json"), 0600);
}

TEST(ScratchpadStore, AnEqualBookNotifiesAndSchedulesNothing) {
    StoreFixture fixture;
    auto store = fixture.make();
    QSignalSpy changes(store.get(), &AppScratchpadStore::bookChanged);
    // Handing back the same book still emits bookChanged, so the count reaches 1, but no save is
    // scheduled because nothing differs.
    store->setBook(store->book());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(store->writer().hasPendingWrite());

    NoteBook changed = store->book();
    changed.setText(u"x", changed.selectedID());
    store->setBook(changed);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_TRUE(store->writer().hasPendingWrite());
}

TEST(ScratchpadStore, FlushWritesThePendingBookAtOnce) {
    StoreFixture fixture;
    auto store = fixture.make();
    store->addNote(QStringLiteral("kept at quit"));
    const Uuid id = store->book().selectedID();
    // The clock does not move and nothing waits for the writer, so the file must be complete by
    // the time flush() returns.
    store->flush();
    EXPECT_EQ(readAll(fixture.notes() / (id.toString() + ".md")), "kept at quit");
}

}  // namespace
}  // namespace orbly
