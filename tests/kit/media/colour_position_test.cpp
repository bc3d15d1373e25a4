/*
 * Checks the numeric side of a media display: colours taken from artwork and made readable on
 * black, bar heights for a waveform, and a playback position carried forward from a snapshot. Much
 * of it concerns input that arithmetic handles badly, such as NaN, infinity, negative sizes and
 * products that overflow. Times are passed in as plain numbers, so the results do not depend on a
 * clock.
 */
#include "kit/media/dominant_color.h"
#include "kit/media/playback_position.h"
#include "kit/media/rgb_color.h"
#include "kit/media/waveform.h"

#include "tests/kit/media/media_text_support.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <limits>

namespace orbly {
namespace {

// NaN compares false with everything, itself included, so a clamp made of plain comparisons can
// let it through. That is why it gets its own cases below.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The default tolerance suits expected values written to three decimals; exact conversions pass a
// tighter one.
void expectColor(const RGBColor& color, double red, double green, double blue, double tolerance = 1e-3) {
    EXPECT_NEAR(color.red, red, tolerance);
    EXPECT_NEAR(color.green, green, tolerance);
    EXPECT_NEAR(color.blue, blue, tolerance);
}

// Finite channels clamp to 0 to 1, but NaN and both infinities become 0, so +infinity does not
// turn into full brightness.
TEST(RGBColor, ClampsAndConverts) {
    EXPECT_EQ(RGBColor(1.5, -0.2, kNaN), RGBColor(1, 0, 0));
    EXPECT_EQ(RGBColor(kInf, -kInf, 0.5), RGBColor(0, 0, 0.5));
    // The two zeros compare equal, so they must hash equal as well or a hash lookup could miss.
    EXPECT_EQ(qHash(RGBColor(-0.0, 0, 0)), qHash(RGBColor(0, 0, 0)));
    EXPECT_DOUBLE_EQ(RGBColor(0, 0, 0).contrastOnBlack(), 1);
    // The contrast ratio adds 0.05 to both luminances: white on black is 1.05 / 0.05 = 21, and
    // black on black is 1.
    EXPECT_DOUBLE_EQ(RGBColor(1, 1, 1).contrastOnBlack(), 21);

    // Grey has no hue and no spread between channels, so hue and saturation must come out as 0,
    // not as the result of a division by zero.
    const RGBColor::HSL grey = RGBColor(0.5, 0.5, 0.5).hsl();
    EXPECT_EQ(grey.hue, 0);
    EXPECT_EQ(grey.saturation, 0);
    EXPECT_EQ(grey.lightness, 0.5);
    expectColor(RGBColor::fromHSL(0, 1, 0.5), 1, 0, 0, 1e-12);
    expectColor(RGBColor::fromHSL(1.0 / 3, 1, 0.5), 0, 1, 0, 1e-12);
    const RGBColor::HSL blue = RGBColor(0, 0, 1).hsl();
    EXPECT_NEAR(blue.hue, 2.0 / 3, 1e-12);
    const RGBColor round = RGBColor::fromHSL(0.9, 0.4, 0.3);
    const RGBColor::HSL back = round.hsl();
    EXPECT_NEAR(back.hue, 0.9, 1e-9);
    EXPECT_NEAR(back.saturation, 0.4, 1e-9);
    EXPECT_NEAR(back.lightness, 0.3, 1e-9);
}

// Rows are packed with four bytes a pixel and no padding. The pattern repeats when it is shorter
// than the image, and it must not be empty because its size is the divisor.
QByteArray bitmap(int width, int height, const std::vector<std::array<unsigned char, 4>>& pixels) {
    QByteArray bytes;
    for (int i = 0; i < width * height; ++i) {
        const auto& pixel = pixels[static_cast<std::size_t>(i) % pixels.size()];
        bytes.append(reinterpret_cast<const char*>(pixel.data()), 4);
    }
    return bytes;
}

TEST(DominantColor, Dominant) {
    const QByteArray red = bitmap(24, 24, {{{200, 40, 40, 255}}});
    const auto found = DominantColor::dominant(red, 24, 24, 96);
    ASSERT_TRUE(found);
    expectColor(*found, 200 / 255.0, 40 / 255.0, 40 / 255.0, 1e-9);

    EXPECT_FALSE(DominantColor::dominant(red, 0, 24));
    // A row of 24 pixels needs 24 * 4 = 96 bytes, so 95 cannot be valid. The next check is one
    // byte short of a full image.
    EXPECT_FALSE(DominantColor::dominant(red, 24, 24, 95));
    EXPECT_FALSE(DominantColor::dominant(red.left(red.size() - 1), 24, 24));
    EXPECT_FALSE(DominantColor::dominant(bitmap(24, 24, {{{255, 0, 0, 100}}}), 24, 24));
    // Multiplying these sizes would overflow 64 bits, so they have to be refused before any
    // product is used for a bounds check.
    EXPECT_FALSE(DominantColor::dominant(red, std::numeric_limits<std::int64_t>::max(), 2));
    EXPECT_FALSE(DominantColor::dominant(red, 2, std::numeric_limits<std::int64_t>::max(), 8));

    // 90 white pixels weigh 0.015 each, 10 pure blue ones 3.15 each.
    std::vector<std::array<unsigned char, 4>> pixels(100, {255, 255, 255, 255});
    for (int i = 0; i < 10; ++i) {
        pixels[static_cast<std::size_t>(i) * 10] = {0, 0, 255, 255};
    }
    const auto blue = DominantColor::dominant(bitmap(10, 10, pixels), 10, 10);
    ASSERT_TRUE(blue);
    // By total weight blue wins with 10 * 3.15 = 31.5 against 90 * 0.015 = 1.35 for white. Exact
    // equality also shows that no white is mixed into the result.
    EXPECT_EQ(*blue, RGBColor(0, 0, 1));

    // Premultiplied alpha is undone.
    const auto half = DominantColor::dominant(bitmap(2, 2, {{{100, 0, 0, 200}}}), 2, 2);
    ASSERT_TRUE(half);
    // The stored red of 100 under an alpha of 200 stands for 100 / 200 = 0.5.
    expectColor(*half, 100 / 255.0 / (200 / 255.0), 0, 0, 1e-9);
}

// A missing colour and a grey both give the fallback, since neither has a hue to keep. Otherwise
// hue stays and lightness rises: the red goes from 0.325 to about 0.67 with its saturation near
// 0.85 unchanged. Pure blue rises to about 0.76 and its saturation drops from 1 to about 0.85.
TEST(DominantColor, Tint) {
    EXPECT_EQ(DominantColor::tint(std::nullopt), DominantColor::fallback);
    EXPECT_EQ(DominantColor::tint(RGBColor(0.5, 0.5, 0.5)), DominantColor::fallback);
    const RGBColor red = DominantColor::tint(RGBColor(0.6, 0.05, 0.05));
    expectColor(red, 0.949, 0.391, 0.391);
    EXPECT_NEAR(red.contrastOnBlack(), 6.77, 0.01);
    expectColor(DominantColor::tint(RGBColor(0, 0, 1)), 0.556, 0.556, 0.964);
}

// Idle bars rest at 0.18, and a count of zero or less gives an empty list. An unusable time falls
// back to the resting level even while playing. The pattern is written to four decimals, hence the
// tolerance of half a unit in the last one.
TEST(Waveform, Levels) {
    EXPECT_EQ(Waveform::levels(5, false), std::vector<double>(5, 0.18));
    EXPECT_TRUE(Waveform::levels(0, true).empty());
    EXPECT_TRUE(Waveform::levels(-2, false).empty());
    const std::vector<double> pattern = Waveform::levels(5, true);
    const double expected[] = {0.5176, 0.5328, 0.6583, 0.6100, 0.4316};
    ASSERT_EQ(pattern.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(pattern[i], expected[i], 5e-5) << i;
    }
    EXPECT_EQ(Waveform::animatedLevels(3, true, 1, kNaN), std::vector<double>(3, 0.18));
    // One bar has the full centre weight.
    const double single = Waveform::animatedLevels(1, true, 0x9E3779B9ull, 1.234)[0];
    EXPECT_NEAR(single, pattern[0], 0.2);
    EXPECT_NE(Waveform::animatedLevels(4, true, 7, 0.5), Waveform::animatedLevels(4, true, 7, 0.6));
}

// The snapshot holds elapsed, duration, playing and the moment it was taken. At 110 the result is
// 30 + (110 - 100) = 40; at 400 it stops at the duration, and a time before the snapshot does not
// move it back. A paused position ignores the time.
TEST(PlaybackPosition, Extrapolates) {
    const PlaybackPosition playing(30, 200, true, 100);
    EXPECT_EQ(playing.currentElapsed(110), 40);
    EXPECT_EQ(playing.currentElapsed(400), 200);
    EXPECT_EQ(playing.currentElapsed(90), 30);
    EXPECT_EQ(playing.currentElapsed(kNaN), 30);
    EXPECT_DOUBLE_EQ(*playing.progress(110), 0.2);
    const PlaybackPosition paused(30, 200, false, 100);
    EXPECT_EQ(paused.currentElapsed(1e6), 30);

    // Skipping forward stops half a second before the end: 197 + 15 = 212 becomes 199.5. Without a
    // duration there is no upper limit, and a NaN offset leaves the position where it was.
    EXPECT_EQ(PlaybackPosition(197, 200, false, 0).skipTarget(15, 0), 199.5);
    EXPECT_EQ(PlaybackPosition(10, 200, false, 0).skipTarget(-15, 0), 0);
    EXPECT_EQ(PlaybackPosition(10, std::nullopt, false, 0).skipTarget(15, 0), 25);
    EXPECT_EQ(PlaybackPosition(10, std::nullopt, false, 0).skipTarget(kNaN, 0), 10);
    EXPECT_EQ(paused.time(0.5), 100);
    EXPECT_EQ(paused.time(2), 200);
    EXPECT_FALSE(paused.time(kNaN));

    const PlaybackPosition odd(-5, -1, true, 0);
    EXPECT_EQ(odd.elapsed, 0);
    EXPECT_FALSE(odd.duration);
    EXPECT_FALSE(odd.progress(10));
    // A stored NaN would not equal anything, so this passes only if the constructor replaced it.
    EXPECT_EQ(PlaybackPosition(kNaN, kInf, true, 0), PlaybackPosition(0, std::nullopt, true, 0));
}

// Seconds are cut, not rounded, and hours appear from 3600 on. Values too large for a 64-bit
// integer are held at its maximum: 9223372036854775807 seconds is 2562047788015215 hours with 1807
// seconds left, or 30:07.
TEST(PlaybackPosition, TimeText) {
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {{59.9, "0:59"},  {7, "0:07"},  {245, "4:05"},  {3599, "59:59"},
                          {3600, "1:00:00"}, {-5, "0:00"}, {kNaN, "0:00"}, {kInf, "0:00"},
                          {1e300, "2562047788015215:30:07"}};
    for (const Case& c : cases) {
        EXPECT_EQ(PlaybackPosition::timeText(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
    }
}

}  // namespace
}  // namespace orbly
