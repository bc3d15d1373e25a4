/*
 * Checks how a colour card computes contrast, grades it and turns components into channels and
 * text. Components from 0 to 1 are scaled and limited to whole channels from 0 to 255, and
 * contrast, grade and the hex, rgb and hsl texts are taken from the resulting colour.
 */
#include "kit/extras/color_card.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace orbly {
namespace {

TEST(ColorCard, ContrastAndGradeOfKnownColours) {
    const struct {
        const char* name;
        ColorCard card;
        const char16_t* onWhite;
        std::optional<QString> whiteGrade;
        const char16_t* onBlack;
        std::optional<QString> blackGrade;
        bool darkText;
    } cases[] = {
        {"red", ColorCard(255, 0, 0), u"4.0:1", u"AA Large"_s, u"5.3:1", u"AA"_s, true},
        {"white", ColorCard::fromComponents(1, 1, 1), u"1.0:1", std::nullopt, u"21.0:1", u"AAA"_s, true},
        {"black", ColorCard::fromComponents(0, 0, 0), u"21.0:1", u"AAA"_s, u"1.0:1", std::nullopt, false},
    };
    for (const auto& c : cases) {
        const double white = c.card.contrastOnWhite();
        const double black = c.card.contrastOnBlack();
        EXPECT_EQ(ColorCard::contrastText(white), QString::fromUtf16(c.onWhite)) << c.name;
        EXPECT_EQ(ColorCard::contrastGrade(white), c.whiteGrade) << c.name;
        EXPECT_EQ(ColorCard::contrastText(black), QString::fromUtf16(c.onBlack)) << c.name;
        EXPECT_EQ(ColorCard::contrastGrade(black), c.blackGrade) << c.name;
        // In all three cases dark text is preferred exactly when the contrast on black is the
        // higher one.
        EXPECT_EQ(c.card.prefersDarkText(), c.darkText) << c.name;
    }
    // Red has a relative luminance of 0.2126, so white gives 1.05 / 0.2626 = 3.998 and black gives
    // 0.2626 / 0.05 = 5.252.
    EXPECT_NEAR(ColorCard(255, 0, 0).contrastOnWhite(), 3.998, 0.001);
    EXPECT_NEAR(ColorCard(255, 0, 0).contrastOnBlack(), 5.252, 0.001);
}

TEST(ColorCard, GradeThresholdsAndTextIgnoreTheLocale) {
    EXPECT_EQ(ColorCard::contrastGrade(7), u"AAA"_s);
    EXPECT_EQ(ColorCard::contrastGrade(6.999), u"AA"_s);
    EXPECT_EQ(ColorCard::contrastGrade(4.5), u"AA"_s);
    // The grade uses the exact ratio: 4.4999 is shown as 4.5:1 but does not reach AA.
    EXPECT_EQ(ColorCard::contrastGrade(4.4999), u"AA Large"_s);
    EXPECT_EQ(ColorCard::contrastGrade(3), u"AA Large"_s);
    EXPECT_EQ(ColorCard::contrastGrade(2.99), std::nullopt);

    const QLocale previous;
    // German writes a decimal comma, so a text built with the default locale would read 4,5:1. The
    // default is global to the process and has to be put back for later tests.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(ColorCard::contrastText(4.4999), u"4.5:1");
    QLocale::setDefault(previous);
}

TEST(ColorCard, ComponentsBecomeChannels) {
    const struct {
        double component;
        int channel;
    } cases[] = {
        {0.5, 128},  // 127.5 rounds away from zero
        {1.2, 255},
        {-0.1, 0},
        {0, 0},
        {1, 255},
        {0.1, 26},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
        {-std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& c : cases) {
        // Finite values are limited to the range, but infinity gives 0 and not 255. 0.1 becomes
        // 25.5 and rounds up to 26.
        EXPECT_EQ(ColorCard::channel(c.component), c.channel) << c.component;
    }
    const ColorCard card = ColorCard::fromComponents(0.5, 1.2, std::nan(""));
    EXPECT_EQ(card.color, ClipboardColor(128, 255, 0, 1, ClipboardColor::Format::hex));
    EXPECT_EQ(card.hex(), u"#80FF00");
    EXPECT_EQ(card.rgb(), u"rgb(128, 255, 0)");
    // The hue is 60 * (2 - 128 / 255), about 89.9, which rounds to 90.
    EXPECT_EQ(card.hsl(), u"hsl(90, 100%, 50%)");
    EXPECT_EQ(ColorCard(300, -4, 17), ColorCard(255, 0, 17));
}

}  // namespace
}  // namespace orbly
