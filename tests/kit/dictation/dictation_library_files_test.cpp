/*
 * Covers how dictation history and the personal dictionary are kept on disk, from JSON text to
 * files, and how word lists are imported and exported. The codec tests work in memory against
 * golden files and handwritten JSON: the dictionary reader drops or repairs bad entries, while the
 * history reader refuses the whole document over one. The file tests then go through
 * DictationLibraryFiles inside a temporary data folder. Their fixture points XDG_DATA_HOME there
 * before a test asks for the library, and puts the old value back afterwards.
 */
#include "kit/dictation/dictation_history_codec.h"
#include "kit/dictation/dictation_library_files.h"
#include "kit/dictation/dictionary_import.h"
#include "kit/dictation/personal_dictionary_codec.h"
#include "kit/foundation/app_paths.h"
#include "kit/foundation/backup_exclusion.h"
#include "kit/foundation/clock.h"
#include "tests/support/temp_dir.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>

namespace orbly {
namespace {

using namespace Qt::StringLiterals;
using testing::modeOf;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;
namespace fs = std::filesystem;

// Some JSON below spells this id in upper case and still has to compare equal, because ids are
// parsed without regard to case.
const Uuid kFirstId = *Uuid::parse("6f9619ff-8b86-d011-b42d-00c04fc964ff");
const Uuid kSecondId = *Uuid::parse("0000000A-0000-4000-8000-00000000000B");

std::string golden(const char* name) {
    return readBytes(fs::path(ORBLY_DICTATION_GOLDEN_DIR) / name);
}

// One entry leaves every optional field out and the other fills them all, so both forms appear in
// the golden file. The tab, slash, emoji and fractional numbers are there to pin escaping and
// number format.
DictationHistory sampleHistory() {
    return DictationHistory(QList<DictationHistoryEntry>{
        DictationHistoryEntry(kSecondId, 1765800000, u"x"_s, u"y"_s, std::nullopt, std::nullopt, std::nullopt, 0,
                              std::nullopt),
        DictationHistoryEntry(kFirstId, 1765900800.5, u"send it to jon\ttomorrow"_s, u"Send it to John/Jon 👍."_s,
                              u"Mail"_s, u"com.example.mail"_s, AppCategory::email, 2.25, VoiceNoteDestination::notes),
    });
}

// The accent, slash, quotes and six-digit fraction exercise the encoder; the second entry covers a
// disabled word without spoken forms and a zero date.
QList<DictionaryEntry> sampleEntries() {
    return {DictionaryEntry(kFirstId, u"Café/Bar"_s, {u"ka fay"_s, u"kafe \"bar\""_s}, true, 1765900800.123456),
            DictionaryEntry(kSecondId, u"Kubernetes"_s, {}, false, 0)};
}

// Wraps entry text in a version 1 document. The text may hold several objects joined by commas.
std::string historyWith(const std::string& entry) {
    return R"({"version":1,"entries":[)" + entry + "]}";
}

// --- Codecs ----------------------------------------------------------------------------------

TEST(DictationLibraryCodecs, WriteTheGoldenBytes) {
    // Compares whole byte strings, so key order, escaping and number format are all part of the
    // contract. Decoding the same files afterwards shows that nothing is lost on the way back.
    EXPECT_EQ(PersonalDictionaryCodec::encode(sampleEntries()).value(), golden("dictionary.json"));
    EXPECT_EQ(DictationHistoryCodec::encode(sampleHistory()).value(), golden("history.json"));
    EXPECT_EQ(PersonalDictionaryCodec::decode(golden("dictionary.json"))->entries, sampleEntries());
    EXPECT_EQ(DictationHistoryCodec::decode(golden("history.json")).value(), sampleHistory());
}

TEST(DictationLibraryCodecs, DatesReadBackWithinAMicrosecond) {
    // The values sit where a fraction easily goes wrong: a single microsecond, one just short of
    // the next second, and a time before 1970, which is negative.
    for (const double date : {0.000001, 1765900800.123456, 1765900800.999999, 4102444800.000001, -86400.25}) {
        DictationHistory history(QList<DictationHistoryEntry>{
            DictationHistoryEntry(kFirstId, date, u"a"_s, u"b"_s, {}, {}, {}, 0.125, {})});
        const auto read = DictationHistoryCodec::decode(DictationHistoryCodec::encode(history).value());
        ASSERT_TRUE(read);
        // Exact equality would ask too much: near 1.77 billion seconds, neighbouring doubles are
        // about 0.24 microseconds apart.
        EXPECT_NEAR(read->entries.first().date, date, 1e-6);
        const auto dictionary = PersonalDictionaryCodec::decode(
            PersonalDictionaryCodec::encode({DictionaryEntry(kFirstId, u"w"_s, {}, true, date)}).value());
        EXPECT_NEAR(dictionary->entries.first().addedAt, date, 1e-6);
    }
}

TEST(PersonalDictionaryCodec, LenientReading) {
    // The version argument carries its own trailing comma, so passing an empty string removes the
    // key and still leaves valid JSON.
    const auto read = [](const std::string& entries, const char* version = R"("version":1,)") {
        return PersonalDictionaryCodec::decode(std::string("{") + version + R"("entries":[)" + entries + "]}");
    };
    // Expects exactly one entry and returns it. On failure it records the error and returns a
    // default entry, so the caller's check can still run instead of reading an empty list.
    const auto only = [&](const std::string& entry) {
        auto dictionary = read(entry);
        EXPECT_TRUE(dictionary && dictionary->entries.size() == 1) << entry;
        return dictionary && !dictionary->entries.isEmpty() ? dictionary->entries.first() : DictionaryEntry{};
    };
    // Neither a higher version nor a missing one stops the dictionary from loading.
    EXPECT_EQ(read(R"({"written":"a"})", R"("version":2,)")->entries.size(), 1);
    EXPECT_EQ(read(R"({"written":"a"})", "")->entries.size(), 1);
    // Entries whose "written" is a number or missing are dropped one by one, and the good one
    // after them survives.
    EXPECT_EQ(read(R"({"written":5},{"id":"x"},{"written":"kept"})")->entries.size(), 1);

    const struct {
        const char* enabled;
        // Numbers count as true unless zero, and a string or null falls back to enabled, so a
        // damaged flag doesn't switch a word off.
        bool expected;
    } flags[] = {{"0", false}, {"1", true}, {"2.5", true}, {"\"x\"", true}, {"null", true}, {"false", false}};
    for (const auto& f : flags) {
        EXPECT_EQ(only(std::string(R"({"written":"a","enabled":)") + f.enabled + "}").isEnabled, f.expected)
            << f.enabled;
    }
    // A date given as text isn't parsed and becomes 0; a plain number of seconds is taken as it
    // is.
    EXPECT_EQ(only(R"({"written":"a","added":"2026-01-01T00:00:00Z"})").addedAt, 0);
    EXPECT_EQ(only(R"({"written":"a","added":1700000000})").addedAt, 1700000000);
    EXPECT_EQ(only(R"({"written":"a","id":"6f9619ff-8b86-d011-b42d-00c04fc964ff"})").id, kFirstId);
    // An unreadable id is replaced with a new one and not left nil, so the entry can still be
    // addressed.
    EXPECT_FALSE(only(R"({"written":"a","id":"not a uuid"})").id.isNil());
    // One element that isn't a string discards the whole spoken list, including the valid "b" and
    // "c".
    EXPECT_TRUE(only(R"({"written":"a","spoken":["b",3,"c"]})").spokenForms.isEmpty());
    // Spaces and tabs are trimmed at the ends and runs inside shrink to one space.
    EXPECT_EQ(only(R"({"written":" New\t\tYork  "})").written, u"New York"_s);

    // Words that differ just in case become one entry. The later spelling wins and the spoken
    // forms are joined in order, but the id and date of the first entry stay.
    const auto merged = read(R"({"written":"iPhone","spoken":["eye phone"],"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","added":5},
                                {"written":"iphone","spoken":["i phone"],"added":9})");
    ASSERT_EQ(merged->entries.size(), 1);
    EXPECT_EQ(merged->entries.first().written, u"iphone"_s);
    EXPECT_EQ(merged->entries.first().spokenForms, (QStringList{u"eye phone"_s, u"i phone"_s}));
    EXPECT_EQ(merged->entries.first().id, kFirstId);
    EXPECT_EQ(merged->entries.first().addedAt, 5);
}

TEST(PersonalDictionaryCodec, Failures) {
    using Kind = PersonalDictionaryCodec::DecodeError::Kind;
    const struct {
        const char* bytes;
        // The value nullopt means the document has to read, here to an empty dictionary. An array
        // at the top is notADictionary while a bare string is json, and the element "b" sinks the
        // whole document although an object without a usable word would merely be dropped.
        std::optional<Kind> failure;
    } cases[] = {
        {R"([{"written":"a"}])", Kind::notADictionary},
        {R"({"entries":[{"written":"a"},"b"]})", Kind::notADictionary},
        {R"({"entries":{}})", Kind::notADictionary},
        {R"({"version":1})", Kind::notADictionary},
        {R"("entries")", Kind::json},
        {"", Kind::json},
        // Numbers beyond a double are refused by the JSON reader as a whole.
        {R"({"entries":[{"written":"a","added":1e999}]})", Kind::json},
        {R"({"entries":[]})", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto read = PersonalDictionaryCodec::decode(std::string(c.bytes));
        if (c.failure) {
            // Asserted first, because error() may be read only when there is no value.
            ASSERT_FALSE(read) << c.bytes;
            EXPECT_EQ(read.error().kind, *c.failure) << c.bytes;
        } else {
            ASSERT_TRUE(read) << c.bytes;
            EXPECT_TRUE(read->entries.isEmpty());
        }
    }
}

TEST(PersonalDictionaryCodec, KeyedCoding) {
    const auto entry = PersonalDictionaryCodec::keyedEntry(nlohmann::json{{"written", " a  b "}});
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->written, u"a b"_s);
    // Without a date the keyed form falls back to this offset, where the lenient reader gives 0.
    EXPECT_EQ(entry->addedAt, kReferenceDateOffset);
    EXPECT_FALSE(PersonalDictionaryCodec::keyedEntry(nlohmann::json{{"written", 1}}));
    // The keyed form wants a real boolean; decode accepts the number 1 for the same field.
    EXPECT_FALSE(PersonalDictionaryCodec::keyedEntry(nlohmann::json{{"written", "a"}, {"enabled", 1}}));

    PersonalDictionary dictionary;
    dictionary.entries = {sampleEntries().first(), sampleEntries().first()};  // taken as they come
    // Two entries with the same id and word survive the round trip, so this path neither merges
    // words nor renews ids as decode does.
    const auto back = PersonalDictionaryCodec::keyedDictionary(PersonalDictionaryCodec::dictionaryJson(dictionary));
    EXPECT_EQ(back.value(), dictionary);
    const auto file = PersonalDictionaryCodec::keyedFile(PersonalDictionaryCodec::fileJson(sampleEntries()));
    EXPECT_EQ(file->entries, sampleEntries());
    // The version key is required here, although decode reads a file without it.
    EXPECT_FALSE(PersonalDictionaryCodec::keyedFile(nlohmann::json{{"entries", nlohmann::json::array()}}));
}

TEST(DictationHistoryCodec, StrictReading) {
    // Left without its closing brace so that each row can append further keys before closing the
    // object.
    const std::string valid = R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","date":10.5,"duration":1,"rawText":"a","text":"b")";
    const struct {
        std::string bytes;
        // The version has to be a whole number: 1.0 and 2 read, while 1.5, "1" and a missing one
        // don't. Null in an optional field counts as absent and unknown keys are ignored, but an
        // unknown category or destination refuses the whole history.
        bool reads;
    } cases[] = {
        {historyWith(valid + "}"), true},
        {historyWith(valid + R"(,"appName":null,"category":null,"destination":null,"extra":[1]})"), true},
        {R"({"version":2,"entries":[)" + valid + "}]}", true},
        {R"({"version":1.0,"entries":[]})", true},
        {R"({"entries":[)" + valid + "}]}", false},
        {R"({"version":"1","entries":[]})", false},
        {R"({"version":1.5,"entries":[]})", false},
        {historyWith(valid + R"(,"category":"games"})"), false},
        {historyWith(valid + R"(,"destination":"mail"})"), false},
        {historyWith(valid + R"(,"appName":3})"), false},
        {historyWith(R"({"id":"nope","date":1,"duration":1,"rawText":"a","text":"b"})"), false},
        {historyWith(R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","date":"2026","duration":1,"rawText":"a","text":"b"})"), false},
        {historyWith(R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","date":1,"rawText":"a","text":"b"})"), false},
        {historyWith(R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","date":1,"duration":1,"text":"b"})"), false},
        {historyWith(valid + "},1"), false},
        {"[]", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DictationHistoryCodec::decode(c.bytes).has_value(), c.reads) << c.bytes;
    }
    const auto negative = DictationHistoryCodec::decode(historyWith(
        R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","date":1,"duration":-4,"rawText":"a","text":"b"})"));
    // A negative duration is raised to 0 and doesn't cause a refusal, unlike the wrong types
    // above.
    EXPECT_EQ(negative->entries.first().duration, 0);
}

// Two elements under one id: the second gets an id of its own, so deleting or editing
// one never touches the other.
TEST(DictationLibraryCodecs, RepeatedIdsBecomeUnique) {
    const std::string id = R"("id":"6F9619FF-8B86-D011-B42D-00C04FC964FF")";
    auto dictionary = PersonalDictionaryCodec::decode(
        R"({"entries":[{"written":"alpha",)" + id + R"(},{"written":"beta",)" + id + "}]}");
    ASSERT_EQ(dictionary->entries.size(), 2);
    EXPECT_EQ(dictionary->entries[0].id, kFirstId);
    EXPECT_NE(dictionary->entries[1].id, kFirstId);
    // Removing by id takes out "alpha" alone. Had both entries kept the id, "beta" would have gone
    // with it.
    dictionary->remove({kFirstId});
    EXPECT_EQ(dictionary->entries.size(), 1);
    EXPECT_EQ(dictionary->entries.first().written, u"beta"_s);

    auto history = DictationHistoryCodec::decode(historyWith(
        "{" + id + R"(,"date":2,"duration":1,"rawText":"a","text":"newer"},{)" + id +
        R"(,"date":1,"duration":1,"rawText":"a","text":"older"})"));
    ASSERT_EQ(history->entries.size(), 2);
    EXPECT_NE(history->entries[0].id, history->entries[1].id);
    history->remove({kFirstId});
    ASSERT_EQ(history->entries.size(), 1);
    // The first element keeps the stored id, so removing that id deletes "newer" and leaves
    // "older".
    EXPECT_EQ(history->entries.first().text, u"older"_s);
}

// --- Files -----------------------------------------------------------------------------------

class DictationLibraryFilesTest : public ::testing::Test {
protected:
    // The old value has to be copied into a string before setenv runs, because the pointer from
    // getenv may not stay valid once the environment changes.
    void SetUp() override {
        const char* previous = std::getenv("XDG_DATA_HOME");
        previousDataHome_ = previous ? std::optional<std::string>(previous) : std::nullopt;
        ::setenv("XDG_DATA_HOME", dataHome.path().c_str(), 1);
    }
    // A variable that was unset is unset again and not left as an empty string, so later tests in
    // the same process see the environment they would have had.
    void TearDown() override {
        if (previousDataHome_) {
            ::setenv("XDG_DATA_HOME", previousDataHome_->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
    }

    // Resolves the folder from the environment at the time of the call, so it belongs inside a
    // test body, after SetUp has redirected XDG_DATA_HOME.
    DictationLibraryFiles files() const { return DictationLibraryFiles::standard(appFolder()->parent_path()); }

    // GoogleTest builds a new fixture object for each test, so every test starts with a folder of
    // its own.
    TempDir dataHome;

private:
    // Empty when the variable wasn't set before the test.
    std::optional<std::string> previousDataHome_;
};

TEST_F(DictationLibraryFilesTest, LocationAndFirstSave) {
    const DictationLibraryFiles library = files();
    EXPECT_EQ(library.directory, dataHome.path() / "Orbly" / "Dictation");
    EXPECT_EQ(library.historyURL(), library.directory / "history.json");
    EXPECT_TRUE(library.loadHistory().entries.isEmpty());
    EXPECT_TRUE(library.loadDictionary().entries.isEmpty());
    EXPECT_TRUE(dataHome.entries().empty());  // loads create nothing

    // Under this umask, default creation would give 0755 and 0644. The 0700 and 0600 expected
    // below therefore show that saving sets the modes itself.
    testing::ScopedUmask umask(022);
    ASSERT_TRUE(library.saveDictionary(PersonalDictionary(sampleEntries())));
    EXPECT_EQ(modeOf(library.directory), 0700);
    EXPECT_EQ(modeOf(library.dictionaryURL()), 0600);
    EXPECT_EQ(readBytes(library.dictionaryURL()), golden("dictionary.json"));
    EXPECT_EQ(library.loadDictionary(), PersonalDictionary(sampleEntries()));
    writeBytes(dataHome / "probe", "");
    // Not every file system stores such attributes, so the probe decides whether the exclusion
    // checks mean anything here.
    if (backup_exclusion::exclude(dataHome / "probe")) {  // the file system keeps user attributes
        EXPECT_EQ(backup_exclusion::isExcluded(library.dictionaryURL()), true);
        EXPECT_EQ(backup_exclusion::isExcluded(library.directory), true);
    }

    ::chmod(library.directory.c_str(), 0755);
    ::chmod(library.dictionaryURL().c_str(), 0644);
    // The folder and the dictionary were just opened up to other users. Saving has to tighten what
    // already exists, not just what it creates.
    ASSERT_TRUE(library.saveHistory(sampleHistory()));
    ASSERT_TRUE(library.saveDictionary(PersonalDictionary(sampleEntries())));
    EXPECT_EQ(modeOf(library.directory), 0700);
    EXPECT_EQ(modeOf(library.dictionaryURL()), 0600);
    EXPECT_EQ(modeOf(library.historyURL()), 0600);
    EXPECT_EQ(readBytes(library.historyURL()), golden("history.json"));
    EXPECT_EQ(library.loadHistory(), sampleHistory());
}

TEST_F(DictationLibraryFilesTest, EmptySavesRemoveTheFile) {
    const DictationLibraryFiles library = files();
    ASSERT_TRUE(library.saveHistory(sampleHistory()));
    ASSERT_TRUE(fs::exists(library.historyURL()));
    // Saving an empty history deletes the file instead of writing an empty document. Doing so
    // again, or saving an empty dictionary that never had a file, still counts as success.
    EXPECT_TRUE(library.saveHistory(DictationHistory{}));
    EXPECT_FALSE(fs::exists(library.historyURL()));
    EXPECT_TRUE(library.saveHistory(DictationHistory{}));
    EXPECT_TRUE(library.saveDictionary(PersonalDictionary{}));
    ASSERT_TRUE(library.saveHistory(sampleHistory()));
    library.deleteHistory();
    // The second call finds no file and has to pass without effect.
    library.deleteHistory();
    EXPECT_FALSE(fs::exists(library.historyURL()));
}

TEST_F(DictationLibraryFilesTest, UnreadableDocumentsAreSetAside) {
    const DictationLibraryFiles library = files();
    ASSERT_TRUE(fs::create_directories(library.directory));
    const fs::path aside = library.directory / "history.json.corrupt";
    const std::string valid = R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","date":10.5,"duration":1,"rawText":"a","text":"b")";
    const std::string unreadable[] = {
        "",
        "[]",
        R"({"entries":[]})",
        historyWith(valid + R"(,"category":"games"})"),
    };
    for (const std::string& bytes : unreadable) {
        // A copy from an earlier failure is already in place, so the move has to replace it
        // instead of failing or keeping the old one.
        writeBytes(aside, "older copy");
        writeBytes(library.historyURL(), bytes);
        EXPECT_TRUE(library.loadHistory().entries.isEmpty()) << bytes;
        EXPECT_FALSE(fs::exists(library.historyURL())) << bytes;
        // The bytes have to be unchanged, including the empty file, so the content can still be
        // recovered by hand. Because the original has moved away, the next save doesn't overwrite
        // it.
        EXPECT_EQ(readBytes(aside), bytes);
    }
    writeBytes(library.dictionaryURL(), R"({"entries":"none"})");
    EXPECT_TRUE(library.loadDictionary().entries.isEmpty());
    EXPECT_EQ(readBytes(library.directory / "dictionary.json.corrupt"), R"({"entries":"none"})");

    writeBytes(library.historyURL(), R"({"version":2,"entries":[)" + valid + "}]}");
    const DictationHistory read = library.loadHistory();
    ASSERT_EQ(read.entries.size(), 1);
    ASSERT_TRUE(library.saveHistory(read));
    // A version 2 document loads, but saving writes version 1 again. The ending also shows that
    // "entries" comes before "version" in the output.
    EXPECT_TRUE(readBytes(library.historyURL()).ends_with(R"(],"version":1})"));
}

TEST_F(DictationLibraryFilesTest, ReadsTheNewest500) {
    const DictationLibraryFiles library = files();
    ASSERT_TRUE(fs::create_directories(library.directory));
    std::string entries;
    for (int i = 0; i < 700; ++i) {
        // 337 shares no factor with 700, so the products run through all of 0 to 699 without a
        // repeat. The file is therefore out of order, and taking its first 500 entries would give
        // the wrong set.
        const int date = (i * 337) % 700;  // every date once, in scrambled order
        // Each entry gets a fresh id, so the handling of repeated ids plays no part in the count.
        entries += (i ? "," : "") + std::string(R"({"id":")") + Uuid::random().toString() + R"(","date":)" +
                   std::to_string(date) + R"(,"duration":1,"rawText":"r","text":"t"})";
    }
    writeBytes(library.historyURL(), historyWith(entries));
    const DictationHistory history = library.loadHistory();
    // Asserted before first() and last(), which must not be called on an empty list. Newest first,
    // 500 of the dates 0 to 699 run from 699 down to 200.
    ASSERT_EQ(history.entries.size(), 500);
    EXPECT_EQ(history.entries.first().date, 699);
    EXPECT_EQ(history.entries.last().date, 200);
}

// A word list saved by a spreadsheet (UTF-16 LE with BOM, semicolons, a quoted line
// break) imports from disk, and its export reads back to the same words.
TEST_F(DictationLibraryFilesTest, ImportAndExportThroughFiles) {
    // Seven records, of which three are words: the header, the "#" line and the record with two
    // empty fields yield no entry. The quoted line break belongs to its field and doesn't end the
    // record, and "|" separates spoken forms.
    const QString csv = u"Heard;Written\r\nkube;Kubernetes\r\n\"nu\nyork\";New York\r\n# note;x\r\n;\r\njon|john;Jon\r\n"_s;
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    // The encoder's call operator returns a lazy object, and naming QByteArray as the type is what
    // runs the conversion.
    const QByteArray bytes = encoder(csv);
    writeBytes(dataHome / "words.csv", bytes.toStdString());

    const std::string read = readBytes(dataHome / "words.csv");
    // The extension is matched without regard to case, as "CSV" shows.
    const auto format = DictionaryImport::formatForFileExtension(u"CSV"_s);
    const auto result = DictionaryImport::parse(QByteArray::fromStdString(read), format, 42);
    // Header, comment and empty records don't count as skipped, so this number stays 0 for a list
    // without bad rows.
    EXPECT_EQ(result.skipped, 0);
    ASSERT_EQ(result.entries.size(), 3);
    EXPECT_EQ(result.entries[1].written, u"New York"_s);
    // The line break inside the quotes has become an ordinary space.
    EXPECT_EQ(result.entries[1].spokenForms, QStringList{u"nu york"_s});
    EXPECT_EQ(result.entries[2].spokenForms, (QStringList{u"john"_s}));  // "jon" is the written form itself

    PersonalDictionary dictionary;
    // All three words are new to an empty dictionary, so the second count stays 0.
    EXPECT_EQ(dictionary.merge(result.entries), (PersonalDictionary::MergeCounts{3, 0}));
    writeBytes(dataHome / "export.csv", DictionaryImport::exportCSV(dictionary.entries).toStdString());
    const auto back = DictionaryImport::parse(QByteArray::fromStdString(readBytes(dataHome / "export.csv")),
                                              DictionaryImport::Format::csv, 43);
    // Asserted before the loop, which uses one index for both lists. Just the words and their
    // spoken forms are compared, in order; ids and dates are left out.
    ASSERT_EQ(back.entries.size(), dictionary.entries.size());
    for (qsizetype i = 0; i < back.entries.size(); ++i) {
        EXPECT_EQ(back.entries[i].written, dictionary.entries[i].written);
        EXPECT_EQ(back.entries[i].spokenForms, dictionary.entries[i].spokenForms);
    }
}

}  // namespace
}  // namespace orbly
