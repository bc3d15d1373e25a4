/*
 * Checks the text forms of UUIDs and of ISO 8601 times, each in both directions. Writing yields
 * one canonical spelling, reading accepts a few named variants and answers with an empty optional
 * for everything else, so the tables pair accepted spellings with near misses.
 */
#include "kit/foundation/iso8601.h"
#include "kit/foundation/uuid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace orbly {
namespace {

TEST(Uuid, WritesUpperCaseAndReadsEitherCase) {
    const auto parsed = Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->toString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(Uuid::parse(parsed->toString()), parsed);
    // Braces, missing hyphens, a non-hex digit, empty text and a wrong separator are each refused.
    for (const char* bad : {"{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}", "E621E1F8C36C495A93FC0C247A3E6E5F",
                            "E621E1F8-C36C-495A-93FC-0C247A3E6E5G", "", "E621E1F8-C36C-495A-93FC_0C247A3E6E5F"}) {
        EXPECT_FALSE(Uuid::parse(bad)) << bad;
    }
}

TEST(Uuid, RandomIsVersionFourAndUnique) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const Uuid uuid = Uuid::random();
        const std::string text = uuid.toString();
        // In the 8-4-4-4-12 layout, index 14 holds the version digit and index 19 the variant,
        // whose two fixed top bits leave only 8, 9, A or B.
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);
        EXPECT_TRUE(seen.insert(text).second);
    }
}

TEST(Iso8601, FormatsWholeSecondsInUtc) {
    // Fractions round down, not towards zero: -0.5 belongs to the last second of 1969.
    const struct {
        double seconds;
        const char* expected;
    } cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {1797397506.9, "2026-12-16T05:05:06Z"},
        {-0.5, "1969-12-31T23:59:59Z"},
        {951782400, "2000-02-29T00:00:00Z"},
        {-62135596800.0, "0001-01-01T00:00:00Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatIso8601(c.seconds), std::string(c.expected)) << c.seconds;
    }
    EXPECT_FALSE(formatIso8601(NAN));
    EXPECT_FALSE(formatIso8601(INFINITY));
    // About 31.7 million years, far beyond a four-digit year.
    EXPECT_FALSE(formatIso8601(1e15));
}

TEST(Iso8601, ParsesStrictly) {
    // Offsets are subtracted to reach UTC: 06:05:06+01:00 and 00:05:06-0500 are both 05:05:06Z. A
    // fraction is refused unless the option allows it, and 29 February must exist in the given
    // year.
    const struct {
        const char* text;
        std::optional<double> expected;
        bool fractions;
    } cases[] = {
        {"2026-12-16T05:05:06Z", 1797397506, false},
        {"2026-12-16T06:05:06+01:00", 1797397506, false},
        {"2026-12-16T00:05:06-0500", 1797397506, false},
        {"2026-12-16T05:05:06.250Z", std::nullopt, false},
        {"2026-12-16T05:05:06.250Z", 1797397506.25, true},
        {"2026-12-16T05:05:06", std::nullopt, false},
        {"2026-02-29T00:00:00Z", std::nullopt, false},
        {"2024-02-29T00:00:00Z", 1709164800, false},
        {"2026-12-16T24:00:00Z", std::nullopt, false},
        {"2026-12-16 05:05:06Z", std::nullopt, false},
        {"2026-12-16T05:05:06Zjunk", std::nullopt, false},
        {"", std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseIso8601(c.text, {.allowFractionalSeconds = c.fractions}), c.expected) << c.text;
    }
}

}  // namespace
}  // namespace orbly
