/*
 * Turns a scale of text styles into Qt fonts and line spacing. A style picks a row from a spec
 * table, copying methods adjust that spec, and font() builds the QFont that natural line heights
 * are measured from. Styles and designs convert to and from text through name tables indexed by
 * enum value, so the enums and tables must keep the same order.
 */
#include "corvana/ui/corvana_type.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHashFunctions>
#include <QScreen>

#include <cmath>

namespace corvana {

// Semibold is case 2 and gives 600. Reordering the enum would change these numbers.
int rawValue(CorvanaFontWeight weight) {
    return 400 + 100 * static_cast<int>(weight);
}

// Needs an exact match: 500 gives medium, while 450 gives nothing.
std::optional<CorvanaFontWeight> fontWeightFromRaw(int raw) {
    for (CorvanaFontWeight weight : allFontWeights) {
        if (rawValue(weight) == raw) {
            return weight;
        }
    }
    return std::nullopt;
}

QFont::Weight qtFontWeight(CorvanaFontWeight weight) {
    switch (weight) {
    case CorvanaFontWeight::regular:
        return QFont::Normal;
    case CorvanaFontWeight::medium:
        return QFont::Medium;
    case CorvanaFontWeight::semibold:
        return QFont::DemiBold;
    case CorvanaFontWeight::bold:
        return QFont::Bold;
    }
    // Reached only by a value cast from outside the enum.
    return QFont::Normal;
}

namespace {
constexpr std::array<const char*, 3> kDesignNames{"standard", "rounded", "monospaced"};
}

QString toString(CorvanaFontDesign design) {
    return QString::fromLatin1(kDesignNames[static_cast<std::size_t>(design)]);
}

// Compares against toString(), so both directions share one table and the match is case-sensitive.
std::optional<CorvanaFontDesign> fontDesignFromString(const QString& raw) {
    for (CorvanaFontDesign design : allFontDesigns) {
        if (toString(design) == raw) {
            return design;
        }
    }
    return std::nullopt;
}

namespace {

// Sizes are in the layout's device-independent pixels (the Parts' points); QFont
// takes real-valued sizes only in typographic points.
double pointSizeForPixels(double pixels) {
    // Used when there is no GUI application or no screen. At 96 dpi, 16 pixels become 12 points;
    // at 120 dpi the same 16 pixels become 9.6.
    double dpi = 96;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (QScreen* screen = app->primaryScreen()) {
            dpi = screen->logicalDotsPerInchY();
        }
    }
    return pixels * 72.0 / dpi;
}

}  // namespace

QFont CorvanaTypeSpec::font(double scale) const {
    QFont result;
    // The tabular digits flag only affects the standard and rounded designs; monospaced ignores
    // it.
    switch (design) {
    case CorvanaFontDesign::monospaced:
        result.setFamilies({QString::fromLatin1(CorvanaFonts::monospacedFamily)});
        result.setStyleHint(QFont::Monospace);
        break;
    case CorvanaFontDesign::standard:
    case CorvanaFontDesign::rounded:
        result.setFamilies({QString::fromLatin1(tabularDigits ? CorvanaFonts::tabularFamily
                                                              : CorvanaFonts::standardFamily)});
        result.setStyleHint(QFont::SansSerif);
        break;
    }
    const double pixels = size * scale;
    // QFont does not accept sizes of zero or below, so those get 1 point. NaN fails the comparison
    // and lands there too.
    result.setPointSizeF(pixels > 0 ? pointSizeForPixels(pixels) : 1);
    result.setWeight(qtFontWeight(weight));
    // Absolute spacing is in pixels, so tracking is only scaled and skips the point conversion.
    // Display at scale 2 gets -1.2.
    result.setLetterSpacing(QFont::AbsoluteSpacing, tracking * scale);
    return result;
}

double CorvanaTypeSpec::naturalLineHeight(double scale) const {
    // Measures the font Qt resolves on this machine, so the result can differ with the installed
    // families.
    const QFontMetricsF metrics(font(scale));
    return std::ceil(metrics.ascent() + metrics.descent() + metrics.leading());
}

double CorvanaTypeSpec::lineSpacing(std::optional<double> fontLineHeight, double scale) const {
    // For body at scale 1 with no measured height, natural is 13 × 1.2 = 15.6 and the spacing is
    // 18 − 15.6 = 2.4. A measured height of 20 would give −2, which becomes 0.
    const double natural = fontLineHeight ? *fontLineHeight
                                          : size * scale * fallbackLineHeightMultiple;
    const double result = lineHeight * scale - natural;
    return (std::isnan(result) || result < 0) ? 0 : result;
}

double CorvanaTypeSpec::modifierLineSpacing(double scale) const {
    return lineSpacing(naturalLineHeight(scale), scale);
}

CorvanaTypeSpec CorvanaTypeSpec::withWeight(CorvanaFontWeight value) const {
    CorvanaTypeSpec copy = *this;
    copy.weight = value;
    return copy;
}

CorvanaTypeSpec CorvanaTypeSpec::withDesign(CorvanaFontDesign value) const {
    CorvanaTypeSpec copy = *this;
    copy.design = value;
    return copy;
}

CorvanaTypeSpec CorvanaTypeSpec::withTabularDigits(bool value) const {
    CorvanaTypeSpec copy = *this;
    copy.tabularDigits = value;
    return copy;
}

CorvanaTypeSpec CorvanaTypeSpec::scaled(double factor) const {
    // Written as a negation so that NaN, like zero and negative factors, returns the spec
    // unchanged.
    if (!(factor > 0) || factor == 1) {
        return *this;
    }
    CorvanaTypeSpec copy = *this;
    // Size and tracking keep their exact products; only the line height is rounded. Body at 1.15
    // gets size 14.95, and its line height of 20.7 becomes 20.5.
    copy.size = size * factor;
    // Lands on a half point; std::round rounds halves away from zero.
    copy.lineHeight = std::round(2 * lineHeight * factor) / 2;
    copy.tracking = tracking * factor;
    return copy;
}

std::size_t qHash(const CorvanaTypeSpec& spec, std::size_t seed) {
    // Covers the same six fields as operator==. A field left out of that comparison must not be
    // hashed, or equal specs could get different hashes.
    return qHashMulti(seed, spec.size, rawValue(spec.weight), toString(spec.design),
                      spec.lineHeight, spec.tracking, spec.tabularDigits);
}

namespace CorvanaType {

namespace {
constexpr std::array<const char*, styleCount> kStyleNames{
    "display", "largeTitle",   "title",    "title2",  "title3", "headline",
    "body",    "reading",      "callout",  "subheadline", "sectionLabel",
    "footnote", "caption",     "mono",     "monoSmall",   "numeral"};
// Row i belongs to the Style with value i. Too many rows fail to compile, but a missing one is
// silently filled with zeros.
constexpr std::array<CorvanaTypeSpec, styleCount> kSpecs{
    display, largeTitle, title,    title2,  title3, headline, body,      reading,
    callout, subheadline, sectionLabel, footnote, caption, mono, monoSmall, numeral};
}  // namespace

const std::array<Style, styleCount>& allStyles() {
    // Built once, on the first call. The cast from an index relies on the enumerators running from
    // 0 without gaps.
    static const std::array<Style, styleCount> styles = [] {
        std::array<Style, styleCount> list{};
        for (std::size_t i = 0; i < styleCount; ++i) {
            list[i] = static_cast<Style>(i);
        }
        return list;
    }();
    return styles;
}

QString toString(Style style) {
    return QString::fromLatin1(kStyleNames[static_cast<std::size_t>(style)]);
}

std::optional<Style> styleFromString(const QString& raw) {
    for (Style style : allStyles()) {
        if (toString(style) == raw) {
            return style;
        }
    }
    return std::nullopt;
}

CorvanaTypeSpec spec(Style style) {
    return kSpecs[static_cast<std::size_t>(style)];
}

QFont font(Style style, double scale) {
    return spec(style).font(scale);
}

// The first limit above the size wins, so the limits must stay in ascending order. Size 13 gives
// body, or headline when emphasized; from 14.75 up emphasis makes no difference. The mono styles
// and numeral are never chosen.
Style nearest(double s, bool e) {
    if (s < 10.75) return e ? Style::caption : Style::footnote;
    if (s < 11.75) return e ? Style::sectionLabel : Style::subheadline;
    if (s < 12.75) return Style::callout;
    if (s < 13.75) return e ? Style::headline : Style::body;
    if (s < 14.75) return e ? Style::headline : Style::reading;
    if (s < 16.5) return Style::title3;
    if (s < 18.5) return Style::title2;
    if (s < 23.5) return Style::title;
    if (s < 29) return Style::largeTitle;
    return Style::display;  // also NaN
}

}  // namespace CorvanaType

CorvanaTypeSpec corvanaTypeSpec(CorvanaType::Style style, bool tabularDigits) {
    const CorvanaTypeSpec row = CorvanaType::spec(style);
    // A caller can add tabular digits but not remove them: numeral keeps them even when false is
    // passed.
    return row.withTabularDigits(row.tabularDigits || tabularDigits);
}

}  // namespace corvana
