/*
 * Checks how many chips fit into a given room, and how byte counts are written in a standard and a
 * compact style.
 */
#include "kit/notch/byte_text.h"
#include "kit/notch/ear_strip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace orbly {
namespace {

TEST(EarStrip, FitsChipsIntoTheRoom) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        int count;
        double room;
        EarStrip expected;
    };
    // The expected values are chips shown, chips left over and width. One chip takes 46 and each
    // further one 28, so two need 74 and three 102. When three are wanted and fewer fit, 14 is
    // added: 74 + 14 = 88. That width is clipped to the room but never falls below 46, as rooms of
    // 50 and 10 show. Counts above three are treated as three.
    const Case cases[] = {
        {1, 0, {1, 0, 46}},
        {0, 500, {0, 0, 46}},
        {-4, 500, {0, 0, 46}},
        {2, 80, {2, 0, 74}},
        {2, 74, {2, 0, 74}},
        {2, 73.9, {1, 1, 46}},
        {3, 500, {3, 0, 102}},
        {3, 102, {3, 0, 102}},
        {3, 90, {2, 1, 88}},
        {3, 88, {2, 1, 88}},
        {3, 50, {1, 2, 50}},
        {3, 70, {1, 2, 60}},
        {3, 10, {1, 2, 46}},
        {7, 500, {3, 0, 102}},
        {7, 90, {2, 1, 88}},
        {3, nan, {3, 0, 102}},   // unknown room counts as the most there is
        {3, inf, {3, 0, 102}},
        {3, -inf, {1, 2, 46}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " in " << c.room);
        EXPECT_EQ(EarStrip::fit(c.count, 46, c.room), c.expected);
    }
}

TEST(ByteText, StandardStyle) {
    struct Case {
        std::int64_t bytes;
        const char* text;
    };
    // Steps are powers of 1000, with one decimal below 100 and none for a zero decimal. Terabytes
    // are the last unit, so larger values just grow in digits, and negative counts read as zero.
    const Case cases[] = {
        {-1, "0 B"},
        {0, "0 B"},
        {999, "999 B"},
        {1000, "1 KB"},
        {1500, "1.5 KB"},
        {99'949, "99.9 KB"},
        {99'950, "100 KB"},
        {512'000'000, "512 MB"},
        {999'949, "1000 KB"},  // rounds up, yet stays below the 999.95 step
        {999'950, "1 MB"},
        {5'000'000'000, "5 GB"},
        {99'900'000'000, "99.9 GB"},
        {3'000'000'000'000'000, "3000 TB"},
        {std::numeric_limits<std::int64_t>::min(), "0 B"},
        {std::numeric_limits<std::int64_t>::max(), "9223372 TB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ByteText::standard(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
    }
}

TEST(ByteText, CompactStyle) {
    struct Case {
        std::int64_t bytes;
        const char* text;
    };
    // The decimal is kept only below 10. The unit changes at 999.5, because 999'500 would
    // otherwise round to 1000K.
    const Case cases[] = {
        {-5, "0B"},
        {999, "999B"},
        {1000, "1K"},
        {1500, "1.5K"},
        {9950, "9.9K"},
        {10'000, "10K"},
        {512'000'000, "512M"},
        {999'499, "999K"},
        {999'500, "1M"},
        {9'900'000'000, "9.9G"},
        {3'000'000'000'000'000, "3000T"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ByteText::compact(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
    }
}

}  // namespace
}  // namespace orbly
