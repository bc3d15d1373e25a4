/*
 * Checks text-to-double parsing that accepts only a complete number and ignores the process
 * locale, and double-to-integer conversion that is defined for every input. One table of texts is
 * run twice, first in the locale the process has and then under a German one, and must give the
 * same results both times.
 */
#include "kit/foundation/c_number.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

namespace orbly {
namespace {

// An empty expectation means the text must be refused, not that it parses to zero.
struct DoubleCase {
    const char* text;
    std::optional<double> expected;
};

void expectParses(const DoubleCase& c) {
    SCOPED_TRACE(c.text);
    const auto value = parseCDouble(c.text);
    ASSERT_EQ(value.has_value(), c.expected.has_value());
    if (c.expected) {
        // NaN is unequal even to itself, so the comparison below would fail on a correct result.
        if (std::isnan(*c.expected)) {
            EXPECT_TRUE(std::isnan(*value));
        } else {
            EXPECT_EQ(*value, *c.expected);
        }
    }
}

const DoubleCase kDoubleCases[] = {
    {"1.5", 1.5},
    {"-2.25", -2.25},
    {"+3", 3.0},
    {"0x10", 16.0},
    {"1e3", 1000.0},
    {"inf", std::numeric_limits<double>::infinity()},
    {"-Infinity", -std::numeric_limits<double>::infinity()},
    {"nan", std::numeric_limits<double>::quiet_NaN()},
    {" 1", std::nullopt},
    {"1 ", std::nullopt},
    {"1e3x", std::nullopt},
    {"1,5", std::nullopt},
    {"", std::nullopt},
    {"-", std::nullopt},
    {"abc", std::nullopt},
};

TEST(CNumber, ParsesWholeTextInCLocale) {
    for (const auto& c : kDoubleCases) {
        expectParses(c);
    }
    // An octal escape takes at most three digits, so this is '1', a nul and '2'. A parser that
    // stopped at the nul would wrongly accept it as 1.
    EXPECT_FALSE(parseCDouble(std::string_view("1\0002", 3)).has_value());
}

// A German numeric locale makes plain strtod read "1,5"; ours must not change.
TEST(CNumber, IgnoresProcessLocale) {
    const char* name = "de_DE.UTF-8";
    // When the system lacks the locale, it is built into a temporary folder. LOCPATH must name
    // that folder before the second attempt, since the C library searches there.
    if (!std::setlocale(LC_NUMERIC, name)) {
        const auto dir = std::filesystem::temp_directory_path() / "orbly-test-locales";
        std::filesystem::create_directories(dir);
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + (dir / name).string() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << "localedef could not build " << name;
        ::setenv("LOCPATH", dir.c_str(), 1);
        ASSERT_NE(std::setlocale(LC_NUMERIC, name), nullptr);
    }
    // Without this check the second pass could run in an ordinary locale and succeed without
    // testing anything.
    ASSERT_EQ(std::strtod("1,5", nullptr), 1.5) << "the German locale is not in effect";
    for (const auto& c : kDoubleCases) {
        expectParses(c);
    }
    // The locale belongs to the whole process, so tests that run later would otherwise inherit it.
    std::setlocale(LC_NUMERIC, "C");
}

// Fractions are cut towards zero and finite values beyond the range stop at its ends. The value
// 9223372036854775808.0 is one past the largest integer, where a plain cast would be undefined.
// Infinities give 0 like NaN, not an end of the range.
TEST(CNumber, SaturatingConversion) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    const struct {
        double value;
        std::int64_t expected;
    } cases[] = {
        {1.9, 1},
        {-1.9, -1},
        {0.0, 0},
        {1e300, max},
        {-1e300, min},
        {9223372036854775808.0, max},
        {-9223372036854775808.0, min},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
        {-std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(saturatingInt64(c.value), c.expected) << c.value;
    }
    // The product 6e19 does not fit 64 bits, so it saturates first and is then cut to 1440. NaN
    // lands on the lower bound, 3 in the last case.
    EXPECT_EQ(clampedInt64(1e18 * 60, 0, 1440), 1440);
    EXPECT_EQ(clampedInt64(-5, 0, 1440), 0);
    EXPECT_EQ(clampedInt64(std::numeric_limits<double>::quiet_NaN(), 3, 9), 3);
}

}  // namespace
}  // namespace orbly
