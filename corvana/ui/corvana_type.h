#pragma once

#include <QFont>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>

namespace corvana {

enum class CorvanaFontWeight { regular, medium, semibold, bold };

// 400 + 100 × case position.
int rawValue(CorvanaFontWeight weight);
std::optional<CorvanaFontWeight> fontWeightFromRaw(int raw);
inline constexpr std::array<CorvanaFontWeight, 4> allFontWeights{
    CorvanaFontWeight::regular, CorvanaFontWeight::medium, CorvanaFontWeight::semibold,
    CorvanaFontWeight::bold};
// Qt's weight for the case (QFont::Normal … QFont::Bold).
QFont::Weight qtFontWeight(CorvanaFontWeight weight);

enum class CorvanaFontDesign { standard, rounded, monospaced };

QString toString(CorvanaFontDesign design);
std::optional<CorvanaFontDesign> fontDesignFromString(const QString& raw);
inline constexpr std::array<CorvanaFontDesign, 3> allFontDesigns{
    CorvanaFontDesign::standard, CorvanaFontDesign::rounded, CorvanaFontDesign::monospaced};

// The font families the scale draws with, all from Debian packages. Qt 6.4 cannot
// switch on tabular figures, so specs that ask for them use a face whose digits are
// tabular by default.
namespace CorvanaFonts {
inline constexpr const char* standardFamily = "Inter";
inline constexpr const char* tabularFamily = "Roboto";
inline constexpr const char* monospacedFamily = "JetBrains Mono";
inline constexpr const char* symbolFamily = "Material Icons";
}  // namespace CorvanaFonts

struct CorvanaTypeSpec {
    double size;
    CorvanaFontWeight weight;
    CorvanaFontDesign design;
    double lineHeight;
    double tracking;
    bool tabularDigits;

    bool operator==(const CorvanaTypeSpec&) const = default;

    static constexpr double fallbackLineHeightMultiple = 1.2;

    double lineHeightMultiple() const { return lineHeight / size; }
    double relativeTracking() const { return tracking / size; }

    // The font at size × scale (points). Rounded has no face here and stays standard.
    QFont font(double scale = 1) const;
    // ceil(ascent + descent + leading) of font(scale).
    double naturalLineHeight(double scale = 1) const;
    // lineHeight × scale − natural (given, else size × scale × 1.2); never negative.
    double lineSpacing(std::optional<double> fontLineHeight, double scale = 1) const;
    // The extra spacing the type modifier adds: lineHeight × scale − naturalLineHeight.
    double modifierLineSpacing(double scale = 1) const;

    CorvanaTypeSpec withWeight(CorvanaFontWeight value) const;
    CorvanaTypeSpec withDesign(CorvanaFontDesign value) const;
    CorvanaTypeSpec withTabularDigits(bool value) const;
    CorvanaTypeSpec scaled(double factor) const;
};

std::size_t qHash(const CorvanaTypeSpec& spec, std::size_t seed = 0);

namespace CorvanaType {

enum class Style {
    display,
    largeTitle,
    title,
    title2,
    title3,
    headline,
    body,
    reading,
    callout,
    subheadline,
    sectionLabel,
    footnote,
    caption,
    mono,
    monoSmall,
    numeral,
};

inline constexpr std::size_t styleCount = 16;
const std::array<Style, styleCount>& allStyles();
QString toString(Style style);
std::optional<Style> styleFromString(const QString& raw);

CorvanaTypeSpec spec(Style style);
QFont font(Style style, double scale = 1);
Style nearest(double pointSize, bool emphasized);

inline constexpr double smallestSize = 10;

inline constexpr CorvanaTypeSpec display{32, CorvanaFontWeight::bold, CorvanaFontDesign::standard, 38, -0.6, false};
inline constexpr CorvanaTypeSpec largeTitle{26, CorvanaFontWeight::semibold, CorvanaFontDesign::standard, 32, -0.4, false};
inline constexpr CorvanaTypeSpec title{20, CorvanaFontWeight::semibold, CorvanaFontDesign::standard, 25, -0.25, false};
inline constexpr CorvanaTypeSpec title2{17, CorvanaFontWeight::semibold, CorvanaFontDesign::standard, 22, -0.1, false};
inline constexpr CorvanaTypeSpec title3{15, CorvanaFontWeight::semibold, CorvanaFontDesign::standard, 20, 0, false};
inline constexpr CorvanaTypeSpec headline{13, CorvanaFontWeight::semibold, CorvanaFontDesign::standard, 18, 0, false};
inline constexpr CorvanaTypeSpec body{13, CorvanaFontWeight::regular, CorvanaFontDesign::standard, 18, 0, false};
inline constexpr CorvanaTypeSpec reading{14, CorvanaFontWeight::regular, CorvanaFontDesign::standard, 21, 0, false};
inline constexpr CorvanaTypeSpec callout{12, CorvanaFontWeight::regular, CorvanaFontDesign::standard, 16, 0, false};
inline constexpr CorvanaTypeSpec subheadline{11, CorvanaFontWeight::regular, CorvanaFontDesign::standard, 14, 0, false};
inline constexpr CorvanaTypeSpec sectionLabel{11, CorvanaFontWeight::semibold, CorvanaFontDesign::standard, 14, 0, false};
inline constexpr CorvanaTypeSpec footnote{10, CorvanaFontWeight::regular, CorvanaFontDesign::standard, 13, 0, false};
inline constexpr CorvanaTypeSpec caption{10, CorvanaFontWeight::medium, CorvanaFontDesign::standard, 13, 0, false};
inline constexpr CorvanaTypeSpec mono{12, CorvanaFontWeight::regular, CorvanaFontDesign::monospaced, 17, 0, false};
inline constexpr CorvanaTypeSpec monoSmall{11, CorvanaFontWeight::regular, CorvanaFontDesign::monospaced, 15, 0, false};
inline constexpr CorvanaTypeSpec numeral{22, CorvanaFontWeight::semibold, CorvanaFontDesign::standard, 26, -0.2, true};

}  // namespace CorvanaType

// What a view applies for a style: the style's spec with tabular digits when the row
// or the caller asks for them.
CorvanaTypeSpec corvanaTypeSpec(CorvanaType::Style style, bool tabularDigits);

}  // namespace corvana
