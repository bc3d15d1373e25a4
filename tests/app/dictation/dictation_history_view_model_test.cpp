/*
 * Checks the model behind the dictation history list and the sheet for a dictionary word, without
 * any QML. A test seeds a library, opens the model on it with a fake clipboard and a fixed time
 * zone and locale, then acts on the model and reads back rows, labels and content state.
 * Corrections run through both: the history opens a sheet from an entry, and saving the sheet
 * changes the library's dictionary. The model's answers are there at once, while files are written
 * later, so a test waits for the writes before it looks at a file.
 */
#include "app/dictation/dictation_history_view_model.h"

#include "app/dictation/dictionary_entry_sheet_model.h"
#include "platform/clipboard/system_clipboard.h"
#include "tests/app/dictation/dictation_library_fixture.h"

#include <QDateTime>

namespace orbly::testing {
namespace {

// Seconds since the epoch for a UTC minute, so that entries can be placed exactly on either side
// of midnight.
double utc(int year, int month, int day, int hour, int minute) {
    return double(QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc()).toSecsSinceEpoch());
}

// The clipboard and the list of inserts are declared before the model, so they are still there
// when it is destroyed.
struct HistoryModelFixture : LibraryFixture {
    platform::FakeSystemClipboard clipboard;
    std::vector<QString> fallbackInserts;
    std::unique_ptr<DictationHistoryViewModel> model;

    // History is on, the entries are seeded and the library has started before the model is made,
    // so the model opens on the test's own entries. Call it once, before using model or idOf.
    void open(const QList<DictationHistoryEntry>& entries) {
        historyOn();
        seed(entries);
        start();
        DictationHistoryViewModel::Environment environment{*library, settings, clipboard, clock,
                                                           [this](const QString& text) { fallbackInserts.push_back(text); }};
        // Without a fixed zone and locale, the day an entry belongs to and the wording of its date
        // and time would change with the machine.
        environment.timeZone = QTimeZone::utc();
        environment.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        model = std::make_unique<DictationHistoryViewModel>(std::move(environment));
    }
    // Flattens the day groups in the order shown, so a wrong order fails as much as a wrong match.
    QStringList shownTexts() const {
        QStringList texts;
        for (const QVariant& group : model->dayGroups()) {
            for (const QVariant& row : group.toMap().value(QStringLiteral("entries")).toList()) {
                texts << row.toMap().value(QStringLiteral("text")).toString();
            }
        }
        return texts;
    }
    QStringList labels() const {
        QStringList shown;
        for (const QVariant& group : model->dayGroups()) {
            shown << group.toMap().value(QStringLiteral("label")).toString();
        }
        return shown;
    }
    // The index counts the library's entries, not the rows shown, so a search does not shift it
    // but a deletion does. It must be in range, as nothing checks it.
    QString idOf(int index) const { return QString::fromStdString(library->history().entries[index].id.toString()); }
};

// Typing "cafe" finds the text with "Café" but not the entry whose app has that name, since app
// names are compared with their accents. "slack" finds the app Slack, as case does not matter. A
// query of spaces counts as none and shows everything.
TEST_F(HistoryModelFixture, SearchMatchesTextWithoutAccentsAndAppNamesByCaseOnly) {
    open({historyEntry(kLibraryNow - 10, QStringLiteral("Lunch at the Café")),
          historyEntry(kLibraryNow - 20, QStringLiteral("plain note"), QStringLiteral("Café")),
          historyEntry(kLibraryNow - 30, QStringLiteral("status update"), QStringLiteral("Slack"))});
    const struct {
        const char* query;
        QStringList shown;
    } cases[] = {
        {"   ", {QStringLiteral("Lunch at the Café"), QStringLiteral("plain note"), QStringLiteral("status update")}},
        {"cafe", {QStringLiteral("Lunch at the Café")}},
        {"slack", {QStringLiteral("status update")}},
        {"nothing like it", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        model->setQuery(QString::fromUtf8(c.query));
        EXPECT_EQ(shownTexts(), c.shown);
        // The search bar stays above an empty list: no empty state for a search.
        EXPECT_EQ(model->content(), QStringLiteral("list"));
    }
}

// Grouping goes by calendar day and not by hours passed: 00:01 and 23:59 lie two minutes apart and
// still fall under Today and Yesterday. Older days get their date.
TEST_F(HistoryModelFixture, DaysAreTodayYesterdayAndTheDate) {
    open({historyEntry(utc(2026, 3, 4, 0, 1), QStringLiteral("just after midnight")),
          historyEntry(utc(2026, 3, 3, 23, 59), QStringLiteral("just before")),
          historyEntry(utc(2026, 3, 2, 10, 0), QStringLiteral("two days ago"))});
    EXPECT_EQ(labels(), (QStringList{QStringLiteral("Today"), QStringLiteral("Yesterday"), QStringLiteral("Mar 2, 2026")}));
    const QVariantMap first = model->dayGroups()[0].toMap()[QStringLiteral("entries")].toList()[0].toMap();
    // The locale's time format puts a narrow no-break space before AM; an ordinary space would not
    // match.
    EXPECT_EQ(first[QStringLiteral("time")].toString(), QStringLiteral("12:01\u202FAM"));
}

TEST_F(HistoryModelFixture, DeletingTheLastEntryShowsTheEmptyStateAndDisablesDeleteAll) {
    open({historyEntry(kLibraryNow, QStringLiteral("only"))});
    EXPECT_TRUE(model->canDeleteAll());
    // The model must show the empty state right after this call, before the change has reached the
    // disk.
    model->deleteEntry(idOf(0));
    EXPECT_EQ(model->content(), QStringLiteral("empty"));
    EXPECT_FALSE(model->canDeleteAll());
    // The deletion is written later, so the file can be judged after this wait and not before. An
    // empty history leaves no file behind, instead of a file with no entries.
    library->waitForWrites();
    EXPECT_FALSE(std::filesystem::exists(files.historyURL()));
}

// The model reads the setting anew on each call, so a change shows without a new model. The stored
// "3d" is not a known value and falls back to 7 days. With history off there is no footer text at
// all.
TEST_F(HistoryModelFixture, FooterNamesTheRetentionAndAnUnknownOneReadsAsAWeek) {
    open({});
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {{"24h", "Kept for: 24 hours"}, {"never", "Kept for: Until deleted"}, {"3d", "Kept for: 7 days"}};
    for (const auto& c : cases) {
        settings.setValue(DictationSettings::Keys::historyRetention, QString::fromUtf8(c.stored));
        EXPECT_EQ(model->keptFor(), QString::fromUtf8(c.shown));
    }
    settings.setValue(DictationSettings::Keys::history, false);
    EXPECT_EQ(model->keptFor(), QString());
    EXPECT_EQ(model->content(), QStringLiteral("off"));
}

TEST_F(HistoryModelFixture, TheCheckmarkMovesOnlyWithTheRowButtonAndCopiesArePlainText) {
    open({historyEntry(kLibraryNow - 10, QStringLiteral("first")), historyEntry(kLibraryNow - 20, QStringLiteral("second"))});
    // The second argument says whether the copy came from the row's own button. With true the
    // checkmark moves to that row; with false the text is copied and the mark stays where it was.
    model->copyText(idOf(0), true);
    EXPECT_EQ(model->copiedID(), idOf(0));
    model->copyText(idOf(1), false);
    EXPECT_EQ(model->copiedID(), idOf(0));
    EXPECT_EQ(clipboard.contents().string, QStringLiteral("second"));
    // Exactly one type may be on the clipboard, so a rich-text version added beside the plain one
    // would fail here.
    EXPECT_EQ(clipboard.contents().types, QStringList{QStringLiteral("public.utf8-plain-text")});
    model->copyText(idOf(1), true);
    EXPECT_EQ(model->copiedID(), idOf(1));
}

// When the pointer moves from a to b, the entry into b can be reported before the exit from a. An
// exit therefore clears the hover just when it names the row now hovered: leaving a changes
// nothing, leaving b empties it.
TEST_F(HistoryModelFixture, ALateExitFromThePreviousRowKeepsTheNewHover) {
    open({});
    model->hoverChanged(QStringLiteral("a"), true);
    model->hoverChanged(QStringLiteral("b"), true);
    model->hoverChanged(QStringLiteral("a"), false);
    EXPECT_EQ(model->hovered(), QStringLiteral("b"));
    model->hoverChanged(QStringLiteral("b"), false);
    EXPECT_EQ(model->hovered(), QString());
}

// What is inserted is the final text, not the raw one. The handler is looked for on each call, so
// setting it after the model was made still counts, and the fallback then stays at its one earlier
// insert.
TEST_F(HistoryModelFixture, InsertAgainGoesThroughTheHandlerWhileOneIsSet) {
    open({historyEntry(kLibraryNow, QStringLiteral("final text"), std::nullopt, QStringLiteral("raw text"))});
    model->insertEntryAgain(idOf(0));
    EXPECT_EQ(fallbackInserts, std::vector<QString>{QStringLiteral("final text")});
    std::vector<QString> handled;
    library->insertHandler = [&handled](const QString& text) { handled.push_back(text); };
    model->insertEntryAgain(idOf(0));
    EXPECT_EQ(handled, std::vector<QString>{QStringLiteral("final text")});
    EXPECT_EQ(fallbackInserts.size(), 1u);
}

// The sheet is filled from the words that differ between raw and final text. Case and the closing
// full stop do not count, so "send it to jon" against "Send it to John." leaves jon and John. The
// other entry differs in nothing else, so its sheet opens empty and cannot be saved yet.
TEST_F(HistoryModelFixture, ACorrectionStartsFromTheDifferenceAndSavesIntoTheDictionary) {
    open({historyEntry(kLibraryNow - 10, QStringLiteral("Send it to John."), std::nullopt, QStringLiteral("send it to jon")),
          historyEntry(kLibraryNow - 20, QStringLiteral("Hello there."), std::nullopt, QStringLiteral("hello there"))});
    model->addCorrection(idOf(1));
    ASSERT_NE(model->correctionSheet(), nullptr);
    EXPECT_EQ(model->correctionSheet()->written(), QString());
    EXPECT_EQ(model->correctionSheet()->heard(), QString());
    EXPECT_FALSE(model->correctionSheet()->canSave());
    model->correctionSheet()->cancel();
    EXPECT_EQ(model->correctionSheet(), nullptr);

    model->addCorrection(idOf(0));
    DictionaryEntrySheetModel* sheet = model->correctionSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), QStringLiteral("Add Correction"));
    EXPECT_EQ(sheet->written(), QStringLiteral("John"));
    EXPECT_EQ(sheet->heard(), QStringLiteral("jon"));
    // Saving closes the sheet, so from here on the test asks the model and the library and no
    // longer uses the sheet pointer.
    sheet->commit();
    EXPECT_EQ(model->correctionSheet(), nullptr);
    const auto word = library->dictionary().lookup(u"John");
    ASSERT_TRUE(word);
    EXPECT_EQ(word->spokenForms, QStringList{QStringLiteral("jon")});
    library->waitForWrites();
    EXPECT_EQ(files.loadDictionary(), library->dictionary());

    // The same word again adds nothing and writes nothing.
    writeBytes(files.dictionaryURL(), "marker");
    model->addCorrection(idOf(0));
    model->correctionSheet()->commit();
    library->waitForWrites();
    EXPECT_EQ(readBytes(files.dictionaryURL()), "marker");
}

// A request is taken, and so cleared, in all three cases, even when nothing can be opened;
// otherwise it would linger. An unknown entry also leaves the search as it is, while a known one
// clears it so that the row is in the list behind the sheet.
TEST_F(HistoryModelFixture, ACorrectionRequestClearsTheSearchAndOpensTheSheetOnceTaken) {
    open({historyEntry(kLibraryNow, QStringLiteral("Send it to John."), std::nullopt, QStringLiteral("send it to jon"))});
    const Uuid id = library->history().entries[0].id;

    model->setQuery(QStringLiteral("unrelated"));
    library->setCorrectionRequest(Uuid::random());  // gone meanwhile
    EXPECT_FALSE(library->correctionRequest());
    EXPECT_EQ(model->correctionSheet(), nullptr);
    EXPECT_EQ(model->query(), QStringLiteral("unrelated"));

    library->setCorrectionRequest(id);
    EXPECT_FALSE(library->correctionRequest());
    EXPECT_EQ(model->query(), QString());
    ASSERT_NE(model->correctionSheet(), nullptr);
    EXPECT_EQ(model->correctionSheet()->written(), QStringLiteral("John"));
    model->correctionSheet()->cancel();

    // With history off, even an ID that was good a moment ago opens no sheet.
    settings.setValue(DictationSettings::Keys::history, false);
    library->setCorrectionRequest(id);
    EXPECT_FALSE(library->correctionRequest());
    EXPECT_EQ(model->correctionSheet(), nullptr);
}

TEST_F(HistoryModelFixture, TurnOnHistorySwitchesTheViewInPlace) {
    // Starts the library without open(), which would have turned history on. No insert handler is
    // given, as nothing is inserted here.
    start();
    DictationHistoryViewModel::Environment environment{*library, settings, clipboard, clock, {}};
    model = std::make_unique<DictationHistoryViewModel>(std::move(environment));
    EXPECT_EQ(model->content(), QStringLiteral("off"));
    int changes = 0;
    QObject::connect(model.get(), &DictationHistoryViewModel::contentChanged, [&changes] { ++changes; });
    model->turnOnHistory();
    EXPECT_TRUE(settings.boolValue(DictationSettings::Keys::history));
    EXPECT_TRUE(library->historyEnabled());
    EXPECT_EQ(model->content(), QStringLiteral("empty"));
    // At least one signal is asked for, not an exact count, so the model may report the settings
    // change and the library change separately.
    EXPECT_GE(changes, 1);
    // The same model goes from off to empty to list; a new entry reaches it through the library
    // without reopening.
    library->recordDictation(historyEntry(clock->now(), QStringLiteral("new")));
    EXPECT_EQ(model->content(), QStringLiteral("list"));
}

// --- The word sheet ---

TEST(DictionaryEntrySheet, SavingSplitsTrimsAndNormalisesWhileKeepingTheRest) {
    const Uuid id = Uuid::random();
    // The heard field is split at commas, each part is trimmed and blank parts are dropped: "a, ,b
    // ,  " gives a and b. Runs of spaces in the written word shrink to one. A spoken form equal to
    // the written word apart from case is dropped, so "NEW YORK" goes and "new york city" stays.
    // An empty field clears the old forms.
    const struct {
        const char* written;
        const char* heard;
        QString savedWritten;
        QStringList savedHeard;
    } cases[] = {
        {"Kubernetes", "a, ,b ,  ", QStringLiteral("Kubernetes"), {QStringLiteral("a"), QStringLiteral("b")}},
        {"  New   York ", "NEW YORK, new york city", QStringLiteral("New York"), {QStringLiteral("new york city")}},
        {"John", "", QStringLiteral("John"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        std::optional<DictionaryEntry> saved;
        // Starts disabled and with a date of its own, so that a save which built a new entry
        // instead of editing this one would show in the ID, the flag or the date.
        DictionaryEntry start(id, u"old", {QStringLiteral("olde")}, false, 1234.0);
        DictionaryEntrySheetModel sheet(start, QString(), [&saved](const DictionaryEntry& entry) { saved = entry; });
        EXPECT_EQ(sheet.title(), QStringLiteral("Edit Word"));
        EXPECT_EQ(sheet.heard(), QStringLiteral("olde"));
        int dismissals = 0;
        QObject::connect(&sheet, &DictionaryEntrySheetModel::dismissed, [&dismissals] { ++dismissals; });
        sheet.setWritten(QString::fromUtf8(c.written));
        sheet.setHeard(QString::fromUtf8(c.heard));
        sheet.commit();
        // A second commit, as from a double click, must not dismiss the sheet again; the count of
        // 1 below checks this.
        sheet.commit();
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->written, c.savedWritten);
        EXPECT_EQ(saved->spokenForms, c.savedHeard);
        EXPECT_EQ(saved->id, id);
        EXPECT_FALSE(saved->isEnabled);
        EXPECT_EQ(saved->addedAt, 1234.0);
        EXPECT_EQ(dismissals, 1);
    }
}

// Spaces and tabs trim to nothing, and a word needs a written form. The commit itself refuses too,
// so a save does not depend on the button being disabled.
TEST(DictionaryEntrySheet, AWrittenFieldOfSpacesKeepsSaveDisabled) {
    int saves = 0;
    DictionaryEntrySheetModel sheet(DictionaryEntry(Uuid::random(), u"word", {}, true, 0), QStringLiteral("Edit"),
                                    [&saves](const DictionaryEntry&) { ++saves; });
    EXPECT_EQ(sheet.heard(), QString());
    EXPECT_TRUE(sheet.canSave());
    sheet.setWritten(QStringLiteral(" \t "));
    EXPECT_FALSE(sheet.canSave());
    sheet.commit();
    EXPECT_EQ(saves, 0);
    // Closing without saving must not call the save function either.
    sheet.cancel();
    EXPECT_EQ(saves, 0);
}

}  // namespace
}  // namespace orbly::testing
