/*
 * Checks reading and writing of the dictionary's word lists: bytes are decoded to text, text is
 * parsed as plain lines or CSV into entries plus a count of skipped rows, and entries are exported
 * as CSV. The later tests close the loop by parsing what the export wrote and comparing it with
 * the entries that went in. Export and parser therefore have to agree on quoting, apostrophe
 * guards and pipe escapes; a change to one side alone breaks the round trip.
 */
#include "kit/dictation/dictionary_import.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

#include <random>

namespace orbly {
namespace {

using namespace Qt::StringLiterals;
using DictionaryImport::Format;

// The part of an entry the parser tests compare. Leaving out the id, the date and the on/off flag
// lets expected lists be written as literals.
struct Word {
    QString written;
    QStringList spoken;
    bool operator==(const Word&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Word; otherwise a failure prints raw bytes.
void PrintTo(const Word& word, std::ostream* out) {
    *out << word.written.toStdString() << " <- " << word.spoken.join(u'|').toStdString();
}

QList<Word> words(const DictionaryImport::Result& result) {
    QList<Word> list;
    for (const DictionaryEntry& e : result.entries) {
        list.append({e.written, e.spokenForms});
    }
    return list;
}

// A byte order mark decides first, then valid UTF-8, and Latin-1 takes whatever remains. "caf\xE9"
// ends in a UTF-8 lead byte with nothing after it, so it is read as Latin-1. The clef lies outside
// the basic plane and makes the UTF-16 cases carry a surrogate pair.
TEST(DictionaryImport, DecodesByteOrderMarksUtf8AndLatin1) {
    const QString text = u"Café ☕ 𝄞"_s;
    // The encoder writes its mark only at the start of its output, so each one is used for a
    // single conversion.
    QStringEncoder le(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QStringEncoder be(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
    const struct {
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {le(text), text},
        {be(text), text},
        {"\xEF\xBB\xBF" + text.toUtf8(), text},
        {text.toUtf8(), text},
        {QByteArray("caf\xE9"), u"café"_s},
        // A lone surrogate is no UTF-16: the bytes fall through to Latin-1.
        {QByteArray("\xFF\xFE\x00\xD8", 4), QString::fromLatin1(QByteArray("\xFF\xFE\x00\xD8", 4))},
        {QByteArray("\xFF\xFE", 2), u""_s},
        {QByteArray(), u""_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DictionaryImport::decodeText(c.bytes), c.expected) << c.bytes.toHex().toStdString();
    }
}

TEST(DictionaryImport, PlainText) {
    // The double arrow is looked for before the single one, so "a -> b => c" splits into the
    // spoken "a -> b" and the written "c". A line without a separator is a written word with no
    // spoken forms. Each side may have 120 characters; 121 skips the line.
    const QString text = u"\n# comment\n// another\n  \nteh => the\na -> b => c\nfoo ->\n"
                         "x\u2192y\nheard\twritten\nKubernetes\n=>\n"_s +
                         QString(121, u'w') + u"\n"_s + QString(120, u'v') + u"\n"_s + QString(121, u's') +
                         u" => ok\n"_s;
    const auto result = DictionaryImport::parse(text, Format::text, 7);
    EXPECT_EQ(words(result), (QList<Word>{{u"the"_s, {u"teh"_s}},
                                          {u"c"_s, {u"a -> b"_s}},
                                          {u"y"_s, {u"x"_s}},
                                          {u"written"_s, {u"heard"_s}},
                                          {u"Kubernetes"_s, {}},
                                          {QString(120, u'v'), {}}}));
    EXPECT_EQ(result.skipped, 4);  // "foo ->", "=>", 121 written, 121 spoken
    for (const DictionaryEntry& e : result.entries) {
        EXPECT_EQ(e.addedAt, 7);
        EXPECT_TRUE(e.isEnabled);
    }
    // Blank lines and comments are passed over without counting as skipped, so the result equals
    // an empty one.
    EXPECT_EQ(DictionaryImport::parse(u"\n# a\n// b\n"_s, Format::text, 0), DictionaryImport::Result{});
}

TEST(DictionaryImport, FormulaGuard) {
    const auto written = [](const QString& line) {
        // QList::value returns a default entry when nothing was parsed, so a failure shows as an
        // empty string and does not read out of range.
        return DictionaryImport::parse(line, Format::text, 0).entries.value(0).written;
    };
    EXPECT_EQ(written(u"'=SUM(A1)"_s), u"=SUM(A1)"_s);
    EXPECT_EQ(written(u"'@home"_s), u"@home"_s);
    // The apostrophe is dropped only before a character that needs guarding; here it belongs to
    // the word.
    EXPECT_EQ(written(u"'tis"_s), u"'tis"_s);
}

// Semicolons separate only when they outnumber the commas. Header names match without regard to
// case or outer spaces, and a single known name puts the other column beside it. Without a header,
// the first column is spoken and the second written. A headerless row with one filled cell uses
// that cell as the written word, while under a written,spoken header an empty written cell counts
// as skipped. A line break inside a quoted cell becomes a space in the entry.
TEST(DictionaryImport, CsvSeparatorsAndHeaders) {
    const struct {
        QString csv;
        QList<Word> expected;
        qsizetype skipped;
    } cases[] = {
        {u"heard;written\nteh;the\n"_s, {{u"the"_s, {u"teh"_s}}}, 0},
        {u"a,b;c\n"_s, {{u"b;c"_s, {u"a"_s}}}, 0},  // as many semicolons as commas: comma
        {u" Written , Spoken As \nKubernetes,kube|cube\n"_s, {{u"Kubernetes"_s, {u"kube"_s, u"cube"_s}}}, 0},
        {u"term\nfoo,bar\n"_s, {{u"foo"_s, {u"bar"_s}}}, 0},  // written 0, spoken 1
        {u"spoken\nfoo,bar\n"_s, {{u"bar"_s, {u"foo"_s}}}, 0},
        {u"x,y\n"_s, {{u"y"_s, {u"x"_s}}}, 0},  // no header: spoken 0, written 1
        {u"word\n"_s, {}, 0},
        {u"teh|tey,the\nKubernetes,\n#skip,me\n,,\n,orphan\n"_s,
         {{u"the"_s, {u"teh"_s, u"tey"_s}}, {u"Kubernetes"_s, {}}, {u"orphan"_s, {}}}, 0},
        {u"written,spoken\n,lonely\n"_s, {}, 1},
        {u"\uFEFF\"said, \"\"quoted\"\"\nline\",Acme\n"_s, {{u"Acme"_s, {u"said, \"quoted\" line"_s}}}, 0},
    };
    for (const auto& c : cases) {
        const auto result = DictionaryImport::parse(c.csv, Format::csv, 0);
        EXPECT_EQ(words(result), c.expected) << c.csv.toStdString();
        EXPECT_EQ(result.skipped, c.skipped) << c.csv.toStdString();
    }
}

// A quote opens a quoted cell only at its start, after optional spaces; inside a word it is an
// ordinary character. An unclosed quote runs to the end of the text. CR LF is one break, but two
// lone CRs are two, leaving a row with one empty cell between them. A final line break adds no
// row.
TEST(DictionaryImport, CsvRows) {
    const struct {
        QString text;
        QList<QStringList> rows;
    } cases[] = {
        {u"\"a,\"\"b\"\"\nc\",d\r\ne"_s, {{u"a,\"b\"\nc"_s, u"d"_s}, {u"e"_s}}},
        {u"  \"x\" tail,y"_s, {{u"x tail"_s, u"y"_s}}},
        {u"ab\"c,d\n"_s, {{u"ab\"c"_s, u"d"_s}}},
        {u"\"never closed,\nrest"_s, {{u"never closed,\nrest"_s}}},
        {u"a\r\rb"_s, {{u"a"_s}, {u""_s}, {u"b"_s}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DictionaryImport::csvRows(c.text, u','), c.rows) << c.text.toStdString();
    }
    EXPECT_EQ(DictionaryImport::headerColumns({u"x"_s, u"y"_s}), std::nullopt);
    // The spoken column comes first in Columns: "heard" is at 0, so written is taken to be at 1.
    EXPECT_EQ(DictionaryImport::headerColumns({u"heard"_s}), (DictionaryImport::Columns{0, 1}));
}

TEST(DictionaryImport, ExportReadsBack) {
    EXPECT_EQ(DictionaryImport::exportCSV({}), u"written,spoken as,enabled\n"_s);
    const QList<DictionaryEntry> entries{
        DictionaryEntry(Uuid::random(), u"=SUM(A1)"_s, {u"sum"_s}, true, 0),
        DictionaryEntry(Uuid::random(), u"Tom \"T\", Jr"_s, {u"tom; junior"_s, u"tj"_s}, false, 0),
        DictionaryEntry(Uuid::random(), u"plus"_s, {u"+1"_s, u"plus one"_s}, true, 0),
    };
    const QString csv = DictionaryImport::exportCSV(entries);
    // The apostrophe keeps a spreadsheet from running a cell that starts with = or + as a formula.
    // It guards the whole cell, so "+1|plus one" gets one in front and none after the pipe.
    EXPECT_EQ(csv, u"written,spoken as,enabled\n'=SUM(A1),sum,yes\n\"Tom \"\"T\"\", Jr\",\"tom; junior|tj\",no\n"
                   u"plus,'+1|plus one,yes\n"_s);
    const auto back = DictionaryImport::parse(csv, Format::csv, 1);
    EXPECT_EQ(back.skipped, 0);
    // Stops the test here on a wrong count, since the loop indexes both lists.
    ASSERT_EQ(back.entries.size(), entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(back.entries[i].written, entries[i].written);
        EXPECT_EQ(back.entries[i].spokenForms, entries[i].spokenForms);
        EXPECT_EQ(back.entries[i].isEnabled, entries[i].isEnabled) << "a word switched off stays off";
    }
    // A list written before the column existed, and one from a spreadsheet: on unless "no".
    const auto older = DictionaryImport::parse(u"written,spoken as\nKube,cube\n"_s, Format::csv, 1);
    ASSERT_EQ(older.entries.size(), 1);
    EXPECT_TRUE(older.entries[0].isEnabled);
    // Columns are found by name, so they may come in another order, and FALSE switches a word off
    // just as "no" does.
    const auto sheet = DictionaryImport::parse(u"Enabled;Word;Heard\nFALSE;Kube;cube\nTRUE;Helm;\n"_s, Format::csv, 1);
    ASSERT_EQ(sheet.entries.size(), 2);
    EXPECT_FALSE(sheet.entries[0].isEnabled);
    EXPECT_TRUE(sheet.entries[1].isEnabled);
    EXPECT_EQ(sheet.entries[0].written, u"Kube"_s);
    EXPECT_EQ(DictionaryImport::formatForFileExtension(u"txt"_s), Format::text);
}

// Exports and parses the entries, then compares the written and spoken forms but not the flag. The
// expected values are read from the entry, so whatever its constructor changed in the raw text is
// already included. The ASSERT leaves only this helper; the calling test carries on.
void expectReadsBack(const QList<DictionaryEntry>& entries) {
    const QString csv = DictionaryImport::exportCSV(entries);
    const auto back = DictionaryImport::parse(csv, Format::csv, 1);
    EXPECT_EQ(back.skipped, 0) << csv.toStdString();
    ASSERT_EQ(back.entries.size(), entries.size()) << csv.toStdString();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        EXPECT_EQ((Word{back.entries[i].written, back.entries[i].spokenForms}),
                  (Word{entries[i].written, entries[i].spokenForms}))
            << csv.toStdString();
    }
}

TEST(DictionaryImport, ExportGuardsCommentsApostrophesAndPipes) {
    // Each guard undoes one reading rule. "#general" would be taken for a comment, and "'=keep"
    // would lose its own apostrophe, so a second one is added. In spoken forms a pipe or backslash
    // gets a backslash before it, because a bare pipe separates forms: "a|b" and "c" become
    // a\|b|c.
    const struct {
        QString written;
        QStringList spoken;
        QString line;  // as exported
    } cases[] = {
        {u"#general"_s, {u"general channel"_s}, u"'#general,general channel"_s},
        {u"#include"_s, {}, u"'#include,"_s},
        {u"'=keep"_s, {u"keep"_s}, u"''=keep,keep"_s},
        {u"'tis"_s, {u"'#x"_s}, u"''tis,''#x"_s},
        {u"either"_s, {u"a|b"_s, u"c"_s}, u"either,a\\|b|c"_s},
        {u"path"_s, {u"c:\\|"_s, u"d\\"_s}, u"path,c:\\\\\\||d\\\\"_s},
    };
    for (const auto& c : cases) {
        const DictionaryEntry entry(Uuid::random(), c.written, c.spoken, true, 0);
        const QString csv = DictionaryImport::exportCSV({entry});
        EXPECT_EQ(csv, u"written,spoken as,enabled\n"_s + c.line + u",yes\n"_s);
        expectReadsBack({entry});
    }
    // A comment row that the export did not write is still skipped without counting.
    const auto comment = DictionaryImport::parse(u"written,spoken as\n#general,x\n"_s, Format::csv, 0);
    EXPECT_EQ(comment, DictionaryImport::Result{});
}

// Every entry the dictionary can hold comes back from its export with the same forms.
TEST(DictionaryImport, ExportOfGeneratedEntriesReadsBack) {
    // Mixes scripts, joined emoji and a combining accent with the characters that CSV, comments,
    // guards and separators give a meaning to.
    const QStringList pieces{u"a"_s,  u"Zoë"_s, u"straße"_s, u"日本語"_s, u"Привет"_s, u"مرحبا"_s, u"👩‍👩‍👧"_s,
                             u"🇩🇪"_s, u"e\u0301"_s, u","_s, u";"_s, u"\""_s, u"#"_s, u"'"_s, u"="_s,
                             u"+"_s, u"-"_s, u"@"_s, u"|"_s, u"\\"_s, u" "_s, u"  "_s, u"\t"_s, u"\n"_s,
                             u"\r\n"_s, u"\u2028"_s, u"\u00a0"_s, u"//"_s, u"=>"_s};
    // The fixed seed repeats the same words on every run of one build, so a failure can be
    // reproduced. Another standard library may draw other words, as the distribution's algorithm
    // is not standardised.
    std::mt19937 random(20240611);
    // The upper bound is included, which is why the index below uses the size minus one and why
    // text() joins one to seven pieces.
    const auto pick = [&](int most) { return std::uniform_int_distribution<int>(0, most)(random); };
    const auto text = [&] {
        QString t;
        for (int n = pick(6) + 1; n > 0; --n) {
            t += pieces[pick(static_cast<int>(pieces.size()) - 1)];
        }
        return t;
    };
    QList<DictionaryEntry> entries;
    while (entries.size() < 3000) {
        QStringList spoken;
        for (int n = pick(4); n > 0; --n) {
            spoken.append(text());
        }
        DictionaryEntry entry(Uuid::random(), text(), spoken, pick(1) == 1, 0);
        // Text made only of blanks can end up empty once the entry is built. Such an entry would
        // not be read back, so it is left out and the loop draws another until there are 3000.
        if (!entry.written.isEmpty()) {
            entries.append(std::move(entry));
        }
    }
    expectReadsBack(entries);
}

}  // namespace
}  // namespace orbly
