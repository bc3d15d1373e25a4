/*
 * Holds the built-in themes and turns a colour role into a concrete QColor. A request goes from a
 * theme to one of its palettes, then to the palette's own value for the role, and ends at
 * platformColor when that value is absent. Roles and appearance modes also convert to and from
 * names, with the reverse direction searching the forward one so the two cannot disagree. The
 * themes live in one constant list created on first use, and the accessors and lookup return
 * references into it.
 */
#include "corvana/ui/corvana_theme.h"

namespace corvana {

// Takes the bytes from high to low as red, green and blue: 0x0A84FF becomes 10, 132, 255. The
// opacity is a fraction from 0 to 1.
QColor colorFromValue(ColorValue value, double opacity) {
    QColor color = QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    color.setAlphaF(opacity);
    return color;
}

QString toString(CorvanaAppearanceMode mode) {
    switch (mode) {
    case CorvanaAppearanceMode::system:
        return QStringLiteral("system");
    case CorvanaAppearanceMode::light:
        return QStringLiteral("light");
    case CorvanaAppearanceMode::dark:
        return QStringLiteral("dark");
    }
    // Reached only by a value outside the enumeration; all the named cases return above.
    return {};
}

QString title(CorvanaAppearanceMode mode) {
    switch (mode) {
    case CorvanaAppearanceMode::system:
        return QStringLiteral("System");
    case CorvanaAppearanceMode::light:
        return QStringLiteral("Light");
    case CorvanaAppearanceMode::dark:
        return QStringLiteral("Dark");
    }
    return {};
}

// The match is exact and case-sensitive: "dark" is found, while the title "Dark" gives nothing.
std::optional<CorvanaAppearanceMode> appearanceModeFromString(const QString& raw) {
    for (CorvanaAppearanceMode mode : allAppearanceModes) {
        if (toString(mode) == raw) {
            return mode;
        }
    }
    return std::nullopt;
}

namespace {
// Indexed by the numeric value of ThemeColorToken, so the order must follow the enumeration. A
// role added or moved there needs the same change here.
constexpr std::array<const char*, 9> kTokenNames{
    "background", "sidebar",       "surface",      "elevated", "text",
    "textSecondary", "textTertiary", "separator", "accent"};
}

QString toString(ThemeColorToken token) {
    // There is no range check, so the token must be one of the nine enumerators.
    return QString::fromLatin1(kTokenNames[static_cast<std::size_t>(token)]);
}

std::optional<ThemeColorToken> themeColorTokenFromString(const QString& raw) {
    for (ThemeColorToken token : allThemeColorTokens) {
        if (toString(token) == raw) {
            return token;
        }
    }
    return std::nullopt;
}

namespace {

// The single place that maps a role to its stored value; defines() and color() both rely on it, so
// they agree on what is present.
std::optional<ColorValue> field(const CorvanaPalette& palette, ThemeColorToken token) {
    switch (token) {
    case ThemeColorToken::background:
        return palette.background;
    case ThemeColorToken::sidebar:
        return palette.sidebar;
    case ThemeColorToken::surface:
        return palette.surface;
    case ThemeColorToken::elevated:
        return palette.elevated;
    // The separator has no value of its own and borrows the text colour; its opacity is applied
    // later, in color().
    case ThemeColorToken::text:
    case ThemeColorToken::separator:
        return palette.text;
    case ThemeColorToken::textSecondary:
        return palette.textSecondary;
    case ThemeColorToken::textTertiary:
        return palette.textTertiary;
    case ThemeColorToken::accent:
        return palette.accent;
    }
    return std::nullopt;
}

}  // namespace

bool CorvanaPalette::defines(ThemeColorToken token) const {
    return field(*this, token).has_value();
}

QColor CorvanaPalette::color(ThemeColorToken token) const {
    return color(token, isDark);
}

// darkAppearance matters only for roles the palette lacks; a value that is present is returned
// whatever the flag says.
QColor CorvanaPalette::color(ThemeColorToken token, bool darkAppearance) const {
    const std::optional<ColorValue> value = field(*this, token);
    if (!value) {
        return platformColor(token, darkAppearance);
    }
    // For Solarized Light this is the text colour 0x073642 at opacity 0.12. Without a text colour
    // the desktop separator was already returned above, with its own opacity and not
    // separatorOpacity.
    if (token == ThemeColorToken::separator) {
        return colorFromValue(*value, separatorOpacity);
    }
    return colorFromValue(*value);
}

QColor platformColor(ThemeColorToken token, bool dark) {
    // Text and separator are black or white at partial opacity, so they blend with whatever
    // surface lies beneath them.
    const auto grey = [](int level, double opacity) {
        QColor color = QColor::fromRgb(level, level, level);
        color.setAlphaF(opacity);
        return color;
    };
    switch (token) {
    case ThemeColorToken::background:
        return dark ? colorFromValue(0x2B2B2D) : colorFromValue(0xECECEC);
    case ThemeColorToken::sidebar:
        return dark ? colorFromValue(0x1E1E1E) : colorFromValue(0xE3E3E3);
    case ThemeColorToken::surface:
        return dark ? colorFromValue(0x1E1E1E) : colorFromValue(0xFFFFFF);
    case ThemeColorToken::elevated:
        return dark ? colorFromValue(0x1E1E1E) : colorFromValue(0xFFFFFF);
    case ThemeColorToken::text:
        return dark ? grey(255, 0.85) : grey(0, 0.85);
    case ThemeColorToken::textSecondary:
        return dark ? grey(255, 0.55) : grey(0, 0.5);
    case ThemeColorToken::textTertiary:
        return dark ? grey(255, 0.25) : grey(0, 0.26);
    case ThemeColorToken::separator:
        return dark ? grey(255, 0.1) : grey(0, 0.1);
    case ThemeColorToken::accent:
        return dark ? colorFromValue(0x0A84FF) : colorFromValue(0x007AFF);
    }
    // An invalid QColor, reached only by a value outside the enumeration.
    return {};
}

// At least one palette must be present, because dereferencing an empty optional is undefined
// behaviour. Asking Paper for dark gives its light palette, so callers that care should look at
// the isDark of the result.
const CorvanaPalette& CorvanaTheme::palette(bool darkAppearance) const {
    if (darkAppearance) {
        return dark ? *dark : *light;
    }
    return light ? *light : *dark;
}

std::optional<CorvanaTheme> CorvanaTheme::make(QString id, QString name,
                                               std::optional<CorvanaPalette> light,
                                               std::optional<CorvanaPalette> dark) {
    // Keeps the rule that palette() depends on. CorvanaTheme is an aggregate and can also be built
    // directly, as the list below does, in which case the caller has to keep the rule.
    if (!light && !dark) {
        return std::nullopt;
    }
    return CorvanaTheme{std::move(id), std::move(name), std::move(light), std::move(dark)};
}

namespace {

CorvanaPalette palette(bool isDark, ColorValue background, ColorValue sidebar,
                       ColorValue surface, ColorValue elevated, ColorValue text,
                       ColorValue textSecondary, ColorValue textTertiary, ColorValue accent,
                       double separatorOpacity) {
    // Filled by position, so the arguments must follow the order of the members in CorvanaPalette.
    // The colours share one type, and the compiler would not notice two of them swapped.
    return CorvanaPalette{isDark,       background,    sidebar,      surface,
                          elevated,     text,          textSecondary, textTertiary,
                          accent,       separatorOpacity};
}

// With no role defined, every colour comes from platformColor, and isDark alone decides between
// its light and dark values.
CorvanaPalette emptyPalette(bool isDark) {
    CorvanaPalette result;
    result.isDark = isDark;
    result.separatorOpacity = 0.1;
    return result;
}

// Function-local statics: created once, safely, on first use from any thread.
const std::vector<CorvanaTheme>& themes() {
    // The order is both what builtIn() shows and what the accessors below index, so an entry
    // inserted in the middle shifts them. The first entry must stay the Default theme, the
    // fallback of lookup(). Each entry needs at least one palette and an id of its own, since
    // lookup() stops at the first match.
    static const std::vector<CorvanaTheme> list{
        {QStringLiteral("system"), QStringLiteral("Default"), emptyPalette(false),
         emptyPalette(true)},
        {QStringLiteral("graphite"), QStringLiteral("Graphite"),
         palette(false, 0xF5F5F6, 0xECECEE, 0xFFFFFF, 0xFFFFFF, 0x1D1D1F, 0x5F5F66, 0x8A8A92,
                 0x5B5B66, 0.1),
         palette(true, 0x1A1A1C, 0x202023, 0x26262A, 0x2E2E33, 0xECECEE, 0xA2A2AA, 0x74747C,
                 0xA8A8B3, 0.1)},
        {QStringLiteral("rose-pine"), QStringLiteral("Rosé Pine"),
         palette(false, 0xFAF4ED, 0xF2E9E1, 0xFFFAF3, 0xFFFFFF, 0x464261, 0x6E6A86, 0x8F8AA3,
                 0x907AA9, 0.11),
         palette(true, 0x232136, 0x1F1D30, 0x2A273F, 0x393552, 0xE0DEF4, 0xB1ADCA, 0x8682A0,
                 0xC4A7E7, 0.1)},
        {QStringLiteral("paper"), QStringLiteral("Paper"),
         palette(false, 0xFBF8F1, 0xF3EEE2, 0xFFFDF8, 0xFFFFFF, 0x2B2722, 0x6B645A, 0x968E82,
                 0xB4572E, 0.11),
         std::nullopt},
        {QStringLiteral("solarized-light"), QStringLiteral("Solarized Light"),
         palette(false, 0xFDF6E3, 0xEEE8D5, 0xFFFBEF, 0xFFFDF5, 0x073642, 0x566C73, 0x7D8B8C,
                 0x268BD2, 0.12),
         std::nullopt},
        {QStringLiteral("midnight"), QStringLiteral("Midnight"), std::nullopt,
         palette(true, 0x0B0E14, 0x0F131B, 0x141924, 0x1A2030, 0xE2E8F4, 0x9AA5BA, 0x6B768C,
                 0x7AA2FF, 0.1)},
        {QStringLiteral("nord"), QStringLiteral("Nord"), std::nullopt,
         palette(true, 0x2E3440, 0x292E39, 0x343B49, 0x3B4252, 0xECEFF4, 0xB4BCCB, 0x8590A6,
                 0x88C0D0, 0.1)},
        {QStringLiteral("solarized-dark"), QStringLiteral("Solarized Dark"), std::nullopt,
         palette(true, 0x002B36, 0x00252F, 0x073642, 0x0B3F4C, 0xEEE8D5, 0xA3B1B2, 0x7A8D90,
                 0x2AA198, 0.12)},
    };
    return list;
}

}  // namespace

// The indices are positions in the list above. The references stay valid until the program's
// static objects are destroyed.
const CorvanaTheme& CorvanaTheme::system() { return themes()[0]; }
const CorvanaTheme& CorvanaTheme::graphite() { return themes()[1]; }
const CorvanaTheme& CorvanaTheme::rosePine() { return themes()[2]; }
const CorvanaTheme& CorvanaTheme::paper() { return themes()[3]; }
const CorvanaTheme& CorvanaTheme::solarizedLight() { return themes()[4]; }
const CorvanaTheme& CorvanaTheme::midnight() { return themes()[5]; }
const CorvanaTheme& CorvanaTheme::nord() { return themes()[6]; }
const CorvanaTheme& CorvanaTheme::solarizedDark() { return themes()[7]; }

const std::vector<CorvanaTheme>& CorvanaTheme::builtIn() { return themes(); }

// Compares ids, not names, and minds the case: "nord" finds Nord, while "Nord" or an unknown id
// gives the Default theme. Callers that must tell a miss from a hit can compare the id of the
// result with the one they asked for.
const CorvanaTheme& CorvanaTheme::lookup(const QString& id) {
    for (const CorvanaTheme& theme : themes()) {
        if (theme.id == id) {
            return theme;
        }
    }
    return system();
}

}  // namespace corvana
