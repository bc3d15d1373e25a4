/*
 * Checks the snippet value type and the library that holds snippets: how fields are cleaned on
 * construction, how titles and previews are derived, how the list is edited, and how it is written
 * to and read from JSON. The helpers build snippets with predictable ids and reduce a library to
 * its names, so a case can state the expected order as a plain list. The JSON tests share one
 * snippet and one golden text, which pin the exact bytes, while the decoding cases pin which files
 * are accepted. Texts come from a process-wide table, so the tests run inside a fixture that sets
 * it to English before and after.
 */
#include "kit/extras/snippet.h"
#include "kit/extras/snippet_library.h"
#include "kit/foundation/versioned_json_file.h"
#include "tests/kit/agents/agents_test_support.h"
#include "tests/kit/extras/extras_test_support.h"

#include <gtest/gtest.h>

#include <string>

using namespace Qt::Literals::StringLiterals;

namespace orbly {
namespace {

// Turns a small non-negative number into a fixed id by printing it as twelve hex digits in the
// last group, so numbered(10) ends in 00000000000a, the id the JSON cases spell out by hand. The
// buffer is exactly 36 characters plus the terminator. The parse result is dereferenced unchecked,
// so the pattern must stay a valid id.
Uuid numbered(int n) {
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012x", n);
    return *Uuid::parse(text);
}

// Keyword and body are the same for each snippet built here, so two of them with one id can differ
// by name alone, which is what the replace and move checks look at.
Snippet named(int n, QStringView name) {
    return Snippet(numbered(n), name, u"", u"body");
}

// Keeps library order and repeated entries, so comparing the result checks order, count and
// duplicates in one step.
QStringList names(const SnippetLibrary& library) {
    QStringList list;
    for (const Snippet& snippet : library.snippets) {
        list.append(snippet.name);
    }
    return list;
}

// GoogleTest builds a new fixture for each test, so the member's constructor and destructor
// bracket the test body. A test may therefore install another table without restoring it, even
// when an assertion ends it early.
class SnippetTest : public ::testing::Test {
protected:
    extras_test::EnglishTexts english;
};

// Names are trimmed and then cut to 60 characters. Keywords lose all whitespace, inner and outer,
// become lower case and are cut to 24: the 30 letters end at x. In the last case a
// three-code-point emoji counts as one character, so 59 accented letters still fit behind it.
TEST_F(SnippetTest, FieldsAreNormalised) {
    const QString thirtyLetters = u"abcdefghijklmnopqrstuvwxyzABCD"_s;
    const struct {
        QString name;
        QString keyword;
        QString expectedName;
        QString expectedKeyword;
    } cases[] = {
        {u"  Hello world  "_s, u"My Date Key"_s, u"Hello world"_s, u"mydatekey"_s},
        {u"\n\tHi\u2028"_s, u"My\tDate\nKey"_s, u"Hi"_s, u"mydatekey"_s},
        {u"x"_s, u"\u00A0\u3000É\u2029Tü\r\n"_s, u"x"_s, u"étü"_s},
        {u"x"_s, thirtyLetters, u"x"_s, u"abcdefghijklmnopqrstuvwx"_s},
        // Trimming comes before the cut; characters, not code units, are counted.
        {u"   "_s + QString(70, u'n'), u""_s, QString(60, u'n'), u""_s},
        {QString(61, u'\u00E9').replace(0, 1, u"\U0001F469\u200D\U0001F4BB"_s), u""_s,
         u"\U0001F469\u200D\U0001F4BB"_s + QString(59, u'\u00E9'), u""_s},
    };
    for (const auto& c : cases) {
        const Snippet snippet(numbered(1), c.name, c.keyword, u"b");
        EXPECT_EQ(snippet.name, c.expectedName) << c.name.toStdString();
        EXPECT_EQ(snippet.keyword, c.expectedKeyword) << c.keyword.toStdString();
    }

    // The body is only cut: 9000 characters keep their first 8000, leading spaces stay.
    const QString body = u"  "_s + QString(8998, u'\u00FC');
    const Snippet longBody(numbered(1), u"", u"", body);
    EXPECT_EQ(longBody.body, body.first(8000));
    // Whitespace at both ends of a body is content, unlike in a name, so trimming it here would
    // change what the user wrote.
    const Snippet spaced(numbered(1), u"", u"", u"  a \n"_s);
    EXPECT_EQ(spaced.body, u"  a \n");
}

// Without a name the title is the first non-empty line, trimmed and cut to 40 characters with no
// ellipsis. The preview joins all lines, turns each run of blanks into one space and allows 60
// characters, the ellipsis included: here 59 characters of text and the mark.
TEST_F(SnippetTest, TitleAndPreviewComeFromTheBodyWithoutAName) {
    const Snippet notes(numbered(1), u"", u"",
                        u"\n\r\n  Meeting notes for today and tomorrow and the day after\u2028second line"_s);
    EXPECT_EQ(notes.displayTitle(), u"Meeting notes for today and tomorrow and");
    EXPECT_EQ(notes.preview(), u"Meeting notes for today and tomorrow and the day after seco\u2026");
    // QString::size() counts UTF-16 units, which matches the character count here because no
    // character in this preview needs a surrogate pair. The emoji case below would give a larger
    // number.
    EXPECT_EQ(notes.preview().size(), 60);

    // Empty lines and blank lines differ for the title: the leading line breaks above are skipped,
    // but a first line of spaces is chosen and trims to nothing, which gives the fallback title.
    // Vertical tab, form feed, U+0085 and U+2029 end a line too, so the title of that case is just
    // "a" while its preview reads on to "e".
    const struct {
        QString name;
        QString body;
        QString title;
        QString preview;
        bool hasContent;
    } cases[] = {
        {u"Named"_s, u"body"_s, u"Named"_s, u"body"_s, true},
        {u""_s, u"   "_s, u"Untitled Snippet"_s, u""_s, false},
        {u""_s, u""_s, u"Untitled Snippet"_s, u""_s, false},
        // A blank first line wins over text below it.
        {u""_s, u"  \t\nlater"_s, u"Untitled Snippet"_s, u"later"_s, true},
        {u""_s, u"\ta\u000Bb\u000Cc\u0085d\u2029e\t"_s, u"a"_s, u"a b c d e"_s, true},
        // One line has no tab stops: blanks around a tab read as one space.
        {u""_s, u"Name:\tAnna \t\t Lee\nRole:\tlead"_s, u"Name: Anna Lee"_s, u"Name: Anna Lee Role: lead"_s, true},
        // Exactly 60 characters stay whole; emoji count as one each.
        {u""_s, QString(60, u'x'), QString(40, u'x'), QString(60, u'x'), true},
        {u""_s, u"\U0001F600"_s.repeated(61), u"\U0001F600"_s.repeated(40), u"\U0001F600"_s.repeated(59) + u"\u2026"_s,
         true},
    };
    for (const auto& c : cases) {
        const Snippet snippet(numbered(2), c.name, u"", c.body);
        EXPECT_EQ(snippet.displayTitle(), c.title) << c.body.toStdString();
        EXPECT_EQ(snippet.preview(), c.preview) << c.body.toStdString();
        EXPECT_EQ(snippet.hasContent(), c.hasContent) << c.body.toStdString();
    }

    // The fallback title comes from the Extras table. The German table stays installed until the
    // fixture's destructor puts English back.
    extras_test::useExtrasTable({{u"Untitled Snippet"_s, u"Unbenannter Schnipsel"_s}});
    EXPECT_EQ(Snippet(numbered(3), u"", u"", u" ").displayTitle(), u"Unbenannter Schnipsel");
}

TEST_F(SnippetTest, DefaultSnippetsGetFreshIds) {
    const QList<Snippet> first = SnippetLibrary::defaultSnippets();
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[0].name, u"Today's date");
    EXPECT_EQ(first[0].keyword, u"date");
    EXPECT_EQ(first[0].body, u"{date}");
    EXPECT_EQ(first[1].name, u"Quote clipboard");
    EXPECT_EQ(first[1].keyword, u"quote");
    EXPECT_EQ(first[1].body, u"> {clipboard}");
    EXPECT_NE(first[0].id, first[1].id);
    // A second call must build new ids. Keeping one prepared list and returning it again would
    // pass the other checks and fail this one.
    EXPECT_NE(SnippetLibrary::defaultSnippets()[0].id, first[0].id);
}

// Covers the limit of 100 and the handling of ids. A full library refuses a new id and reports
// false, yet still replaces an existing one, since that does not grow the list.
TEST_F(SnippetTest, UpsertRemoveAndLookup) {
    QList<Snippet> hundred;
    for (int i = 0; i < 101; ++i) {
        hundred.append(named(i, QString::number(i)));
    }
    SnippetLibrary library(hundred);
    ASSERT_EQ(library.snippets.size(), 100);  // the 101st is cut
    EXPECT_FALSE(library.upsert(named(500, u"new")));
    EXPECT_EQ(library.snippets.size(), 100);
    EXPECT_TRUE(library.upsert(named(7, u"seven")));
    // Index 7 holds id 7 because the loop used the index as the id, so this also shows that a
    // replacement keeps its place in the list.
    EXPECT_EQ(library.snippets[7].name, u"seven");
    EXPECT_EQ(library.snippets.size(), 100);

    // The constructor keeps repeated ids, whereas decoding drops them. Lookup and upsert act on
    // the first match, but remove takes out each entry with the id, so both "A2" and "A again" go
    // below.
    SnippetLibrary small({named(1, u"A"), named(2, u"B"), named(1, u"A again")});
    EXPECT_EQ(small.snippet(numbered(1))->name, u"A");
    EXPECT_EQ(small.snippet(numbered(9)), std::nullopt);
    EXPECT_TRUE(small.upsert(named(1, u"A2")));  // the first of two with one id
    EXPECT_EQ(names(small), (QStringList{u"A2"_s, u"B"_s, u"A again"_s}));
    EXPECT_TRUE(small.upsert(named(3, u"C")));
    EXPECT_EQ(names(small), (QStringList{u"A2"_s, u"B"_s, u"A again"_s, u"C"_s}));
    small.remove(numbered(1));
    EXPECT_EQ(names(small), (QStringList{u"B"_s, u"C"_s}));
    // Removing an id the library does not hold leaves the list as it was.
    small.remove(numbered(42));
    EXPECT_EQ(names(small), (QStringList{u"B"_s, u"C"_s}));
}

// The destination is a gap counted in the list before anything is taken out. For offsets {0, 2}
// and destination 2, the unmoved item before the gap is B, then come A and C in their old order:
// B, A, C. Offsets past the end are ignored, and destinations are clamped, so 99 means the end and
// -5 the start.
TEST_F(SnippetTest, MoveAsAListViewDragDelivers) {
    const struct {
        std::set<std::int64_t> offsets;
        std::int64_t destination;
        QStringList result;
    } cases[] = {
        {{0}, 3, {u"B"_s, u"C"_s, u"A"_s}},
        {{2}, 0, {u"C"_s, u"A"_s, u"B"_s}},
        {{0, 2}, 2, {u"B"_s, u"A"_s, u"C"_s}},
        {{0, 7}, 3, {u"B"_s, u"C"_s, u"A"_s}},  // 7 lies past the list
        {{7}, 0, {u"A"_s, u"B"_s, u"C"_s}},
        {{}, 1, {u"A"_s, u"B"_s, u"C"_s}},
        {{1}, 2, {u"A"_s, u"B"_s, u"C"_s}},  // just past itself
        {{1}, 99, {u"A"_s, u"C"_s, u"B"_s}},
        {{1}, -5, {u"B"_s, u"A"_s, u"C"_s}},
    };
    for (const auto& c : cases) {
        // move() edits the library in place, so each case needs a new one.
        SnippetLibrary library({named(1, u"A"), named(2, u"B"), named(3, u"C")});
        library.move(c.offsets, c.destination);
        EXPECT_EQ(names(library), c.result) << c.destination;
    }
}

// Sorted keys at both levels, "\/", the upper-case id, raw UTF-8.
const char* const kGolden =
    "{\n"
    "  \"snippets\" : [\n"
    "    {\n"
    "      \"body\" : \"See https:\\/\\/x.org\\/a \xE2\x80\x94 \xF0\x9F\x98\x80\\n\\\"quoted\\\"\",\n"
    "      \"id\" : \"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\",\n"
    "      \"keyword\" : \"link\",\n"
    "      \"name\" : \"Caf\xC3\xA9 link\"\n"
    "    }\n"
    "  ],\n"
    "  \"version\" : 1\n"
    "}";

// Built with a lower-case id and the keyword "Link", while the golden text has the id in upper
// case and "link". The encoding test thus checks both conversions along with the escaping.
const Snippet kLink(*Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"), u"Café link", u"Link",
                    u"See https://x.org/a \u2014 \U0001F600\n\"quoted\"");

// Compares bytes rather than parsed values, so indentation, the spaces around colons, key order
// and the lack of a final newline are all part of the format. An empty list must stay on one line
// as [].
TEST_F(SnippetTest, EncodesThePrettySortedFile) {
    const auto bytes = SnippetLibrary({kLink}).encoded();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, kGolden);
    EXPECT_EQ(*SnippetLibrary().encoded(), "{\n  \"snippets\" : [],\n  \"version\" : 1\n}");
    EXPECT_EQ(SnippetLibrary::decode(*bytes), SnippetLibrary({kLink}));
}

// One malformed snippet rejects the whole file, so a caller does not get a partial list. A missing
// or null name reads as empty, but a name of the wrong type is an error. Versions up to 1 are
// read, including 0 and -3, and 2 is refused.
TEST_F(SnippetTest, DecodesWholeFilesOrNothing) {
    // The two ids differ in letter case on purpose. The "repeated id" case gives the first one
    // again with an upper-case A, and it must count as the same id, leaving the first entry's name
    // in place.
    const std::string a = R"({"id":"00000000-0000-4000-8000-00000000000a","name":"A","body":"x"})";
    const std::string b = R"({"id":"00000000-0000-4000-8000-00000000000B","name":"B"})";
    // Pastes both arguments in as raw JSON, so a case can pass a broken entry such as [] as easily
    // as a valid one.
    const auto file = [](const std::string& version, const std::string& list) {
        return R"({"version":)" + version + R"(,"snippets":[)" + list + "]}";
    };
    const struct {
        const char* name;
        std::string bytes;
        // No value means that decode() must refuse the file, which is different from an empty
        // list.
        std::optional<QStringList> names;
    } cases[] = {
        {"version 1", file("1", a + "," + b), QStringList{u"A"_s, u"B"_s}},
        {"version 0", file("0", a), QStringList{u"A"_s}},
        {"version -3", file("-3", a), QStringList{u"A"_s}},
        {"version 2", file("2", a), std::nullopt},
        {"repeated id", file("1", a + "," + b + "," + R"({"id":"00000000-0000-4000-8000-00000000000A","name":"A2"})"),
         QStringList{u"A"_s, u"B"_s}},
        {"unknown keys", R"({"version":1,"extra":[1],"snippets":[{"id":"00000000-0000-4000-8000-00000000000a","tag":2}]})",
         QStringList{u""_s}},
        {"null name", file("1", R"({"id":"00000000-0000-4000-8000-00000000000a","name":null})"), QStringList{u""_s}},
        {"id abc", file("1", a + R"(,{"id":"abc"})"), std::nullopt},
        {"braced id", file("1", R"({"id":"{00000000-0000-4000-8000-00000000000a}"})"), std::nullopt},
        {"no id", file("1", R"({"name":"x"})"), std::nullopt},
        {"name a number", file("1", R"({"id":"00000000-0000-4000-8000-00000000000a","name":5})"), std::nullopt},
        {"snippet not an object", file("1", "[]"), std::nullopt},
        {"no version", R"({"snippets":[]})", std::nullopt},
        {"version text", R"({"version":"1","snippets":[]})", std::nullopt},
        {"version 1.5", R"({"version":1.5,"snippets":[]})", std::nullopt},
        {"no snippets", R"({"version":1})", std::nullopt},
        {"snippets an object", R"({"version":1,"snippets":{}})", std::nullopt},
        {"not JSON", "{\"version\":1,", std::nullopt},
        {"an array", "[]", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<SnippetLibrary> library = SnippetLibrary::decode(c.bytes);
        // Has to be an ASSERT: the check below dereferences the expected names whenever a library
        // was read, which is valid only if both sides agree.
        ASSERT_EQ(library.has_value(), c.names.has_value()) << c.name;
        if (library) {
            EXPECT_EQ(names(*library), *c.names) << c.name;
        }
    }

    // Read snippets pass through the same rules as new ones.
    const auto read = SnippetLibrary::decode(
        file("1", R"({"id":"00000000-0000-4000-8000-00000000000a","name":"  Padded  ","keyword":"Two Words"})"));
    ASSERT_TRUE(read);
    // Equality covers all fields: the id matches 10 in hex, the name is trimmed, the keyword
    // joined and lowered, and the absent body is empty.
    EXPECT_EQ(read->snippets[0], Snippet(numbered(10), u"Padded", u"twowords", u""));
}

// The limit trims the result but not the validation. Entries 0 to 99 are kept, so the last name is
// 99, while each later entry is still checked.
TEST_F(SnippetTest, ReadsTheFirstHundredOfALongerFile) {
    std::string list;
    for (int i = 0; i < 150; ++i) {
        list += (i ? "," : "") + std::string(R"({"id":")") + numbered(i).toString() + R"(","name":")" +
                std::to_string(i) + "\"}";
    }
    const auto library = SnippetLibrary::decode(R"({"version":1,"snippets":[)" + list + "]}");
    ASSERT_TRUE(library);
    ASSERT_EQ(library->snippets.size(), 100);
    EXPECT_EQ(library->snippets.last().name, u"99");
    // A bad snippet after the hundredth still makes the file unreadable.
    EXPECT_FALSE(SnippetLibrary::decode(R"({"version":1,"snippets":[)" + list + R"(,{"id":"x"}]})"));
}

// Sends one library through the disk and compares three views of it: the raw bytes, the value
// loaded back, and what Python's json module sees.
TEST_F(SnippetTest, TheFileRoundTripsOnDiskAndAnotherReaderReadsIt) {
    ORBLY_REQUIRE_PYTHON();
    testing::TempDir temp;
    const auto path = temp / "snippets.json";
    JsonFilePolicy policy;
    // Saving goes through the general JSON writer, so the policy must carry the library's own
    // write options. Without them the file need not match encoded() byte for byte.
    policy.writeOptions = SnippetLibrary::writeOptions();
    const SnippetLibrary library({kLink, Snippet(numbered(2), u"", u"date", u"{date}")});
    ASSERT_TRUE(saveJsonFile(path, policy, library.document()));
    EXPECT_EQ(testing::readBytes(path), *library.encoded());

    // fromDocument() reports a refusal as an empty optional, while the loader expects an error
    // text, so the lambda translates one into the other.
    const auto loaded = loadJsonFileAs<SnippetLibrary>(
        path, policy, [](const nlohmann::json& document) -> std::expected<SnippetLibrary, std::string> {
            if (auto read = SnippetLibrary::fromDocument(document)) {
                return *std::move(read);
            }
            return std::unexpected(std::string("not a snippets file"));
        });
    ASSERT_TRUE(loaded.value);
    EXPECT_EQ(*loaded.value, library);

    const auto python = testing::runProcess(
        testing::systemPython(),
        {u"-c"_s, u"import json,sys\n"
                  "d=json.load(open(sys.argv[1],encoding='utf-8'))\n"
                  "s=d['snippets'][0]\n"
                  "print(d['version'], s['id'], s['body'], sep='|')\n"_s,
         QString::fromStdString(path.string())});
    ASSERT_EQ(python.exitCode, 0) << python.output.toStdString();
    // Python has undone the \/ and \" escapes, so the body must equal the original. That body
    // contains a line break of its own, and the one added at the end comes from print().
    EXPECT_EQ(QString::fromUtf8(python.output), u"1|E621E1F8-C36C-495A-93FC-0C247A3E6E5F|"_s + kLink.body + u"\n"_s);
}

}  // namespace
}  // namespace orbly
