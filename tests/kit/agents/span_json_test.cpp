/*
 * Checks a JSON reader that keeps byte positions, and the edits built on them. Parsing gives a
 * tree whose values carry start and end offsets into the source bytes; layout detection, appending
 * and removal then use that tree together with the same bytes. The splice tests apply the returned
 * insertion or range to the text and compare the whole result, so untouched bytes are checked too.
 * Offsets hold only for the exact bytes that were parsed, which is why each test keeps the text
 * beside its tree.
 */
#include "kit/agents/span_json.h"

#include <gtest/gtest.h>

#include <string>

namespace orbly {
namespace {

// A failed parse is recorded as a test failure but does not stop the test: the caller gets a
// default value and goes on. Texts that are meant to fail call JSONSpanValue::parse directly.
JSONSpanValue parsed(const QByteArray& bytes) {
    auto value = JSONSpanValue::parse(bytes);
    EXPECT_TRUE(value.has_value()) << bytes.toStdString() << " fails at "
                                   << (value ? -1 : value.error().offset);
    return value ? *value : JSONSpanValue{};
}

// The placeholder text makes a value of another kind fail the caller's comparison, so no missing
// string is dereferenced.
QString decodedString(const QByteArray& literal) {
    const JSONSpanValue value = parsed(literal);
    return value.string() ? value.string()->text : QStringLiteral("<not a string>");
}

// The offset counts bytes of the UTF-8 source, so the new text is converted to UTF-8 before it is
// inserted.
QByteArray spliced(QByteArray bytes, const JSONSplice& splice) {
    bytes.insert(splice.offset, splice.text.toUtf8());
    return bytes;
}

// The range is half open: end is the first byte that stays, and end minus start is the length to
// remove.
QByteArray cut(QByteArray bytes, const JSONByteRange& range) {
    bytes.remove(range.start, range.end - range.start);
    return bytes;
}

TEST(SpanJsonParse, FailureOffsets) {
    struct Case {
        QByteArray text;
        std::int64_t offset;
    };
    const Case cases[] = {
        {"", 0},
        {"  \n", 3},
        {"\xEF\xBB\xBF", 3},
        {"\xEF\xBB\xBF  ", 5},
        {"[1,]", 3},
        {"{\"a\":1,}", 7},
        {"[1 2]", 3},
        {"01", 1},
        {"{} x", 3},
        {"// comment\n{}", 0},
        {"{\"a\":1 /* c */}", 7},
        {"\xEF\xBB\xBF[1,]", 6},
        {"[", 1},
        {"[1", 2},
        {"{\"a\"", 4},
        {"{\"a\" 1}", 5},
        {"{\"a\":1,", 7},
        {"{1:2}", 1},
        {"\"abc", 4},
        {"\"a\x01\"", 2},
        {"\"a\\", 3},
        {"\"\\x\"", 3},
        {"\"\\u12\"", 3},
        {"\"\\u12G4\"", 5},
        {"tru", 0},
        {"[trux]", 1},
        {"[truex]", 5},
        {"[nul]", 1},
        {"-", 1},
        {"+1", 0},
        {".5", 0},
        {"1.", 2},
        {"1.e5", 2},
        {"1e", 2},
        {"1e+", 3},
        {"-01", 2},
        {"\"\\uD83D\\uDE0", 9},
    };
    for (const Case& c : cases) {
        auto result = JSONSpanValue::parse(c.text);
        // The assertion has to stop the test here, because a successful result has no error to
        // read below.
        ASSERT_FALSE(result.has_value()) << c.text.toStdString();
        EXPECT_EQ(result.error().offset, c.offset) << c.text.toStdString();
    }
}

TEST(SpanJsonParse, SpansAndByteOrderMark) {
    const JSONSpanValue plain = parsed("  {}  ");
    EXPECT_EQ(plain.start, 2);
    EXPECT_EQ(plain.end, 4);
    EXPECT_TRUE(plain.isObject());

    // The mark is skipped but still counted: three bytes of mark and two spaces put the brace at
    // 5, not at 2.
    const JSONSpanValue marked = parsed("\xEF\xBB\xBF  {}  ");
    EXPECT_EQ(marked.start, 5);
    EXPECT_EQ(marked.end, 7);

    const QByteArray text = "{\"a\": [1, -2.5e3, true, null, \"x\"], \"b\" : false}";
    const JSONSpanValue root = parsed(text);
    ASSERT_TRUE(root.isObject());
    const auto& members = root.object()->members;
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].key, "a");
    // keyStart is the position of the key's opening quote, not of its first letter.
    EXPECT_EQ(members[0].keyStart, 1);
    EXPECT_EQ(members[1].keyStart, text.indexOf("\"b\""));
    const auto& elements = members[0].value.array()->elements;
    ASSERT_EQ(elements.size(), 5u);
    const char* spellings[] = {"1", "-2.5e3", "true", "null", "\"x\""};
    for (std::size_t i = 0; i < 5; ++i) {
        // Spans cover exactly the spelling in the source, quotes included and surrounding spaces
        // and commas left out.
        EXPECT_EQ(text.mid(elements[i].start, elements[i].end - elements[i].start), spellings[i]);
    }
    // A default Number equals the one parsed from -2.5e3, so the kind says only that the value is
    // a number. Its digits have to be read from the source through the span. Bool does carry its
    // value.
    EXPECT_EQ(elements[1].kind, JSONSpanValue::Kind(JSONSpanValue::Number{}));
    EXPECT_EQ(members[1].value.kind, JSONSpanValue::Kind(JSONSpanValue::Bool{false}));
}

TEST(SpanJsonParse, OffsetsCountUtf8Bytes) {
    // "é" is two bytes: the second element starts two bytes later than with "e".
    const JSONSpanValue accented = parsed("[\"é\", 1]");
    const JSONSpanValue plain = parsed("[\"e\", 1]");
    // The letter é fills bytes 2 and 3, the closing quote is at 4, the comma at 5 and the space at
    // 6, so the number starts at 7. With e it starts at 6.
    EXPECT_EQ(accented.array()->elements[1].start, plain.array()->elements[1].start + 1);
    EXPECT_EQ(accented.array()->elements[1].start, 7);
}

TEST(SpanJsonParse, NestingLimit) {
    // 255 open containers are allowed. The 256th bracket is refused at its own position, which is
    // offset 255 counting from zero.
    const QByteArray deepest = QByteArray(255, '[') + QByteArray(255, ']');
    EXPECT_TRUE(JSONSpanValue::parse(deepest).has_value());
    const QByteArray tooDeep = QByteArray(256, '[') + QByteArray(256, ']');
    auto result = JSONSpanValue::parse(tooDeep);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().offset, 255);
    // Depth counts open containers only: siblings do not add up.
    const QByteArray wide = "[" + QByteArray(254, '[') + QByteArray(254, ']') + ",{}," +
                            QByteArray(254, '[') + QByteArray(254, ']') + "]";
    EXPECT_TRUE(JSONSpanValue::parse(wide).has_value());
}

TEST(SpanJsonParse, StringsAndEscapes) {
    EXPECT_EQ(decodedString("\"hoo\\u006bs\""), "hooks");
    EXPECT_EQ(decodedString("\"\\\"\\\\\\/\\b\\f\\n\\r\\t\""), QStringLiteral("\"\\/\b\f\n\r\t"));
    EXPECT_EQ(decodedString("\"\\uD83D\\uDE00\""), QStringLiteral("\U0001F600"));
    EXPECT_EQ(decodedString("\"\\ud83d\\ude00\""), QStringLiteral("\U0001F600"));
    EXPECT_EQ(decodedString("\"\\uD800x\""), QStringLiteral("\uFFFDx"));
    EXPECT_EQ(decodedString("\"\\uD800\\u0041\""), QStringLiteral("\uFFFD"));
    EXPECT_EQ(decodedString("\"\\uDC00\""), QStringLiteral("\uFFFD"));
    EXPECT_EQ(decodedString("\"\\uD800\""), QStringLiteral("\uFFFD"));
    EXPECT_EQ(decodedString("\"caf\xC3\xA9 \x7F\""), QStringLiteral("café \x7F"));
    // The literal is split after \xFF because b is a hex digit and would be read as part of the
    // escape. The byte is not valid UTF-8 and decodes to U+FFFD instead of failing the parse.
    EXPECT_EQ(decodedString("\"a\xFF" "b\""), QStringLiteral("a\uFFFDb"));
    EXPECT_EQ(decodedString("\"\\u0000\"").size(), 1);
}

TEST(SpanJsonParse, MemberFindsTheLastOfDuplicateKeys) {
    const QByteArray text = "{\"a\":1,\"a\":2,\"hoo\\u006bs\":{}}";
    const JSONSpanValue root = parsed(text);
    ASSERT_EQ(root.object()->members.size(), 3u);
    const JSONSpanValue* a = root.member("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(text.mid(a->start, a->end - a->start), "2");
    ASSERT_NE(root.member("hooks"), nullptr);
    EXPECT_TRUE(root.member("hooks")->isObject());
    EXPECT_EQ(root.member("b"), nullptr);
    EXPECT_EQ(parsed("[1]").member("a"), nullptr);
}

TEST(SpanJsonLayout, Detection) {
    struct Case {
        QByteArray text;
        JSONLayout layout;
    };
    // The text counts as pretty only when a line break stands before the first member, so a break
    // after the first comma still means compact. The unit is the indent of that first member.
    // Where there is none to measure, as with an unindented key, an empty object or an array root,
    // the result is pretty with two spaces.
    const Case cases[] = {
        {"{\"a\":1}", {false, ""}},
        {"{ \"a\": 1,\n  \"b\": 2 }", {false, ""}},
        {"{\n\t\"a\": 1\n}", {true, "\t"}},
        {"{\n    \"a\": 1\n}", {true, "    "}},
        {"{\r\n  \"a\": 1\r\n}", {true, "  "}},
        {"{\n\"a\": 1\n}", {true, "  "}},
        {"{}", {true, "  "}},
        {"[1]", {true, "  "}},
    };
    for (const Case& c : cases) {
        const JSONSpanValue root = parsed(c.text);
        EXPECT_EQ(JSONSpanValue::detectLayout(root, c.text), c.layout) << c.text.toStdString();
    }
}

TEST(SpanJsonOut, RenderAndEscape) {
    const JSONLayout compact{false, ""};
    const JSONLayout pretty{true, "  "};
    EXPECT_EQ(JSONOut::object({}).render(0, compact), "{}");
    EXPECT_EQ(JSONOut::object({}).render(3, pretty), "{}");
    EXPECT_EQ(JSONOut::array({}).render(2, pretty), "[]");
    EXPECT_EQ(JSONOut::object({{"a", JSONOut::integer(5)}}).render(0, compact), "{ \"a\": 5 }");
    const JSONOut nested = JSONOut::object({{"a", JSONOut::integer(1)}, {"b", JSONOut::array({JSONOut::integer(2)})}});
    EXPECT_EQ(nested.render(0, compact), "{ \"a\": 1, \"b\": [ 2 ] }");
    // The level is that of the container itself. At level 1 with two spaces its members get four,
    // the nested element six and the closing brace two. The first brace gets no indent, since the
    // caller's text already stands before it.
    EXPECT_EQ(nested.render(1, pretty), "{\n    \"a\": 1,\n    \"b\": [\n      2\n    ]\n  }");
    EXPECT_EQ(JSONOut::array({JSONOut::integer(-7), JSONOut::string("x")}).render(0, {true, "\t"}),
              "[\n\t-7,\n\t\"x\"\n]");
    // Duplicate keys are written as given.
    EXPECT_EQ(JSONOut::object({{"k", JSONOut::integer(1)}, {"k", JSONOut::integer(2)}}).render(0, compact),
              "{ \"k\": 1, \"k\": 2 }");

    // Quotes, backslashes and control characters below 0x20 are escaped, with lowercase hex where
    // there is no short form. The slash, 0x7F and characters outside ASCII are written as they
    // are.
    EXPECT_EQ(JSONOut::escaped(QStringLiteral("a\"b\\c/d\te\nf\rg\x01h\x1F\x7F" "é😀")),
              QStringLiteral("\"a\\\"b\\\\c/d\\te\\nf\\rg\\u0001h\\u001f\x7F" "é😀\""));
}

TEST(SpanJsonSplice, Append) {
    const JSONLayout pretty{true, "  "};
    // An empty pretty array at level 2: item prefix of level 3, closing prefix of level 2.
    const QByteArray emptyArray = "[]";
    const JSONSplice intoEmpty = parsed(emptyArray).appendSplice("1", 2, pretty);
    EXPECT_EQ(intoEmpty.offset, 1);
    EXPECT_EQ(intoEmpty.text, "\n      1\n    ");

    // What stood between the brackets stays behind the new text.
    const QByteArray spaced = "{ }";
    // The inserted text brings a space on each side of the member, and the old space stays behind
    // it, hence two spaces before the brace.
    EXPECT_EQ(spliced(spaced, parsed(spaced).appendSplice("\"a\": 1", 0, {false, ""})), "{ \"a\": 1  }");

    // In a filled container only a comma, the line break and indent and the new member go in after
    // the last member. The line break before the closing brace is the one already there.
    const QByteArray filled = "{\n  \"a\": 1\n}\n";
    EXPECT_EQ(spliced(filled, parsed(filled).appendSplice("\"b\": 2", 0, pretty)),
              "{\n  \"a\": 1,\n  \"b\": 2\n}\n");
    const QByteArray compactArray = "[1, 2]";
    EXPECT_EQ(spliced(compactArray, parsed(compactArray).appendSplice("3", 0, {false, ""})), "[1, 2, 3]");
}

TEST(SpanJsonSplice, Removal) {
    const JSONLayout compact{false, ""};
    const JSONLayout pretty{true, "  "};
    struct Case {
        QByteArray text;
        qsizetype index;
        int level;
        JSONLayout layout;
        QByteArray expected;
    };
    // One comma has to go with the item: the following one for a first item, the preceding one for
    // a last item. Removing the only item also takes the padding that appendSplice would have
    // written, so {} comes back. Further whitespace stays, as the extra blank line in {\n  "a":
    // 1\n\n} shows: it leaves {\n}. A carriage return with its line feed goes as one break.
    const Case cases[] = {
        {"[ 1 ]", 0, 0, compact, "[]"},
        {"[1, 2, 3]", 1, 0, compact, "[1, 3]"},
        {"[1, 2, 3]", 0, 0, compact, "[2, 3]"},
        {"[1, 2, 3]", 2, 0, compact, "[1, 2]"},
        {"{\"a\": 1, \"b\": 2}", 1, 0, compact, "{\"a\": 1}"},
        {"{\"a\": 1, \"b\": 2}", 0, 0, compact, "{\"b\": 2}"},
        {"{\n  \"a\": 1\n}", 0, 0, pretty, "{}"},
        {"{\n  \"a\": 1\n\n}", 0, 0, pretty, "{\n}"},
        {"{\n  \"a\": 1,\n  \"b\": [\n    2\n  ]\n}", 1, 0, pretty, "{\n  \"a\": 1\n}"},
        {"[\r\n  1\r\n]", 0, 0, pretty, "[]"},
    };
    for (const Case& c : cases) {
        const JSONSpanValue root = parsed(c.text);
        EXPECT_EQ(cut(c.text, root.removalRange(c.index, c.level, c.layout, c.text)), c.expected)
            << c.text.toStdString() << " index " << c.index;
    }
}

}  // namespace
}  // namespace orbly
