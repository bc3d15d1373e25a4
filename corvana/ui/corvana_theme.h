#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace corvana {

// 0xRRGGBB sRGB at full opacity; the top byte is ignored.
using ColorValue = std::uint32_t;
QColor colorFromValue(ColorValue value, double opacity = 1);

enum class CorvanaAppearanceMode { system, light, dark };

inline constexpr std::array<CorvanaAppearanceMode, 3> allAppearanceModes{
    CorvanaAppearanceMode::system, CorvanaAppearanceMode::light, CorvanaAppearanceMode::dark};
QString toString(CorvanaAppearanceMode mode);
// Shown as is, never looked up in a string table.
QString title(CorvanaAppearanceMode mode);
std::optional<CorvanaAppearanceMode> appearanceModeFromString(const QString& raw);

// The nine colour roles a theme may define.
enum class ThemeColorToken {
    background,
    sidebar,
    surface,
    elevated,
    text,
    textSecondary,
    textTertiary,
    separator,
    accent,
};
inline constexpr std::array<ThemeColorToken, 9> allThemeColorTokens{
    ThemeColorToken::background, ThemeColorToken::sidebar,       ThemeColorToken::surface,
    ThemeColorToken::elevated,   ThemeColorToken::text,          ThemeColorToken::textSecondary,
    ThemeColorToken::textTertiary, ThemeColorToken::separator,   ThemeColorToken::accent};
QString toString(ThemeColorToken token);
std::optional<ThemeColorToken> themeColorTokenFromString(const QString& raw);

struct CorvanaPalette {
    bool isDark = false;
    std::optional<ColorValue> background;
    std::optional<ColorValue> sidebar;
    std::optional<ColorValue> surface;
    std::optional<ColorValue> elevated;
    std::optional<ColorValue> text;
    std::optional<ColorValue> textSecondary;
    std::optional<ColorValue> textTertiary;
    std::optional<ColorValue> accent;
    double separatorOpacity = 0.1;

    bool operator==(const CorvanaPalette&) const = default;

    // Whether the palette defines the role; separator is defined by text.
    bool defines(ThemeColorToken token) const;
    // The role's colour: the palette's value when present, else the desktop's colour
    // for the role in this palette's appearance. Separator is text at separatorOpacity.
    QColor color(ThemeColorToken token) const;
    // Same, but for an appearance other than the palette's own (theme fallbacks in a
    // forced scheme resolve the desktop colour of the scheme that draws them).
    QColor color(ThemeColorToken token, bool darkAppearance) const;
};

// The desktop's own colour for a role, light or dark. Qt 6.4 offers no dark system
// palette, so these are fixed values that match the common desktop themes.
QColor platformColor(ThemeColorToken token, bool dark);

struct CorvanaTheme {
    QString id;
    QString name;
    std::optional<CorvanaPalette> light;
    std::optional<CorvanaPalette> dark;

    bool operator==(const CorvanaTheme&) const = default;

    bool isSingleAppearance() const { return !light || !dark; }
    // The palette for the appearance, else the other one.
    const CorvanaPalette& palette(bool darkAppearance) const;

    static inline const QString defaultID = QStringLiteral("system");

    // Refuses a theme without palettes.
    static std::optional<CorvanaTheme> make(QString id, QString name,
                                            std::optional<CorvanaPalette> light,
                                            std::optional<CorvanaPalette> dark);

    static const CorvanaTheme& system();
    static const CorvanaTheme& graphite();
    static const CorvanaTheme& paper();
    static const CorvanaTheme& solarizedLight();
    static const CorvanaTheme& midnight();
    static const CorvanaTheme& nord();
    static const CorvanaTheme& solarizedDark();
    static const CorvanaTheme& rosePine();
    // The eight built-in themes in the order shown to the user.
    static const std::vector<CorvanaTheme>& builtIn();
    // The built-in theme with exactly this id, else the Default theme.
    static const CorvanaTheme& lookup(const QString& id);
};

}  // namespace corvana
