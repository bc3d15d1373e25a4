/*
 * Covers the rule-based side of dictation: the tone rules for each mode, the cleanup of token
 * lists, the pipeline's empty results and the JSON form of its options. The token and tone tests
 * compare whole values against tables, so a change to one rule shows up as one failing row. The
 * JSON tests fix the exact text written and then read it back, including which error a damaged
 * object gives.
 */
#include "kit/dictation/dictation_locale.h"
#include "kit/dictation/dictation_stages.h"
#include "kit/dictation/dictation_text_pipeline.h"
#include "kit/foundation/json.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using T = DictationToken;

TEST(DictationToneRules, TableAndNeutral) {
    using F = DictationToneRules::FinalPunctuation;
    // The rules are filled in by position, so inserting or reordering a bool field would silently
    // shift the meaning of these rows. Casual differs from neutral only in its final punctuation:
    // dropPeriod instead of keep.
    const struct {
        DictationMode mode;
        DictationToneRules rules;
    } rows[] = {
        {DictationMode::casual, {false, F::dropPeriod, true, false, false}},
        {DictationMode::formal, {true, F::ensure, true, true, false}},
        {DictationMode::prompt, {false, F::keep, false, false, true}},
        {DictationMode::plain, {true, F::ensure, true, false, false}},
    };
    for (const auto& row : rows) {
        const auto rules = DictationToneRules::forMode(row.mode);
        EXPECT_EQ(rules, row.rules) << int(row.mode);
        EXPECT_NE(rules, DictationToneRules::neutral()) << int(row.mode);
        EXPECT_FALSE(rules.emailLayout && rules.numberedSteps);
    }
    EXPECT_EQ(DictationToneRules::neutral(), (DictationToneRules{false, F::keep, true, false, false}));
    // Changing this one field in a copy must break equality, which shows that the comparison
    // includes the final punctuation.
    auto ensured = DictationToneRules::forMode(DictationMode::plain);
    ensured.finalPunctuation = F::keep;
    EXPECT_NE(ensured, DictationToneRules::forMode(DictationMode::plain));
}

// Where marks collide the stronger one survives in either order: a period beats a comma, and "?"
// stays ahead of a following period. Of two neighbouring line breaks the larger count wins, so 1
// and 2 become 2, not 3. Removals can cascade: in the last row the empty list marker goes first,
// which leaves the line break at the end, so that goes too.
TEST(DictationStagesCleanup, MergesAndDrops) {
    const struct {
        DictationTokens in;
        DictationTokens out;
    } cases[] = {
        {{T::word("a"), T::punct(","), T::punct(".")}, {T::word("a"), T::punct(".")}},
        {{T::word("a"), T::punct("."), T::punct(",")}, {T::word("a"), T::punct(".")}},
        {{T::word("a"), T::punct("?"), T::punct(".")}, {T::word("a"), T::punct("?")}},
        {{T::word("a"), T::punct(","), T::punct("!")}, {T::word("a"), T::punct("!")}},
        {{T::word("a"), T::open("("), T::punct(",")}, {T::word("a"), T::open("(")}},
        {{T::word("a"), T::punct("\u2014"), T::punct(",")}, {T::word("a"), T::punct("\u2014"), T::punct(",")}},
        {{T::word("a"), T::lineBreak(1), T::lineBreak(2), T::word("b")}, {T::word("a"), T::lineBreak(2), T::word("b")}},
        {{T::word("a"), T::listMarker("-"), T::lineBreak(1), T::word("b")},
         {T::word("a"), T::lineBreak(1), T::word("b")}},
        {{T::word("a"), T::lineBreak(2), T::listMarker("-"), T::lineBreak(1), T::word("b")},
         {T::word("a"), T::lineBreak(2), T::word("b")}},
        {{T::punct(","), T::word("a")}, {T::word("a")}},
        {{T::lineBreak(1), T::word("a")}, {T::word("a")}},
        {{T::punct("-"), T::word("a")}, {T::word("a")}},
        {{T::word("a"), T::listMarker("-")}, {T::word("a")}},
        {{T::word("a"), T::lineBreak(2)}, {T::word("a")}},
        {{T::word("a"), T::lineBreak(1), T::listMarker("-")}, {T::word("a")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DictationStages::cleanup(c.in), c.out) << T::render(c.in).toStdString();
    }
}

TEST(DictationTextPipeline, NothingHeardOrNothingSaidGivesEmptyText) {
    DictationPipelineOptions options;
    options.spokenCommands = options.removeFillers = options.selfCorrection = options.toneRules = true;
    const DictationTextPipeline pipeline(options);
    // The last argument is false here, and that alone empties the result although the text has
    // words. The next call passes true, but its text is only white space.
    EXPECT_EQ(pipeline.run("hello there", DictationLocale(u"en-US"), DictationMode::plain, false), "");
    EXPECT_EQ(pipeline.run(" \n \t\n ", DictationLocale(u"en-US"), DictationMode::plain, true), "");
}

TEST(DictationPipelineOptions, JsonKeepsDeclarationOrderAndRequiresEveryKey) {
    DictationPipelineOptions options;
    options.spokenCommands = true;
    options.numbers = true;
    options.replacements = {{"brb", "be right back", false}};
    options.terms = {"GitHub", "Zoë"};
    const auto text = writeJson(options.encode());
    ASSERT_TRUE(text);
    // The keys follow the declaration order; sorted by name, "numbers" would come first. The "ë"
    // is written as it is, not as an escape.
    EXPECT_EQ(*text,
              R"({"spokenCommands":true,"removeFillers":false,"selfCorrection":false,"numbers":true,"toneRules":false,)"
              R"("replacements":[{"phrase":"brb","replacement":"be right back","caseSensitive":false}],)"
              R"("terms":["GitHub","Zoë"]})");
    const auto reread = DictationPipelineOptions::decode(*parseJson(*text));
    ASSERT_TRUE(reread);
    EXPECT_EQ(*reread, options);

    auto all = nlohmann::json::parse(R"({"spokenCommands":false,"removeFillers":false,"selfCorrection":false,
        "numbers":false,"toneRules":false,"replacements":[],"terms":[]})");
    EXPECT_EQ(DictationPipelineOptions::decode(all), DictationPipelineOptions::none());
    // The object is damaged one step at a time. "terms" is first missing, then a string where a
    // list belongs, and is then repaired so that only the replacements can fail. The error for the
    // nested object names just the inner key, "caseSensitive", without a path to it.
    all.erase("terms");
    EXPECT_EQ(DictationPipelineOptions::decode(all).error(), (CallCodingError{CallCodingError::Kind::missing, "terms"}));
    all["terms"] = "GitHub";
    EXPECT_EQ(DictationPipelineOptions::decode(all).error().kind, CallCodingError::Kind::wrongType);
    all["terms"] = nlohmann::json::array();
    all["replacements"] = nlohmann::json::parse(R"([{"phrase":"a","replacement":"b"}])");
    EXPECT_EQ(DictationPipelineOptions::decode(all).error(),
              (CallCodingError{CallCodingError::Kind::missing, "caseSensitive"}));
}

TEST(DictationReplacement, JsonGolden) {
    const DictationReplacement r{"a/b", "\"x\"", true};
    // Quotes inside a value are escaped but the slash is not. The pretty form indents by two
    // spaces and puts a space on both sides of the colon, so any change of writer that alters
    // spacing fails here.
    EXPECT_EQ(*writeJson(r.encode()), R"({"phrase":"a/b","replacement":"\"x\"","caseSensitive":true})");
    EXPECT_EQ(*writeJson(r.encode(), {.pretty = true}),
              "{\n  \"phrase\" : \"a/b\",\n  \"replacement\" : \"\\\"x\\\"\",\n  \"caseSensitive\" : true\n}");
    EXPECT_EQ(DictationReplacement::decode(nlohmann::json::parse(*writeJson(r.encode()))), r);
    // A number is not converted to text: the 1 given for "phrase" is reported as a wrong type.
    EXPECT_EQ(DictationReplacement::decode(nlohmann::json::parse(R"({"phrase":1,"replacement":"","caseSensitive":true})"))
                  .error()
                  .kind,
              CallCodingError::Kind::wrongType);
}

}  // namespace
}  // namespace orbly
