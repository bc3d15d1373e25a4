/*
 * Pins the exact bytes writeJson produces from nlohmann::json values, and the errors that
 * writeJson and parseJson return. The writer tests cover layout, escaping, key order, number text
 * and refused values; the parser tests cover refused text, the place an error names and the
 * nesting limit. One test feeds the writer's output back through the parser under several option
 * sets. The last tests read typed members from a parsed object through getters that return an
 * empty optional on a mismatch. Both directions report a JsonError, whose writing flag tells them
 * apart.
 */
#include "kit/foundation/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace orbly {
namespace {

using nlohmann::json;

// Doubles, empty containers at several levels, every kind of escape, nesting.
json goldenValue() {
    // nlohmann reads a brace list of pairs that start with a string as an object, so arrays are
    // spelled out with json::array. The members stand in the order s, b, e, a, while the expected
    // text has a, b, e, s, so key sorting is checked too.
    return json{
        {"s", "q\"b\\s/n\nt\tc\x01\xC3\xA9\xF0\x9F\x98\x80"},
        {"b", json::array({1, -2, 1.5, 0.1, 1e20, 200.0, json::object(), json::array()})},
        {"e", json::object()},
        {"a", json{{"z", true}, {"n", nullptr}, {"x", json::array({json::array()})}, {"url", "https://x.org/a"}}},
    };
}

struct GoldenCase {
    bool pretty;
    bool escapeSlashes;
    // Compared byte for byte, including line breaks and indentation.
    const char* expected;
};

// Covers the four combinations of the two switches. The pretty layout indents by two spaces, puts
// a space on both sides of the colon and keeps empty containers closed on one line. Slashes are
// escaped in values at any depth when asked for, as in both "url" and "s".
const GoldenCase kGoldenCases[] = {
    {false, false,
     R"({"a":{"n":null,"url":"https://x.org/a","x":[[]],"z":true},"b":[1,-2,1.5,0.1,1e+20,200,{},[]],"e":{},"s":"q\"b\\s/n\nt\tc\u0001é😀"})"},
    {false, true,
     R"({"a":{"n":null,"url":"https:\/\/x.org\/a","x":[[]],"z":true},"b":[1,-2,1.5,0.1,1e+20,200,{},[]],"e":{},"s":"q\"b\\s\/n\nt\tc\u0001é😀"})"},
    {true, false, R"({
  "a" : {
    "n" : null,
    "url" : "https://x.org/a",
    "x" : [
      []
    ],
    "z" : true
  },
  "b" : [
    1,
    -2,
    1.5,
    0.1,
    1e+20,
    200,
    {},
    []
  ],
  "e" : {},
  "s" : "q\"b\\s/n\nt\tc\u0001é😀"
})"},
    {true, true, R"({
  "a" : {
    "n" : null,
    "url" : "https:\/\/x.org\/a",
    "x" : [
      []
    ],
    "z" : true
  },
  "b" : [
    1,
    -2,
    1.5,
    0.1,
    1e+20,
    200,
    {},
    []
  ],
  "e" : {},
  "s" : "q\"b\\s\/n\nt\tc\u0001é😀"
})"},
};

TEST(JsonWriter, GoldenBytesForEverySwitchCombination) {
    for (const auto& c : kGoldenCases) {
        // Names the failing combination, which the long expected text would not make plain.
        SCOPED_TRACE(::testing::Message() << "pretty=" << c.pretty << " escapeSlashes=" << c.escapeSlashes);
        const auto written = writeJson(goldenValue(), {.pretty = c.pretty, .escapeSlashes = c.escapeSlashes});
        // Stops here on an error, since the next line dereferences the result.
        ASSERT_TRUE(written.has_value()) << written.error().description();
        EXPECT_EQ(*written, c.expected);
    }
}

TEST(JsonWriter, EscapesEveryControlCharacterAndNothingElse) {
    const struct {
        std::string in;
        const char* out;
    } cases[] = {
        {std::string("\0", 1), R"("\u0000")"},
        {"\x1f", R"("\u001f")"},
        {"\b\f\r", R"("\b\f\r")"},
        {"\x7f", "\"\x7f\""},
        {"\xE2\x80\xA8", "\"\xE2\x80\xA8\""},  // U+2028 stays raw
        {"<'>", R"("<'>")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(writeJson(json(c.in)).value(), c.out);
    }
}

// Code point order: upper case before lower, U+FF5E before U+1F600 (UTF-16 order would
// put the emoji's surrogates first).
TEST(JsonWriter, SortsKeysByCodePoint) {
    json object;
    // The keys go in as the exact reverse of the expected output, so keeping insertion order would
    // fail.
    for (const char* key : {"\xF0\x9F\x98\x80", "\xEF\xBD\x9E", "\xC3\xA9", "~", "z", "b", "ab", "a", "B", ""}) {
        object[key] = 0;
    }
    // Comparing UTF-8 as unsigned bytes gives code point order: EF BD 9E comes before F0 9F 98 80.
    EXPECT_EQ(writeJson(object).value(),
              "{\"\":0,\"B\":0,\"a\":0,\"ab\":0,\"b\":0,\"z\":0,\"~\":0,\"\xC3\xA9\":0,"
              "\"\xEF\xBD\x9E\":0,\"\xF0\x9F\x98\x80\":0}");
}

TEST(JsonWriter, WritesNumbers) {
    const struct {
        json value;
        const char* plain;
        // The kept fraction adds ".0" just where a double's text has neither a point nor an
        // exponent: 200.0 gives "200.0", while 1e+20 and 1.5 stay as they are.
        const char* withFraction;
    } cases[] = {
        {200.0, "200", "200.0"},
        {-3.0, "-3", "-3.0"},
        {0.0, "0", "0.0"},
        {-0.0, "-0", "-0.0"},
        {1.5, "1.5", "1.5"},
        {0.1, "0.1", "0.1"},
        {1.0 / 3.0, "0.3333333333333333", "0.3333333333333333"},
        {1e20, "1e+20", "1e+20"},
        {1e-7, "1e-07", "1e-07"},
        {5e-324, "5e-324", "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308", "1.7976931348623157e+308"},
        {200, "200", "200"},  // integers never get a fraction
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808", "-9223372036854775808"},
        {std::numeric_limits<std::uint64_t>::max(), "18446744073709551615", "18446744073709551615"},
    };
    // The table also holds the extremes: the smallest and largest doubles must come out in a short
    // form, the negative zero must keep its sign, and the largest uint64 must not pass through a
    // signed type.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(writeJson(c.value).value(), c.plain);
        EXPECT_EQ(writeJson(c.value, {.keepDoubleFraction = true}).value(), c.withFraction);
    }
}

TEST(JsonWriter, KeptFractionReadsBackAsDouble) {
    const auto text = writeJson(json{{"d", 200.0}}, {.keepDoubleFraction = true}).value();
    // Checks the type and not the value, because nlohmann treats 200 and 200.0 as equal and a
    // comparison would not notice the loss.
    EXPECT_TRUE(parseJson(text).value()["d"].is_number_float());
}

TEST(JsonWriter, RefusesWhatJsonCannotCarryAndSaysWhere) {
    // The byte C3 opens a two-byte UTF-8 sequence that never gets its second byte.
    const std::string bad = "ok\xC3";
    const struct {
        json value;
        JsonError::Kind kind;
        // A JSON Pointer to the refused value, empty for the root. Inside a key, / is written ~1
        // and ~ is written ~0, so "b/c~" becomes b~1c~0. If the key itself is the fault, its bad
        // bytes appear in the pointer as they are.
        const char* pointer;
    } cases[] = {
        {json(bad), JsonError::Kind::invalidString, ""},
        {json{{"a", json::array({1, json{{"b/c~", bad}}})}}, JsonError::Kind::invalidString, "/a/1/b~1c~0"},
        {json{{bad, 1}}, JsonError::Kind::invalidString, "/ok\xC3"},
        {json{{"x", std::nan("")}}, JsonError::Kind::notFinite, "/x"},
        {json::array({std::numeric_limits<double>::infinity()}), JsonError::Kind::notFinite, "/0"},
        {json::array({-std::numeric_limits<double>::infinity()}), JsonError::Kind::notFinite, "/0"},
        {json{{"bin", json::binary({1, 2})}}, JsonError::Kind::unsupportedValue, "/bin"},
    };
    for (const auto& c : cases) {
        // Both layouts have to refuse the same value with the same kind and place.
        for (const bool pretty : {false, true}) {
            const auto written = writeJson(c.value, {.pretty = pretty});
            ASSERT_FALSE(written.has_value()) << *written;
            EXPECT_EQ(written.error().kind, c.kind);
            EXPECT_EQ(written.error().pointer, c.pointer);
            EXPECT_TRUE(written.error().writing);
        }
    }
    EXPECT_EQ(writeJson(json{{"x", std::nan("")}}).error().description(),
              "cannot write JSON at /x: number is not finite");
}

json nested(std::size_t depth) {
    // The innermost array is already the first level, so the loop adds depth - 1 more; a depth of
    // 0 gives one level as well.
    json value = json::array();
    for (std::size_t i = 1; i < depth; ++i) {
        value = json::array({std::move(value)});
    }
    return value;
}

TEST(JsonWriter, RefusesValuesNestedTooDeep) {
    // The limit itself is allowed, and one level more is refused.
    EXPECT_TRUE(writeJson(nested(kMaxJsonDepth)).has_value());
    const auto tooDeep = writeJson(nested(kMaxJsonDepth + 1));
    ASSERT_FALSE(tooDeep.has_value());
    EXPECT_EQ(tooDeep.error().kind, JsonError::Kind::tooDeep);
}

TEST(JsonWriter, RoundTripsThroughTheParser) {
    const json values[] = {
        nullptr,
        true,
        json::object(),
        json::array(),
        "",
        std::string("nul") + '\0' + "escapes \" \\ / \b\f\n\r\t\x1f \xC3\xA9 \xF0\x9F\x98\x80",
        0.1,
        -0.0,
        1e-300,
        5e-324,
        1e20,
        123456789.125,
        std::numeric_limits<double>::max(),
        std::numeric_limits<std::int64_t>::min(),
        std::numeric_limits<std::int64_t>::max(),
        std::numeric_limits<std::uint64_t>::max(),
        json{{"items", json::array({json{{"id", "A/B"}, {"n", 2.5}}, json::array({json::object()})})},
             {"version", 1}},
        nested(kMaxJsonDepth),
    };
    for (const auto& value : values) {
        // A bit mask: 1 is pretty, 2 is escaped slashes, 4 is the kept fraction. So 3 is the first
        // two together and 7 is all three.
        for (const int switches : {0, 1, 2, 3, 4, 7}) {
            const JsonWriteOptions options{.pretty = (switches & 1) != 0,
                                           .escapeSlashes = (switches & 2) != 0,
                                           .keepDoubleFraction = (switches & 4) != 0};
            const auto text = writeJson(value, options);
            ASSERT_TRUE(text.has_value()) << text.error().description();
            const auto back = parseJson(*text);
            ASSERT_TRUE(back.has_value()) << *text << ": " << back.error().description();
            // nlohmann compares numbers by value across types, so a double written as "200" and
            // read back as an integer would still count as equal.
            EXPECT_EQ(*back, value) << *text;
        }
    }
}

TEST(JsonParser, ReadsValidText) {
    EXPECT_EQ(parseJson(R"( {"a": [1, 2.5, "x\/y", "\u00e9\ud83d\ude00"]} )").value(),
              (json{{"a", json::array({1, 2.5, "x/y", "\xC3\xA9\xF0\x9F\x98\x80"})}}));
    // A leading UTF-8 byte order mark is skipped.
    EXPECT_EQ(parseJson("\xEF\xBB\xBF[]").value(), json::array());
    EXPECT_EQ(parseJson("\"top-level string\"").value(), json("top-level string"));
    // Duplicate keys: the last one wins.
    EXPECT_EQ(parseJson(R"({"a":1,"a":2})").value(), (json{{"a", 2}}));
}

TEST(JsonParser, RefusesBadTextWithoutThrowing) {
    const struct {
        // A std::string with an explicit length where the text holds a NUL, since a plain literal
        // would end there. The first such row has 18 bytes: 7 of valid JSON, the NUL, and 10 of
        // trailing text.
        std::string text;
        // An escaped lone surrogate is a syntax fault, because its text is valid UTF-8; the same
        // surrogate as raw bytes is notUtf8. The number 1e400 is well formed but exceeds the range
        // of a double.
        JsonError::Kind kind;
    } cases[] = {
        {"", JsonError::Kind::syntax},
        {"   ", JsonError::Kind::syntax},
        {"{", JsonError::Kind::syntax},
        {R"({"version": 1, "items": [)", JsonError::Kind::syntax},
        {"[1,]", JsonError::Kind::syntax},
        {"{} x", JsonError::Kind::syntax},
        {"{}{}", JsonError::Kind::syntax},
        {"{'a':1}", JsonError::Kind::syntax},
        {"[1] // note", JsonError::Kind::syntax},
        {"[NaN]", JsonError::Kind::syntax},
        {"[01]", JsonError::Kind::syntax},
        {"[\"tab\there\"]", JsonError::Kind::syntax},
        {R"(["\ud800"])", JsonError::Kind::syntax},
        {R"(["\x"])", JsonError::Kind::syntax},
        {"[\"\xFF\"]", JsonError::Kind::notUtf8},
        {"[\"\xC0\xAF\"]", JsonError::Kind::notUtf8},        // overlong "/"
        {"[\"\xED\xA0\x80\"]", JsonError::Kind::notUtf8},    // encoded surrogate
        {"[1]\xFF", JsonError::Kind::notUtf8},
        {"[1e400]", JsonError::Kind::numberOutOfRange},
        // nlohmann's reader would stop at a NUL byte and take what came before.
        {std::string("{\"a\":1}\0garbage{{{", 18), JsonError::Kind::syntax},
        {std::string("[1]\0", 4), JsonError::Kind::syntax},
        {std::string("[1,\0 2]", 7), JsonError::Kind::syntax},
        {std::string("[\"a\0b\"]", 7), JsonError::Kind::syntax},
        {std::string(kMaxJsonDepth + 1, '['), JsonError::Kind::tooDeep},
        {std::string(1000000, '{'), JsonError::Kind::tooDeep},
    };
    // The row with a million open braces has to come back as an ordinary tooDeep error; a reader
    // that recursed for each brace could run out of stack.
    for (const auto& c : cases) {
        // Cuts the trace short, as some of the texts are very long.
        SCOPED_TRACE(c.text.substr(0, 40));
        const auto parsed = parseJson(c.text);
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(parsed.error().kind, c.kind) << parsed.error().description();
        EXPECT_FALSE(parsed.error().writing);
    }
}

TEST(JsonParser, ErrorsSayWhere) {
    const auto truncated = parseJson("[1,");
    ASSERT_FALSE(truncated.has_value());
    // Offsets count from 1, and an unexpected end is placed one past the last byte: three bytes of
    // text give 4.
    EXPECT_EQ(truncated.error().offset, 4u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix check
    // that leaves the parser's wording open.
    EXPECT_EQ(truncated.error().description().rfind("invalid JSON at byte 4: ", 0), 0u)
        << truncated.error().description();

    const auto badByte = parseJson("[\"ab\xFF\"]");
    ASSERT_FALSE(badByte.has_value());
    // Four valid bytes come first, so the bad one is the fifth.
    EXPECT_EQ(badByte.error().offset, 5u);
    EXPECT_EQ(badByte.error().description(), "invalid JSON at byte 5: text is not valid UTF-8");

    const auto deep = parseJson("[" + std::string(kMaxJsonDepth, '[') + "]");
    ASSERT_FALSE(deep.has_value());
    // One bracket plus 512 more: the 513th opens the level that is too deep, and the error points
    // at that bracket.
    EXPECT_EQ(deep.error().offset, kMaxJsonDepth + 1);
    EXPECT_EQ(deep.error().description(), "invalid JSON at byte 513: nested deeper than 512 levels");
}

TEST(JsonParser, ErrorsGivePlaceAndKindButNeverTheText) {
    // A made-up token placed in the bad input, to check that an error message does not repeat it.
    const std::string secret = "sk-proj-Zq81tXbW0c9e";
    const struct {
        std::string text;
        // Points at the byte where reading failed. An unclosed string of 30 bytes in all gives 31,
        // one past the end; the unquoted token starts at byte 10; the number that is too large is
        // reported at its last character, 2 + 400 + 6 = 408.
        std::size_t offset;
        std::string description;
    } cases[] = {
        {R"({"token":")" + secret, 31, "invalid JSON at byte 31: syntax error while parsing value - invalid string: "
                                       "missing closing quote"},
        {R"({"token":)" + secret + "}", 10, "invalid JSON at byte 10: syntax error while parsing value - "
                                            "invalid literal"},
        {R"({")" + secret + R"(" 1})", 25, "invalid JSON at byte 25: syntax error while parsing object separator - "
                                           "unexpected number literal; expected ':'"},
        {"[1" + std::string(400, '7') + "e99999]", 408, "invalid JSON at byte 408: number out of range"},
        {std::string("{\"a\":1}\0", 8) + secret, 8, "invalid JSON at byte 8: unexpected NUL byte"},
        {std::string("{\"a\":\0}", 7) + secret, 6, "invalid JSON at byte 6: unexpected NUL byte"},
        // An earlier fault is the one reported.
        {std::string("{\"a\" 1}\0", 8) + secret, 6, "invalid JSON at byte 6: syntax error while parsing object "
                                                      "separator - unexpected number literal; expected ':'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        const auto parsed = parseJson(c.text);
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(parsed.error().offset, c.offset);
        EXPECT_EQ(parsed.error().description(), c.description);
        // nlohmann's own messages quote the last token read, which could carry user data into a
        // log. These two checks look for a piece of the token and of the long number.
        EXPECT_EQ(parsed.error().description().find("Zq81"), std::string::npos);
        EXPECT_EQ(parsed.error().description().find("777"), std::string::npos);
    }
}

TEST(JsonParser, DepthCountsOnlyRealNesting) {
    // At the limit, and brackets inside strings (with escaped quotes) do not count.
    EXPECT_TRUE(parseJson(std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']')).has_value());
    // Well above the limit, so counting brackets inside strings would refuse the text. The escaped
    // quote in front catches a scan that takes it for the end of the string; the second use puts
    // the brackets into a key.
    const std::string brackets(2000, '[');
    EXPECT_TRUE(parseJson("[\"\\\"" + brackets + "\", {\"" + brackets + "\": 1}]").has_value());
}

TEST(JsonGetters, ReadOnlyTheirOwnJsonType) {
    // The numbers sit on the edges of int64: minFloat is exactly its smallest value and pastMax is
    // one above its largest.
    const json object = parseJson(R"({
        "s": "x", "sTrue": "true", "t": true, "one": 1, "half": 1.5, "whole": 5.0,
        "exp": 1e3, "neg": -3, "big": 18446744073709551615, "huge": 1e300,
        "minFloat": -9223372036854775808.0, "pastMax": 9223372036854775808.0,
        "o": {"k": 1}, "a": [1], "nil": null})").value();

    EXPECT_EQ(jsonString(object, "s"), "x");
    EXPECT_EQ(jsonString(object, "one"), std::nullopt);
    EXPECT_EQ(jsonString(object, "nil"), std::nullopt);
    EXPECT_EQ(jsonString(object, "absent"), std::nullopt);

    EXPECT_EQ(jsonBool(object, "t"), true);
    EXPECT_EQ(jsonBool(object, "sTrue"), std::nullopt);
    // A number is not read as a boolean, even when it is 1.
    EXPECT_EQ(jsonBool(object, "one"), std::nullopt);

    EXPECT_EQ(jsonDouble(object, "half"), 1.5);
    // Integers widen to double, while strings and booleans are not converted.
    EXPECT_EQ(jsonDouble(object, "one"), 1.0);
    EXPECT_EQ(jsonDouble(object, "big"), 18446744073709551615.0);
    EXPECT_EQ(jsonDouble(object, "s"), std::nullopt);
    EXPECT_EQ(jsonDouble(object, "t"), std::nullopt);

    const struct {
        const char* key;
        // A double is accepted when it is whole and in range, so 5.0 gives 5 and 1e3 gives 1000.
        // The largest int64 rounds up to 9223372036854775808.0 as a double, so a range check that
        // allowed equality with it would let pastMax through.
        std::optional<std::int64_t> expected;
    } ints[] = {
        {"one", 1},
        {"neg", -3},
        {"whole", 5},
        {"exp", 1000},
        {"minFloat", std::numeric_limits<std::int64_t>::min()},
        {"half", std::nullopt},
        {"big", std::nullopt},
        {"huge", std::nullopt},
        {"pastMax", std::nullopt},
        {"s", std::nullopt},
        {"t", std::nullopt},
    };
    for (const auto& c : ints) {
        EXPECT_EQ(jsonInt64(object, c.key), c.expected) << c.key;
    }

    EXPECT_EQ(jsonObject(object, "o"), (json{{"k", 1}}));
    // An array is not taken for an object, nor an object for an array further down.
    EXPECT_EQ(jsonObject(object, "a"), std::nullopt);
    EXPECT_EQ(jsonArray(object, "a"), json::array({1}));
    EXPECT_EQ(jsonArray(object, "o"), std::nullopt);
}

TEST(JsonGetters, AreSafeOnValuesThatAreNotObjects) {
    // nlohmann's own operator[] with a string key throws on a const value that is not an object,
    // whereas the getters have to return an empty optional. The array and the string both hold
    // "s", which must not be mistaken for a member of that name.
    for (const json& notObject : {json(nullptr), json::array({"s"}), json("s"), json(3)}) {
        EXPECT_EQ(jsonString(notObject, "s"), std::nullopt);
        EXPECT_EQ(jsonInt64(notObject, "s"), std::nullopt);
        EXPECT_EQ(jsonArray(notObject, "s"), std::nullopt);
    }
}

}  // namespace
}  // namespace orbly
