/*
 * Pins the fixed values of the design system and the arithmetic on them: type styles, themes,
 * glass surfaces, springs, accents and icon names. Most tests are tables or exact values, so
 * changing a token means changing its row here as well. Near comparisons are used where a result
 * is calculated or a colour's alpha is rounded. The font tests need the real families installed,
 * because they measure digits and shape glyphs. No test depends on state left by another.
 */
#include "corvana/ui/corvana_accent.h"
#include "corvana/ui/corvana_theme.h"
#include "corvana/ui/corvana_type.h"
#include "corvana/ui/soft_glass.h"
#include "corvana/ui/symbol_catalogue.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace corvana {
namespace {

using CorvanaType::Style;

TEST(TypeScale, EveryStyleIsItsRow) {
    // The columns of a spec are size, weight, design, line height, tracking and tabular digits.
    // Display, for example, is 32 bold on a line of 38 with tracking -0.6 and ordinary digits.
    struct Row {
        Style style;
        CorvanaTypeSpec spec;
    };
    using W = CorvanaFontWeight;
    using D = CorvanaFontDesign;
    const Row table[] = {
        {Style::display, {32, W::bold, D::standard, 38, -0.6, false}},
        {Style::largeTitle, {26, W::semibold, D::standard, 32, -0.4, false}},
        {Style::title, {20, W::semibold, D::standard, 25, -0.25, false}},
        {Style::title2, {17, W::semibold, D::standard, 22, -0.1, false}},
        {Style::title3, {15, W::semibold, D::standard, 20, 0, false}},
        {Style::headline, {13, W::semibold, D::standard, 18, 0, false}},
        {Style::body, {13, W::regular, D::standard, 18, 0, false}},
        {Style::reading, {14, W::regular, D::standard, 21, 0, false}},
        {Style::callout, {12, W::regular, D::standard, 16, 0, false}},
        {Style::subheadline, {11, W::regular, D::standard, 14, 0, false}},
        {Style::sectionLabel, {11, W::semibold, D::standard, 14, 0, false}},
        {Style::footnote, {10, W::regular, D::standard, 13, 0, false}},
        {Style::caption, {10, W::medium, D::standard, 13, 0, false}},
        {Style::mono, {12, W::regular, D::monospaced, 17, 0, false}},
        {Style::monoSmall, {11, W::regular, D::monospaced, 15, 0, false}},
        {Style::numeral, {22, W::semibold, D::standard, 26, -0.2, true}},
    };
    // Checked with ASSERT because the loop indexes both lists by the same number. The order counts
    // as well: each row must stand where allStyles() has its style.
    ASSERT_EQ(std::size(table), CorvanaType::allStyles().size());
    for (std::size_t i = 0; i < std::size(table); ++i) {
        EXPECT_EQ(CorvanaType::allStyles()[i], table[i].style);
        EXPECT_EQ(CorvanaType::spec(table[i].style), table[i].spec)
            << CorvanaType::toString(table[i].style).toStdString();
        // A style's name must lead back to the style, so two styles cannot share a name.
        EXPECT_EQ(CorvanaType::styleFromString(CorvanaType::toString(table[i].style)),
                  table[i].style);
    }
    EXPECT_EQ(CorvanaType::spec(Style::caption), CorvanaType::caption);
    EXPECT_EQ(CorvanaType::smallestSize, 10);
    EXPECT_FALSE(CorvanaType::styleFromString(QStringLiteral("Body")));
}

TEST(TypeScale, NearestStyle) {
    struct Case {
        double size;
        bool emphasized;
        Style expected;
    };
    // The change from 10 to 11 comes at 10.75 and not halfway, so the sizes have set bounds.
    // Emphasis picks a heavier style where there is one: 11 gives sectionLabel, but 12 stays
    // callout, and 14 drops to headline because reading is regular. NaN ends at the largest style,
    // as it would after failing every "less than" test.
    const Case cases[] = {
        {10.74, false, Style::footnote}, {10.74, true, Style::caption},
        {10.75, false, Style::subheadline}, {11, true, Style::sectionLabel},
        {12, true, Style::callout},        {13, false, Style::body},
        {13, true, Style::headline},       {14, false, Style::reading},
        {14, true, Style::headline},       {16, false, Style::title3},
        {18, false, Style::title2},        {20, false, Style::title},
        {28.99, false, Style::largeTitle}, {29, false, Style::display},
        {std::nan(""), true, Style::display},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CorvanaType::nearest(c.size, c.emphasized), c.expected) << c.size;
    }
}

TEST(TypeScale, ScaledSpecs) {
    const CorvanaTypeSpec caption = CorvanaType::caption.scaled(1.1);
    EXPECT_NEAR(caption.size, 11, 1e-9);
    EXPECT_EQ(caption.lineHeight, 14.5);  // 28.6 rounds to 29, halved
    EXPECT_EQ(caption.tracking, 0);
    const CorvanaTypeSpec display = CorvanaType::display.scaled(0.5);
    // Size, line height and tracking all scale by the factor: 32, 38 and -0.6 become 16, 19 and
    // -0.3.
    EXPECT_EQ(display.size, 16);
    EXPECT_EQ(display.lineHeight, 19);
    EXPECT_NEAR(display.tracking, -0.3, 1e-12);
    // A factor that is zero, negative or not a number leaves the spec as it is, as 1 does, so no
    // text ends up without a size.
    for (double factor : {0.0, -1.0, 1.0, std::nan("")}) {
        EXPECT_EQ(CorvanaType::body.scaled(factor), CorvanaType::body) << factor;
    }
}

TEST(TypeScale, LineSpacingAndDerivedValues) {
    // With no natural height given, 1.2 times the size stands in for it: 13 × 1.2 = 15.6, which
    // leaves 2.4 of the 18 to add. Display would come out at -0.4 and is held at 0.
    EXPECT_NEAR(CorvanaType::body.lineSpacing(std::nullopt), 18 - 15.6, 1e-9);
    EXPECT_EQ(CorvanaType::display.lineSpacing(std::nullopt), 0);  // 38 − 38.4
    // A natural height above the line height, 20 against 18, also gives 0 and never a negative
    // spacing.
    EXPECT_EQ(CorvanaType::body.lineSpacing(20.0), 0);
    // The natural height is measured from the installed font, so the expected value is worked out
    // here and not written as a number.
    EXPECT_EQ(CorvanaType::body.modifierLineSpacing(),
              std::max(0.0, 18 - CorvanaType::body.naturalLineHeight()));
    EXPECT_NEAR(CorvanaType::body.lineHeightMultiple(), 18.0 / 13, 1e-12);
    EXPECT_NEAR(CorvanaType::display.relativeTracking(), -0.6 / 32, 1e-12);
    EXPECT_EQ(CorvanaTypeSpec::fallbackLineHeightMultiple, 1.2);
}

TEST(TypeScale, WeightsAndDesigns) {
    EXPECT_EQ(rawValue(CorvanaFontWeight::regular), 400);
    EXPECT_EQ(rawValue(CorvanaFontWeight::bold), 700);
    EXPECT_EQ(fontWeightFromRaw(600), CorvanaFontWeight::semibold);
    // A weight between two steps is refused, not rounded to the nearest.
    EXPECT_FALSE(fontWeightFromRaw(450));
    EXPECT_EQ(fontDesignFromString(QStringLiteral("rounded")), CorvanaFontDesign::rounded);
    EXPECT_FALSE(fontDesignFromString(QStringLiteral("Rounded")));
    EXPECT_EQ(corvanaTypeSpec(Style::body, true).tabularDigits, true);
    // Tabular digits are on if either the style or the caller asks for them, so false does not
    // switch them off for numeral.
    EXPECT_EQ(corvanaTypeSpec(Style::numeral, false).tabularDigits, true);
    EXPECT_EQ(corvanaTypeSpec(Style::body, false), CorvanaType::body);
}

// The difference between the widest and the narrowest digit. It is 0 when all ten have the same
// advance, which is what tabular digits mean. The low mark starts far above any real width, so the
// first digit replaces it.
double digitWidthSpread(const QFont& font) {
    const QFontMetricsF metrics(font);
    double lo = 1e9;
    double hi = 0;
    for (char c = '0'; c <= '9'; ++c) {
        const double w = metrics.horizontalAdvance(QChar(QLatin1Char(c)));
        lo = std::min(lo, w);
        hi = std::max(hi, w);
    }
    return hi - lo;
}

// The fonts come from Debian packages; tabular digits must come from the face itself.
TEST(TypeScale, FontsAreInstalledAndTabularWhereAsked) {
    // QFontInfo gives the family really found, not the one asked for, so a missing package fails
    // here instead of passing on a substitute font.
    EXPECT_EQ(QFontInfo(CorvanaType::body.font()).family(), QString::fromLatin1(CorvanaFonts::standardFamily));
    EXPECT_EQ(QFontInfo(CorvanaType::mono.font()).family(), QString::fromLatin1(CorvanaFonts::monospacedFamily));
    EXPECT_EQ(digitWidthSpread(CorvanaType::numeral.font()), 0);
    EXPECT_EQ(digitWidthSpread(corvanaTypeSpec(Style::body, true).font()), 0);
    EXPECT_EQ(digitWidthSpread(CorvanaType::mono.font()), 0);
    // The standard face has proportional digits, which is why the tabular face exists.
    EXPECT_GT(digitWidthSpread(CorvanaType::body.font()), 0);
    // A rounded spec stays the standard face.
    EXPECT_EQ(QFontInfo(CorvanaType::body.withDesign(CorvanaFontDesign::rounded).font()).family(),
              QString::fromLatin1(CorvanaFonts::standardFamily));
    EXPECT_EQ(CorvanaType::body.font().weight(), QFont::Normal);
    EXPECT_EQ(CorvanaType::headline.font().weight(), QFont::DemiBold);
}

TEST(Themes, LookupAndPalettes) {
    EXPECT_EQ(CorvanaTheme::lookup(QStringLiteral("nord")).name, QStringLiteral("Nord"));
    // Wrong case, an empty name and an unknown name all lead to the Default theme, so a lookup
    // always has a theme to return.
    for (const QString& id : {QStringLiteral("Nord"), QString(), QStringLiteral("gone")}) {
        EXPECT_EQ(CorvanaTheme::lookup(id).id, QStringLiteral("system")) << id.toStdString();
    }
    const QStringList names = [] {
        QStringList list;
        for (const CorvanaTheme& theme : CorvanaTheme::builtIn()) {
            list.append(theme.name);
        }
        return list;
    }();
    // The order is compared too, so moving a theme within builtIn() fails here.
    EXPECT_EQ(names, (QStringList{"Default", "Graphite", "Rosé Pine", "Paper", "Solarized Light",
                                  "Midnight", "Nord", "Solarized Dark"}));
    // A theme with one palette returns it whichever appearance is asked for, so a caller must read
    // isDark from the palette and not assume it got what it asked for.
    EXPECT_FALSE(CorvanaTheme::paper().palette(true).isDark);
    EXPECT_TRUE(CorvanaTheme::midnight().palette(false).isDark);
    for (const CorvanaTheme& theme : CorvanaTheme::builtIn()) {
        // Only these three themes have both a light and a dark palette.
        const bool single = theme.name != "Default" && theme.name != "Graphite" &&
                            theme.name != "Rosé Pine";
        EXPECT_EQ(theme.isSingleAppearance(), single) << theme.name.toStdString();
    }
    // A theme needs at least one palette; with neither, none is made.
    EXPECT_FALSE(CorvanaTheme::make(QStringLiteral("x"), QStringLiteral("X"), std::nullopt,
                                    std::nullopt));
    EXPECT_EQ(colorFromValue(0x2AA198), QColor::fromRgb(42, 161, 152));
    // The top byte is dropped, not read as alpha, so both values give the same opaque colour:
    // 0x2A, 0xA1 and 0x98 are 42, 161 and 152.
    EXPECT_EQ(colorFromValue(0xFF2AA198), QColor::fromRgb(42, 161, 152));
    // Graphite's light separator is its text colour at 0.1.
    const QColor separator =
        CorvanaTheme::graphite().palette(false).color(ThemeColorToken::separator);
    EXPECT_EQ(separator.rgb(), QColor::fromRgb(0x1D, 0x1D, 0x1F).rgb());
    EXPECT_NEAR(separator.alphaF(), 0.1, 0.005);
    EXPECT_EQ(CorvanaTheme::graphite().palette(false).color(ThemeColorToken::accent),
              colorFromValue(0x5B5B66));
    EXPECT_EQ(CorvanaTheme::graphite().palette(true).color(ThemeColorToken::accent),
              colorFromValue(0xA8A8B3));
    // The Default theme defines nothing: every role is the desktop's.
    for (ThemeColorToken token : allThemeColorTokens) {
        EXPECT_FALSE(CorvanaTheme::system().palette(true).defines(token));
        EXPECT_EQ(CorvanaTheme::system().palette(true).color(token), platformColor(token, true));
    }
    CorvanaPalette a = CorvanaTheme::system().palette(false);
    CorvanaPalette b = a;
    // Black has the value 0 and must still count as a colour that is set, so the two palettes
    // differ.
    b.background = 0x000000;
    EXPECT_NE(a, b);
}

TEST(Themes, AppearanceModesAndTokens) {
    EXPECT_EQ(appearanceModeFromString(QStringLiteral("dark")), CorvanaAppearanceMode::dark);
    EXPECT_FALSE(appearanceModeFromString(QStringLiteral("Dark")));
    // An empty name gives no mode at all; taking system as the default is left to the caller.
    EXPECT_FALSE(appearanceModeFromString(QString()));
    EXPECT_EQ(title(CorvanaAppearanceMode::system), QStringLiteral("System"));
    EXPECT_EQ(themeColorTokenFromString(QStringLiteral("textSecondary")),
              ThemeColorToken::textSecondary);
    EXPECT_FALSE(themeColorTokenFromString(QStringLiteral("Text")));
}

TEST(SoftGlassTokens, ColoursSurfacesHairlinesShadowsFills) {
    const SoftRGBA green = SoftRGBA::fromHex(0x34C759, 1);
    EXPECT_EQ(green, (SoftRGBA{52 / 255.0, 199 / 255.0, 89 / 255.0, 1}));
    // The opacity comes from the second argument alone. The extra top byte 0xAB changes nothing.
    EXPECT_EQ(SoftRGBA::fromHex(0xAB34C759, 1), green);
    // Equality goes field by field, and NaN is not equal to itself, so a colour holding one
    // differs even from its twin.
    EXPECT_NE((SoftRGBA{std::nan(""), 0, 0, 1}), (SoftRGBA{std::nan(""), 0, 0, 1}));

    // The first flag forces solid whatever the others say. Without it, liquid glass needs both
    // remaining flags; if either is missing, the surface falls back to material.
    EXPECT_EQ(resolveSurfaceKind(true, true, true), SoftSurfaceKind::solid);
    EXPECT_EQ(resolveSurfaceKind(false, true, false), SoftSurfaceKind::material);
    EXPECT_EQ(resolveSurfaceKind(false, false, true), SoftSurfaceKind::material);
    EXPECT_EQ(resolveSurfaceKind(false, true, true), SoftSurfaceKind::liquidGlass);

    // With both flags set, the hairline no longer depends on the kind of surface, so one expected
    // value serves all three.
    const SoftHairline contrast = SoftHairline::make(SoftSurfaceKind::solid, true, true);
    for (SoftSurfaceKind kind : {SoftSurfaceKind::liquidGlass, SoftSurfaceKind::material}) {
        EXPECT_EQ(SoftHairline::make(kind, true, true), contrast);
    }
    EXPECT_EQ(contrast, (SoftHairline{1, std::nullopt, SoftRGBA::white(0.28)}));
    EXPECT_EQ(SoftHairline::make(SoftSurfaceKind::material, false, false),
              (SoftHairline{0.5, SoftRGBA::white(0.6), SoftRGBA::black(0.05)}));
    // Solid has only the first of the two colours and material has both, so code that draws a
    // hairline must cope with either being absent.
    EXPECT_EQ(SoftHairline::make(SoftSurfaceKind::solid, false, false),
              (SoftHairline{0.5, SoftRGBA::black(0.08), std::nullopt}));

    EXPECT_FALSE(shadow(SoftElevation::flat, true).isVisible());
    for (SoftElevation e : {SoftElevation::card, SoftElevation::panel, SoftElevation::floating}) {
        EXPECT_TRUE(shadow(e, false).isVisible());
    }
    EXPECT_EQ(shadow(SoftElevation::floating, true),
              (SoftShadow{{0.2, 3, 2}, {0.4, 18, 12}}));

    EXPECT_NEAR(fillOpacity(SoftFillRole::hover, true, true), 0.18, 1e-12);
    EXPECT_NEAR(fillOpacity(SoftFillRole::hover, false, true), 0.16, 1e-12);
    EXPECT_EQ(fillOpacity(SoftFillRole::rest, false, false), 0.068);
    // The inner radius is the outer one less the inset, 22 - 8 = 14, but not below the minimum: 22
    // - 16 = 6 becomes 10.
    EXPECT_EQ(SoftGlass::Radius::concentric(22, 8, 10), 14);
    EXPECT_EQ(SoftGlass::Radius::concentric(22, 16, 10), 10);
    EXPECT_EQ(SoftGlass::Palette::ink(true), QColor::fromRgb(0xEC, 0xEC, 0xEA));
}

TEST(SoftGlassTokens, SpringsCurvesAndScales) {
    EXPECT_NEAR(SoftGlass::Motion::appearSpring.settlingDuration(), 0.47, 0.011);
    EXPECT_NEAR(SoftGlass::Motion::selectionSpring.settlingDuration(), 0.35, 0.011);
    EXPECT_NEAR(SoftGlass::Motion::hoverSpring.settlingDuration(), 0.47, 0.011);
    EXPECT_NEAR(SoftGlass::Motion::popSpring.settlingDuration(), 0.43, 0.011);
    // Settling time is limited to 3 seconds, but not to less than the response. With the response
    // as the undamped period, this spring's envelope is still at exp(-π), about 4%, after 3
    // seconds, so decay alone would take longer. A response of 4.5 lifts the limit to 4.5.
    EXPECT_EQ((SoftSpring{3, 0.5}).settlingDuration(), 3);
    EXPECT_EQ((SoftSpring{4.5, 0.5}).settlingDuration(), 4.5);
    // Critically damped: the (1 + ωt) envelope settles later than exp(−ωt) would.
    const double critical = SoftSpring{0.4, 1}.settlingDuration();
    EXPECT_GT(critical, (SoftSpring{0.4, 0.999}).settlingDuration());

    // With the flag set, every role gets the same short ease, so no spring is left that could
    // overshoot.
    for (SoftMotionRole role : allSoftMotionRoles) {
        EXPECT_EQ(motionCurve(role, true), SoftMotionCurve(SoftEaseInOut{0.15}));
    }
    EXPECT_EQ(motionCurve(SoftMotionRole::dismiss, false), SoftMotionCurve(SoftEaseOut{0.2}));
    EXPECT_EQ(motionCurve(SoftMotionRole::pop, false), SoftMotionCurve(SoftSpring{0.3, 0.7}));

    // The scale is held between 1 and 1.02: 0.9 would shrink the item and becomes 1, and 1.05
    // becomes 1.02. With the flag set there is no lift at all.
    EXPECT_EQ(SoftGlass::Motion::resolvedHoverScale(0.9, false), 1);
    EXPECT_EQ(SoftGlass::Motion::resolvedHoverScale(1.05, false), 1.02);
    EXPECT_EQ(SoftGlass::Motion::resolvedHoverScale(1.05, true), 1);
    // Not a number: the default lift.
    EXPECT_EQ(SoftGlass::Motion::resolvedHoverScale(std::numeric_limits<double>::quiet_NaN(), false), 1.02);
    // The infinities go to the ends of the range like other numbers outside it; only NaN needs a
    // rule of its own.
    EXPECT_EQ(SoftGlass::Motion::resolvedHoverScale(std::numeric_limits<double>::infinity(), false), 1.02);
    EXPECT_EQ(SoftGlass::Motion::resolvedHoverScale(-std::numeric_limits<double>::infinity(), false), 1);
    EXPECT_EQ(SoftHoverEffect::lift(std::numeric_limits<double>::quiet_NaN()).activeScale(false), 1.02);
    EXPECT_EQ(SoftGlass::Motion::resolvedAppearScale(false), 0.96);
    EXPECT_EQ(SoftGlass::Motion::resolvedPressScale(true), 1);
    // A lift of 1 draws at the same scale as a plain fill, yet the two are different values and
    // must not compare equal.
    EXPECT_NE(SoftHoverEffect::fill(13), SoftHoverEffect::liftAndFill(1, 13));
    EXPECT_EQ(SoftHoverEffect::fill(13), SoftHoverEffect::fill(13));
    EXPECT_EQ(SoftHoverEffect::lift(1.5).activeScale(false), 1.02);
    EXPECT_EQ(SoftHoverEffect::fill(13).activeScale(false), 1);
}

// The one conversion from response/damping to what a Qt Quick animation plays.
TEST(SoftGlassTokens, SpringAnimationFollowsTheStepResponse) {
    // The damping fractions cover the three forms of the step response: below 1, exactly 1 and
    // above 1.
    for (const SoftSpring spring : {SoftSpring{0.4, 0.86}, SoftSpring{0.3, 0.7},
                                    SoftSpring{0.5, 1.0}, SoftSpring{0.5, 1.4}}) {
        const AnimationParameters parameters = animationParameters(spring);
        const double duration = spring.settlingDuration();
        EXPECT_EQ(parameters.durationMs, std::lround(duration * 1000));
        // The ends have to be exact so that an animation starts and stops on its values. The
        // response itself only comes near 1 by the settling time, so the curve has to close that
        // last gap.
        EXPECT_EQ(parameters.easing.valueForProgress(0), 0);
        EXPECT_EQ(parameters.easing.valueForProgress(1), 1);
        // Progress p stands for the time p × duration, since the curve is stretched over the whole
        // settling time.
        for (double p = 0.05; p < 1; p += 0.05) {
            EXPECT_NEAR(parameters.easing.valueForProgress(p),
                        springStepResponse(spring.response, spring.dampingFraction, p * duration),
                        1e-9);
        }
    }
    // An underdamped spring overshoots; a copy of the curve plays the same.
    const AnimationParameters pop = animationParameters(SoftSpring{0.3, 0.7});
    // The samples are taken from a copy because easing curves are passed by value, and a copy that
    // lost its spring shape would not overshoot.
    const QEasingCurve copy = pop.easing;
    double peak = 0;
    for (double p = 0; p <= 1; p += 0.01) {
        peak = std::max(peak, copy.valueForProgress(p));
    }
    // Theory puts the overshoot for damping 0.7 at exp(-0.7π / √(1 - 0.49)), about 0.046, so the
    // peak lies near 1.046, well above this bound.
    EXPECT_GT(peak, 1.01);
    const AnimationParameters easeOut = animationParameters(SoftEaseOut{0.2});
    EXPECT_EQ(easeOut.durationMs, 200);
    // An ease-out is past halfway at half time, while the ease-in-out below is symmetric and
    // stands at exactly half.
    EXPECT_GT(easeOut.easing.valueForProgress(0.5), 0.5);
    const AnimationParameters easeInOut = animationParameters(SoftEaseInOut{0.15});
    EXPECT_NEAR(easeInOut.easing.valueForProgress(0.5), 0.5, 1e-6);
}

TEST(Accent, PresetsFlatColoursAndShadow) {
    EXPECT_EQ(CorvanaAccent::defaultAccent(), CorvanaAccent::indigo());
    EXPECT_EQ(CorvanaAccent::indigo().dark, QColor::fromRgb(0x56, 0x36, 0xE6));
    EXPECT_EQ(CorvanaAccent::orange().dark, QColor::fromRgb(0xFF, 0x64, 0x17));
    EXPECT_EQ(CorvanaAccent::brand(), CorvanaAccent::purple());
    // Shares its dark colour with indigo, so the two differ only if equality looks at the other
    // colour as well.
    const CorvanaAccent mixed{QColor(Qt::red), CorvanaAccent::indigo().dark};
    EXPECT_NE(mixed, CorvanaAccent::indigo());
    EXPECT_EQ(colorFromHex(0xFF5636E6, 0.3), colorFromHex(0x5636E6, 0.3));
    // In 8 bits 0.3 becomes 77/255, about 0.30196, which just fits the tolerance.
    EXPECT_NEAR(colorFromHex(0x5636E6, 0.3).alphaF(), 0.3, 0.002);
    EXPECT_EQ(CorvanaAccent::washOpacity(false, false), 0.12);
    EXPECT_EQ(CorvanaAccent::washOpacity(false, true), 0.20);
    EXPECT_EQ(CorvanaAccent::washOpacity(true, true), 0.35);
    EXPECT_EQ(CorvanaFlat::quietFill(true, false), colorFromHex(0x3F3F46));
    EXPECT_EQ(CorvanaFlat::quietFill(true, true), colorFromHex(0x52525B));
    EXPECT_EQ(CorvanaFlat::quietFill(false, true), colorFromHex(0xE4E4E7));
    EXPECT_EQ(CorvanaFlat::hairline(false, true), SoftRGBA::black(0.25).color());
    EXPECT_EQ(CorvanaFlat::strongHairline(true, false), SoftRGBA::white(0.14).color());
    // A shadow that is off keeps its radius and loses only its opacity, so turning it on changes
    // no geometry.
    const CorvanaShadowLayers off = corvanaShadow(true, false);
    EXPECT_EQ(off.contact.opacity, 0);
    EXPECT_EQ(off.ambient.opacity, 0);
    EXPECT_EQ(off.ambient.radius, 32);
    EXPECT_EQ(corvanaShadow(false, true).ambient.opacity, 0.09);
}

TEST(SymbolCatalogue, EveryNameIsOneGlyphOfTheIconFont) {
    const QStringList names = SymbolCatalogue::names();
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);  // the lookup is a binary search
    QFont font(QString::fromLatin1(SymbolCatalogue::fontFamily));
    font.setPixelSize(24);
    // This has to stop the test: in a substitute font the names would be drawn letter by letter,
    // and every count below would be wrong.
    ASSERT_EQ(QFontInfo(font).family(), QString::fromLatin1(SymbolCatalogue::fontFamily));
    for (const QString& name : names) {
        const QString ligature = *SymbolCatalogue::glyph(name);
        // An icon is written as a word that the font joins into one glyph. Laying the text out
        // shapes it, so a word the font does not know comes out as several glyphs.
        QTextLayout layout(ligature, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        // Summed over all runs, because a layout may split one text into several.
        qsizetype glyphs = 0;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            glyphs += run.glyphIndexes().size();
        }
        EXPECT_EQ(glyphs, 1) << name.toStdString() << " → " << ligature.toStdString();
    }
    for (const char* used : {"pin.fill", "hammer", "gearshape", "checkmark.circle.fill",
                             "arrow.up.left.and.arrow.down.right", "waveform", "record.circle",
                             "plus", "video", "square.and.arrow.up", "rectangle.dashed",
                             "macwindow", "display"}) {
        EXPECT_TRUE(SymbolCatalogue::contains(QString::fromLatin1(used))) << used;
    }
    // An unknown or empty name gives no glyph, so a caller must check before reading the value.
    EXPECT_FALSE(SymbolCatalogue::glyph(QStringLiteral("no.such.symbol")));
    EXPECT_FALSE(SymbolCatalogue::glyph(QString()));
}

}  // namespace
}  // namespace corvana
