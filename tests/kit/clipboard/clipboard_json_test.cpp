#include "kit/clipboard/clipboard_json.h"

#include "clipboard_test_support.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

TEST(ClipboardJSONTest, Validity) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"{}", true},
        {"[]", true},
        {" \n\t{\"a\":1}\r\n ", true},
        {R"({"a":[1,2,{"b":null}],"c":{"d":[true,false]}})", true},
        {R"([-0.5e+10, 0, -0, 1E2, 12.25, "\u00e9\n\t\"\\\/"])", true},
        {"[\"caf\xC3\xA9\"]", true},
        {"[\"a\\tb\"]", true},
        {"1", false},
        {"\"text\"", false},
        {"true", false},
        {"", false},
        {"[1,]", false},
        {"{\"a\":1,}", false},
        {"{'a':1}", false},
        {"{\"a\":1 /* c */}", false},
        {"[+1]", false},
        {"[01]", false},
        {"[1.]", false},
        {"[.5]", false},
        {"[1e]", false},
        {"[TRUE]", false},
        {"[nul]", false},
        {"[\"a\tb\"]", false},
        {"[\"a\nb\"]", false},
        {"{}{}", false},
        {"[1] [2]", false},
        {"[1 2]", false},
        {"{\"a\"}", false},
        {"{\"a\":}", false},
        {"{,}", false},
        {"{]", false},
        {"[1]]", false},
        {"[[1]", false},
        {"[\"\\x\"]", false},
        {"[\"\\u12G4\"]", false},
        {"[\"abc]", false},
        {"[1, 2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ClipboardJSON::isValid(QString::fromUtf8(c.text)), c.valid);
        EXPECT_EQ(ClipboardJSON::isValid(std::string_view(c.text)), c.valid);
    }
}

TEST(ClipboardJSONTest, LooksLikeContainer) {
    EXPECT_TRUE(ClipboardJSON::looksLikeContainer(u"  [ nonsense ]\n"));
    EXPECT_TRUE(ClipboardJSON::looksLikeContainer(u"{x}"));
    EXPECT_FALSE(ClipboardJSON::looksLikeContainer(u"[1, 2"));
    EXPECT_FALSE(ClipboardJSON::looksLikeContainer(u"{]"));
    EXPECT_FALSE(ClipboardJSON::looksLikeContainer(u"["));
    EXPECT_FALSE(ClipboardJSON::looksLikeContainer(u"\u00A0[]"));
}

TEST(ClipboardJSONTest, PrettySortsKeysAndWritesEmptyContainersOnOneLine) {
    const auto pretty = ClipboardJSON::pretty(u"{\"b\":1,\"a\":[[],[[]],{}],\"c\":{\"d\":\"x : / y\",\"e\":1.5}}");
    ASSERT_TRUE(pretty);
    EXPECT_EQ(*pretty, QStringLiteral("{\n"
                                      "  \"a\": [\n"
                                      "    [],\n"
                                      "    [\n"
                                      "      []\n"
                                      "    ],\n"
                                      "    {}\n"
                                      "  ],\n"
                                      "  \"b\": 1,\n"
                                      "  \"c\": {\n"
                                      "    \"d\": \"x : / y\",\n"
                                      "    \"e\": 1.5\n"
                                      "  }\n"
                                      "}"));
    EXPECT_EQ(ClipboardJSON::pretty(u"[]"), QStringLiteral("[]"));
    EXPECT_EQ(ClipboardJSON::pretty(u"{\"k\":\"caf\u00E9\",\"k\":2}"), QStringLiteral("{\n  \"k\": 2\n}"));
    EXPECT_FALSE(ClipboardJSON::pretty(u"[1,]"));
}

TEST(ClipboardJSONTest, PrettyRefusesNestingTooDeepToRewriteSafely) {
    const QString deep = QString(5000, u'[') + QString(5000, u']');
    EXPECT_TRUE(ClipboardJSON::isValid(deep));
    EXPECT_FALSE(ClipboardJSON::pretty(deep));
    EXPECT_EQ(ClipboardJSON::minify(deep), deep);
}

TEST(ClipboardJSONTest, MinifyKeepsOrderNumbersAndStringSpaces) {
    EXPECT_EQ(ClipboardJSON::minify(u"{ \"b\" : \"x : y\" ,\n \"a\" : [ 1.50 , 2E3 ],\"q\":\"say \\\"hi \\\" \" }"),
              QStringLiteral("{\"b\":\"x : y\",\"a\":[1.50,2E3],\"q\":\"say \\\"hi \\\" \"}"));
    EXPECT_EQ(ClipboardJSON::minify(u"[\"back\\\\\", \" \"]"), QStringLiteral("[\"back\\\\\",\" \"]"));
    EXPECT_FALSE(ClipboardJSON::minify(u"{\"a\":01}"));
}

}  // namespace
}  // namespace orbly
