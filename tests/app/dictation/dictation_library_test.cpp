/*
 * Checks how DictationLibrary keeps history and dictionary in memory and on disk: pruning at
 * launch, the expiry timer, following the settings, write order, failed saves and import. Memory
 * changes at once while files follow on a queue, so tests call waitForWrites() before they look at
 * the disk. Where nothing may be written, a test puts foreign bytes in the file and checks that
 * they survive. The expiry tests move the uptime and the wall clock apart, since the timer counts
 * one and the entries are dated by the other.
 */
#include "app/dictation/dictation_library.h"

#include "kit/dictation/dictionary_import.h"
#include "kit/foundation/log_categories.h"
#include "tests/app/dictation/dictation_library_fixture.h"

#include <QDateTime>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <future>

namespace orbly::testing {
namespace {

// Leaves out ids and dates, so histories compare by their texts and order alone.
QStringList textsOf(const DictationHistory& history) {
    QStringList texts;
    for (const DictationHistoryEntry& entry : history.entries) {
        texts << entry.text;
    }
    return texts;
}

// --- Start-up ---

TEST_F(LibraryFixture, HistorySwitchedOffBeforeLaunchDeletesTheFileUnreadAndArmsNothing) {
    // Undecodable: a read would set it aside as history.json.corrupt.
    std::filesystem::create_directories(files.directory);
    writeBytes(files.historyURL(), "not json");
    start();
    EXPECT_TRUE(library->history().entries.isEmpty());
    EXPECT_FALSE(std::filesystem::exists(files.historyURL()));
    // The undecodable content makes a read visible: had the file been loaded before it was
    // deleted, a set-aside copy would be left in the folder.
    for (const auto& left : std::filesystem::directory_iterator(files.directory)) {
        EXPECT_FALSE(left.path().string().ends_with(".corrupt")) << left.path();
    }
    EXPECT_FALSE(library->expiryFireDate());
    EXPECT_TRUE(timers.tasks.empty());
}

// An entry 400 days old is far past a limit such as 30 days, so its survival shows that "never" is
// not treated as some long period.
TEST_F(LibraryFixture, RetentionNeverKeepsOldEntriesAndArmsNoTimer) {
    historyOn(QStringLiteral("never"));
    seed({historyEntry(kLibraryNow - 400 * kDay, QStringLiteral("old"))});
    start();
    EXPECT_EQ(textsOf(library->history()), QStringList{QStringLiteral("old")});
    EXPECT_FALSE(library->expiryFireDate());
    EXPECT_TRUE(timers.tasks.empty());
}

TEST_F(LibraryFixture, AnEntryPastItsRetentionAtLaunchIsPrunedWrittenAndTheNextArmed) {
    historyOn();
    const double younger = kLibraryNow - 2 * kDay;
    seed({historyEntry(kLibraryNow - 8 * kDay, QStringLiteral("expired")), historyEntry(younger, QStringLiteral("kept"))});
    start();
    EXPECT_EQ(textsOf(library->history()), QStringList{QStringLiteral("kept")});
    EXPECT_EQ(textsOf(onDisk()), QStringList{QStringLiteral("kept")});
    ASSERT_TRUE(library->expiryFireDate());
    // Due seven days after its own date, not after launch: two days old now, so five days from
    // now.
    EXPECT_DOUBLE_EQ(*library->expiryFireDate(), younger + 7 * kDay);
    // Readable and writable by the owner alone, as it holds dictated text.
    EXPECT_EQ(modeOf(files.historyURL()), 0600);
}

TEST_F(LibraryFixture, NothingPrunedAtLaunchWritesNothing) {
    historyOn();
    seed({historyEntry(kLibraryNow - kDay, QStringLiteral("fresh"))});
    // A byte copy taken before launch, so that even a rewrite with the same entries in another
    // form would show.
    writeBytes(folder / "before", readBytes(files.historyURL()));
    start();
    EXPECT_EQ(readBytes(files.historyURL()), readBytes(folder / "before"));
}

// --- The expiry timer ---

TEST_F(LibraryFixture, AnExpiryInThePastOrUnderASecondAheadFiresOneSecondAfterArming) {
    historyOn();
    start();
    // An expiry half a minute past, one exactly now and one half a second ahead: all three are
    // moved to one second after arming.
    for (const double ahead : {-30.0, 0.0, 0.5}) {
        SCOPED_TRACE(ahead);
        // Read anew in each pass, because the pass before moved the clock on by 1.1 seconds.
        const double armedAt = clock->now();
        // The date is worked back from the wanted expiry: with 0.5 ahead, the entry's seven days
        // end at armedAt + 0.5. Storing does not prune, so even the entry that is 30 seconds
        // overdue stays until the timer fires.
        library->storeHistory(DictationHistory({historyEntry(armedAt + ahead - 7 * kDay, QStringLiteral("due"))}));
        ASSERT_TRUE(library->expiryFireDate());
        EXPECT_DOUBLE_EQ(*library->expiryFireDate(), armedAt + 1);
        // 0.9 seconds stops short of the fire; the 0.2 that follow reach 1.1 and pass it.
        timers.advance(0.9);
        EXPECT_EQ(library->history().entries.size(), 1);
        timers.advance(0.2);
        EXPECT_TRUE(library->history().entries.isEmpty());
        library->waitForWrites();
        // An emptied history removes its file instead of saving an empty list.
        EXPECT_FALSE(std::filesystem::exists(files.historyURL()));
        EXPECT_FALSE(library->expiryFireDate());
    }
}

TEST_F(LibraryFixture, AFiringWithNothingDueWritesNothingAndRearms) {
    historyOn();
    // Six days old with seven to live, so the timer is armed for one day ahead.
    const double date = kLibraryNow - 6 * kDay;
    seed({historyEntry(date, QStringLiteral("entry"))});
    start();
    markHistoryFile();
    // The wall clock was set back a day, unreported: at the fire nothing is due yet.
    clock->setNow(clock->now() - kDay);
    // The timer counts awake time and fires after its day, but the wall clock then reads only a
    // second past the start, and the entry is due a day after the start.
    timers.advance(kDay + 1);
    library->waitForWrites();
    EXPECT_EQ(library->history().entries.size(), 1);
    EXPECT_TRUE(historyFileMarked());
    ASSERT_TRUE(library->expiryFireDate());
    // The expiry is still the entry's date plus seven days: setting the clock back changes when it
    // is reached, not the date itself.
    EXPECT_DOUBLE_EQ(*library->expiryFireDate(), date + 7 * kDay);
    EXPECT_FALSE(timers.tasks.empty());
    // The re-armed timer removes it once it is due.
    timers.advance(kDay + 60);
    // The wall clock is now a day and 61 seconds past the start, 61 seconds after the entry fell
    // due.
    EXPECT_TRUE(library->history().entries.isEmpty());
}

TEST_F(LibraryFixture, EntriesDueDuringSleepGoAtTheWakeAndAtAClockChange) {
    historyOn();
    seed({historyEntry(kLibraryNow - 6 * kDay, QStringLiteral("entry"))});
    start();
    clockChanges.start();

    // Asleep for two days: the awake timer has not fired.
    clock->sleep(2 * kDay);
    // Overdue by a day on the wall clock, yet still there: time passing in sleep prunes nothing
    // until the wake is reported.
    EXPECT_EQ(library->history().entries.size(), 1);
    Q_EMIT systemEvents.didWake();
    EXPECT_TRUE(library->history().entries.isEmpty());

    // Dated from the clock as it reads after the sleep, so this entry too has one day left.
    library->storeHistory(DictationHistory({historyEntry(clock->now() - 6 * kDay, QStringLiteral("second"))}));
    clock->setNow(clock->now() + 2 * kDay);
    // Setting the clock does not prune by itself; the library acts on the reported change below.
    EXPECT_EQ(library->history().entries.size(), 1);
    clockChanges.change();
    EXPECT_TRUE(library->history().entries.isEmpty());
    library->waitForWrites();
    EXPECT_FALSE(std::filesystem::exists(files.historyURL()));
}

// --- Following the settings ---

TEST_F(LibraryFixture, AShorterRetentionRemovesOlderEntriesAtOnceAndRewritesTheFile) {
    historyOn(QStringLiteral("30d"));
    seed({historyEntry(kLibraryNow - 3 * kDay, QStringLiteral("three days")),
          historyEntry(kLibraryNow - 3600, QStringLiteral("an hour"))});
    start();
    // Changed on a running library, which prunes without waiting for the timer.
    settings.setValue(DictationSettings::Keys::historyRetention, QStringLiteral("24h"));
    EXPECT_EQ(textsOf(library->history()), QStringList{QStringLiteral("an hour")});
    library->waitForWrites();
    EXPECT_EQ(textsOf(onDisk()), QStringList{QStringLiteral("an hour")});
    ASSERT_TRUE(library->expiryFireDate());
    // The entry left is an hour old, so under 24 hours it falls due 23 hours from now.
    EXPECT_DOUBLE_EQ(*library->expiryFireDate(), kLibraryNow - 3600 + kDay);
}

TEST_F(LibraryFixture, AnUnrelatedSettingWritesNothing) {
    historyOn();
    seed({historyEntry(kLibraryNow - kDay, QStringLiteral("entry"))});
    start();
    // A rewrite would put back the same entry and go unseen, so the marker stands in for the file.
    markHistoryFile();
    settings.setValue(DictationSettings::Keys::language, QStringLiteral("de-DE"));
    library->waitForWrites();
    EXPECT_TRUE(historyFileMarked());
    EXPECT_EQ(library->history().entries.size(), 1);
}

TEST_F(LibraryFixture, SwitchingHistoryOffEmptiesDeletesAndCancelsAndOnArmsNothing) {
    historyOn();
    seed({historyEntry(kLibraryNow - kDay, QStringLiteral("entry"))});
    start();
    settings.setValue(DictationSettings::Keys::history, false);
    library->waitForWrites();
    // Memory is emptied too, not just the file, and no expiry stays armed.
    EXPECT_TRUE(library->history().entries.isEmpty());
    EXPECT_FALSE(std::filesystem::exists(files.historyURL()));
    EXPECT_FALSE(library->expiryFireDate());

    // Stored while off: kept in memory only.
    library->storeHistory(DictationHistory({historyEntry(clock->now(), QStringLiteral("memory only"))}));
    library->waitForWrites();
    EXPECT_FALSE(std::filesystem::exists(files.historyURL()));

    // Only the switch is read back here; what was stored while history was off is not looked at.
    settings.setValue(DictationSettings::Keys::history, true);
    library->waitForWrites();
    EXPECT_TRUE(library->historyEnabled());
}

TEST_F(LibraryFixture, TwoStoresWriteInOrderAndTheSecondWins) {
    historyOn();
    start();
    library->storeHistory(DictationHistory({historyEntry(kLibraryNow, QStringLiteral("first"))}));
    library->storeHistory(DictationHistory({historyEntry(kLibraryNow, QStringLiteral("second"))}));
    // A single wait after both stores: had they been written out of order, "first" would be on
    // disk.
    library->waitForWrites();
    EXPECT_EQ(textsOf(onDisk()), QStringList{QStringLiteral("second")});

    PersonalDictionary one;
    one.add(DictionaryEntry::heard(u"jon", u"John", kLibraryNow));
    // A copy that then grows, so the later dictionary holds both words and the earlier one only
    // the first.
    PersonalDictionary two = one;
    two.add(DictionaryEntry::heard(u"cube", u"Kube", kLibraryNow));
    library->storeDictionary(one);
    library->storeDictionary(two);
    // Checked before the wait: the compiled form follows the last store at once and does not
    // depend on the file.
    EXPECT_EQ(library->compiledDictionary(), CompiledDictionary::compile(two.entries));
    library->waitForWrites();
    EXPECT_EQ(files.loadDictionary(), two);
    EXPECT_EQ(modeOf(files.dictionaryURL()), 0600);
}

TEST_F(LibraryFixture, RecordingFollowsTheHistorySwitch) {
    // Started with the registered defaults alone, under which history is off.
    start();
    EXPECT_FALSE(library->recordDictation(historyEntry(kLibraryNow, QStringLiteral("off"))));
    EXPECT_TRUE(library->history().entries.isEmpty());
    // Switched on after start(), so the second recording shows that the library follows the
    // setting and does not keep the value from launch.
    historyOn();
    EXPECT_TRUE(library->recordDictation(historyEntry(kLibraryNow, QStringLiteral("on"))));
    library->waitForWrites();
    EXPECT_EQ(textsOf(onDisk()), QStringList{QStringLiteral("on")});
}

// The save failures' log lines, from the queue.
struct LogCapture {
    // Static because a Qt message handler is a plain function pointer and cannot capture the
    // object that installed it.
    static QStringList& lines() {
        static QStringList seen;
        return seen;
    }
    LogCapture() {
        lines().clear();
        // The handler is one for the whole process, so the one it replaces is kept for the
        // destructor. Messages of other categories are dropped while this is in place.
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& message) {
            // Compared as byte arrays, by content, since the category arrives as a C string.
            if (QByteArray(context.category) == QByteArray(lcDictation().categoryName())) {
                lines().append(message);
            }
        });
    }
    ~LogCapture() { qInstallMessageHandler(previous); }
    QtMessageHandler previous = nullptr;
};

TEST_F(LibraryFixture, SaveFailuresAreLoggedAndThePublishedValuesStay) {
    historyOn();
    // The folder cannot be made: a file holds its name.
    files = DictationLibraryFiles(folder / "blocked" / "Dictation");
    // Has to be there before start(), which also hands the replaced files object to the library.
    writeBytes(folder / "blocked", "a file");
    start();
    LogCapture log;
    library->storeHistory(DictationHistory({historyEntry(kLibraryNow, QStringLiteral("kept"))}));
    PersonalDictionary words;
    words.add(DictionaryEntry::heard(u"jon", u"John", kLibraryNow));
    library->storeDictionary(words);
    // The lines are appended as the queue works, so they are read only after it has finished.
    library->waitForWrites();
    // Two failed saves give one line each, in the order they were asked for.
    ASSERT_EQ(LogCapture::lines().size(), 2) << LogCapture::lines().join(u'\n').toStdString();
    EXPECT_TRUE(LogCapture::lines()[0].startsWith(QStringLiteral("Orbly: couldn't save dictation history (")));
    EXPECT_TRUE(LogCapture::lines()[0].endsWith(u')'));
    EXPECT_TRUE(LogCapture::lines()[1].startsWith(QStringLiteral("Orbly: couldn't save the dictionary (")));
    // A failed save does not roll memory back: history and dictionary keep the values that could
    // not be written.
    EXPECT_EQ(textsOf(library->history()), QStringList{QStringLiteral("kept")});
    EXPECT_EQ(library->dictionary(), words);
}

// --- Import ---

struct LibraryImport : LibraryFixture {
    // Runs after the base constructor, so settings and files are ready. Each import test starts
    // with one word, "Kubernetes" heard as "cube", already saved.
    LibraryImport() {
        start();
        PersonalDictionary words;
        words.add(DictionaryEntry::heard(u"cube", u"Kubernetes", kLibraryNow));
        library->storeDictionary(words);
        // Without this wait, the save could land after a test has put its own bytes in the
        // dictionary file.
        library->waitForWrites();
    }
};

TEST_F(LibraryImport, AFileOverTheLimitIsTooLargeAndChangesNothing) {
    // Three MiB of one letter: the refusal has to come from the size, as the content is harmless
    // plain text.
    writeBytes(folder / "big.txt", std::string(3 * 1024 * 1024, 'a'));
    const PersonalDictionary before = library->dictionary();
    const auto result = library->importDictionary(folder / "big.txt");
    ASSERT_FALSE(result);
    EXPECT_TRUE(DictationLibrary::isTooLarge(result.error()));
    EXPECT_EQ(library->dictionary(), before);
}

TEST_F(LibraryImport, KnownWordsCountNothingAndSaveNothing) {
    // The heard form stands left of the arrow and the written one right, the same pair the fixture
    // stored.
    writeBytes(folder / "words.txt", "cube => Kubernetes\n");
    // Goes straight to the disk behind the library's back; memory still holds the real word, so
    // the import finds it known.
    writeBytes(files.dictionaryURL(), "marker");
    const auto result = library->importDictionary(folder / "words.txt");
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (DictationLibrary::ImportCounts{0, 0, 0}));
    library->waitForWrites();
    EXPECT_EQ(readBytes(files.dictionaryURL()), "marker");
}

TEST_F(LibraryImport, TheExtensionPicksTheFormatInAnyCase) {
    // As CSV: a word and its heard form; as text, one phrase of the whole line.
    writeBytes(folder / "WORDS.CSV", "written,spoken as\nGrafana,graph anna\n");
    // Upper case in name and extension still selects CSV.
    const auto result = library->importDictionary(folder / "WORDS.CSV");
    ASSERT_TRUE(result);
    // The heading row is not counted as a word, so one addition is all there is.
    EXPECT_EQ(*result, (DictationLibrary::ImportCounts{1, 0, 0}));
    const auto added = library->dictionary().lookup(u"Grafana");
    ASSERT_TRUE(added);
    // The two columns arrive as written and heard form; a line read as text would have given one
    // phrase without this split.
    EXPECT_EQ(added->spokenForms, QStringList{QStringLiteral("graph anna")});
    library->waitForWrites();
    EXPECT_EQ(files.loadDictionary(), library->dictionary());
}

TEST_F(LibraryImport, AFifoOrAFolderIsAReadErrorAtOnce) {
    // The mode lets the test's own user open the FIFO, so what stands in the way is its type and
    // not its permissions.
    ASSERT_EQ(::mkfifo((folder / "words.txt").c_str(), 0600), 0);
    std::filesystem::create_directories(folder / "folder.csv");
    const PersonalDictionary before = library->dictionary();
    for (const char* name : {"words.txt", "folder.csv", "missing.txt"}) {
        SCOPED_TRACE(name);
        // Nobody writes to the FIFO: a blocking open would never return.
        auto pending = std::async(std::launch::async, [this, name] { return library->importDictionary(folder / name); });
        // Waiting with a limit before get() turns an import that hangs into a failed assertion at
        // this point.
        ASSERT_EQ(pending.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        const auto result = pending.get();
        ASSERT_FALSE(result);
        // These have to be told apart from a file over the limit, as the caller can ask which of
        // the two it was.
        EXPECT_FALSE(DictationLibrary::isTooLarge(result.error()));
    }
    EXPECT_EQ(library->dictionary(), before);
}

}  // namespace
}  // namespace orbly::testing
