/*
 * Gives QML access to the kit's design values, fonts, symbols, accents and appearance settings.
 * The value classes keep no state in the code here: they turn names from QML into enums, ask the
 * kit's C++ functions and pack the answers into maps, colours or fonts, with a fallback where a
 * name is unknown. The settings model instead reads and writes the theme store of its own QML
 * engine and repeats the store's change signals. prepareEngine() registers the types and adds the
 * import path, so it has to run before an engine loads QML that imports the module.
 */
#include "corvana/ui/corvana_qml_api.h"

#include "corvana/ui/corvana_accent.h"
#include "corvana/ui/corvana_environment.h"
#include "corvana/ui/corvana_theme.h"
#include "corvana/ui/corvana_theme_store.h"
#include "corvana/ui/corvana_type.h"
#include "corvana/ui/soft_glass.h"
#include "corvana/ui/symbol_catalogue.h"
#include "kit/foundation/l10n.h"

#include <QQmlEngine>

#include <algorithm>
#include <cmath>

// Declared at global scope because a declaration inside the namespace would name a different
// function; registerQmlModule() calls it.
void qml_register_types_Corvana_UI();

namespace corvana {

namespace {

// The position of a name is cast to the enum, so each array must list its names in the order of
// the enum's values, counted from 0. "panel" in kElevationNames is at index 2 and yields the value
// 2. The comparison is case-sensitive, and an unknown or empty name yields value 0, the first
// entry.
template <typename Enum, std::size_t N>
Enum parseName(const QString& name, const std::array<const char*, N>& names) {
    for (std::size_t i = 0; i < N; ++i) {
        if (name == QLatin1String(names[i])) {
            return static_cast<Enum>(i);
        }
    }
    return static_cast<Enum>(0);
}

// Used in both directions: hairline() parses a kind by it and surfaceKind() indexes it with the
// enum. A new surface kind therefore needs its name here, or that index would run past the end.
constexpr std::array<const char*, 3> kKindNames{"liquidGlass", "material", "solid"};
constexpr std::array<const char*, 4> kElevationNames{"flat", "card", "panel", "floating"};
constexpr std::array<const char*, 4> kFillNames{"track", "rest", "hover", "pressed"};
constexpr std::array<const char*, 6> kMotionNames{"appear", "dismiss", "selection",
                                                  "hover",  "press",   "pop"};

QVariantMap layer(const SoftShadowLayer& value) {
    return {{QStringLiteral("opacity"), value.opacity},
            {QStringLiteral("radius"), value.radius},
            {QStringLiteral("y"), value.y}};
}

// The motion, spring and ease methods all return this pair of keys, so QML can feed any of them to
// an animation in the same way.
QVariantMap animation(const AnimationParameters& parameters) {
    return {{QStringLiteral("duration"), parameters.durationMs},
            {QStringLiteral("easing"), QVariant::fromValue(parameters.easing)}};
}

}  // namespace

QVariantMap SoftGlassValues::radius() const {
    using namespace SoftGlass::Radius;
    return {{"xSmall", xSmall}, {"small", small}, {"medium", medium}, {"card", card},
            {"large", large},   {"bar", bar},     {"panel", panel}};
}

QVariantMap SoftGlassValues::spacing() const {
    using namespace SoftGlass::Spacing;
    return {{"xxSmall", xxSmall}, {"xSmall", xSmall}, {"small", small},     {"medium", medium},
            {"large", large},     {"xLarge", xLarge}, {"xxLarge", xxLarge}, {"xxxLarge", xxxLarge}};
}

// The bare names come from the SoftGlass::Size constants through the using-directive. Only
// hairline is spelled out in full, because this class has a method hairline() and class members
// are found before names from a using-directive.
QVariantMap SoftGlassValues::size() const {
    using namespace SoftGlass::Size;
    return {{"glyph", glyph},   {"controlSmall", controlSmall}, {"control", control},
            {"controlLarge", controlLarge}, {"segment", segment}, {"hairline", SoftGlass::Size::hairline},
            {"hairlineBold", hairlineBold}};
}

QVariantMap SoftGlassValues::typography() const {
    using namespace SoftGlass::Typography;
    return {{"label", label}, {"keycap", keycap}, {"labelSmall", labelSmall}, {"caption", caption}};
}

// appearScale and pressScale are qualified because methods of the same names would hide the
// constants. The map holds the plain constants; the methods return the values resolved for reduced
// motion.
QVariantMap SoftGlassValues::motionTokens() const {
    using namespace SoftGlass::Motion;
    return {{"dismissDuration", dismissDuration}, {"pressDuration", pressDuration},
            {"reducedDuration", reducedDuration}, {"staggerStep", staggerStep},
            {"appearScale", SoftGlass::Motion::appearScale},         {"pressScale", SoftGlass::Motion::pressScale},
            {"dismissScale", dismissScale},       {"hoverLiftMax", hoverLiftMax}};
}

double SoftGlassValues::concentric(double outer, double inset, double minimum) const {
    return SoftGlass::Radius::concentric(outer, inset, minimum);
}

// The caller supplies the two preferences, while platform support comes from the kit. The returned
// name can be passed straight to hairline() as its kind.
QString SoftGlassValues::surfaceKind(bool reduceTransparency, bool allowsLiquidGlass) const {
    const SoftSurfaceKind kind =
        resolveSurfaceKind(reduceTransparency, platformSupportsLiquidGlass, allowsLiquidGlass);
    return QString::fromLatin1(kKindNames[std::size_t(kind)]);
}

// Either line can be absent. The has-flags tell an absent line from one that is there, and its
// colour is then transparent rather than undefined, so a QML colour binding still gets a valid
// value.
QVariantMap SoftGlassValues::hairline(const QString& kind, bool dark, bool increasedContrast) const {
    const SoftHairline line =
        SoftHairline::make(parseName<SoftSurfaceKind>(kind, kKindNames), dark, increasedContrast);
    return {{QStringLiteral("width"), line.width},
            {QStringLiteral("hasInner"), line.inner.has_value()},
            {QStringLiteral("hasOuter"), line.outer.has_value()},
            {QStringLiteral("inner"), line.inner ? line.inner->color() : QColor(Qt::transparent)},
            {QStringLiteral("outer"), line.outer ? line.outer->color() : QColor(Qt::transparent)}};
}

// The free function needs its namespace here, since this method's own name hides it; the same goes
// for fillOpacity() below. An unknown elevation is treated as "flat".
QVariantMap SoftGlassValues::shadow(const QString& elevation, bool dark) const {
    const SoftShadow value =
        corvana::shadow(parseName<SoftElevation>(elevation, kElevationNames), dark);
    return {{QStringLiteral("visible"), value.isVisible()},
            {QStringLiteral("contact"), layer(value.contact)},
            {QStringLiteral("ambient"), layer(value.ambient)}};
}

// An unknown role is treated as "track", here and in fillOpacity().
QColor SoftGlassValues::fill(const QString& role, bool dark, bool increasedContrast) const {
    return fillColor(parseName<SoftFillRole>(role, kFillNames), dark, increasedContrast);
}

double SoftGlassValues::fillOpacity(const QString& role, bool dark, bool increasedContrast) const {
    return corvana::fillOpacity(parseName<SoftFillRole>(role, kFillNames), dark, increasedContrast);
}

QColor SoftGlassValues::canvas(bool dark) const { return SoftGlass::Palette::canvas(dark); }
QColor SoftGlassValues::surface(bool dark) const { return SoftGlass::Palette::surface(dark); }
QColor SoftGlassValues::ink(bool dark) const { return SoftGlass::Palette::ink(dark); }
QColor SoftGlassValues::inkHover(bool dark) const { return SoftGlass::Palette::inkHover(dark); }
QColor SoftGlassValues::positive(bool dark) const { return SoftGlass::Palette::positive(dark); }

// Any name other than "thin" and "clear" gets the opacity 0.82. The alpha is set, not multiplied,
// so whatever alpha the canvas colour had is replaced.
QColor SoftGlassValues::materialFill(const QString& material, bool dark) const {
    // The canvas colour at the material's thickness.
    double opacity = 0.82;
    if (material == QLatin1String("thin")) {
        opacity = 0.7;
    } else if (material == QLatin1String("clear")) {
        opacity = 0.55;
    }
    QColor color = SoftGlass::Palette::canvas(dark);
    color.setAlphaF(float(opacity));
    return color;
}

// White in dark mode and black in light mode, so the same opacity stands out against either
// background.
QColor SoftGlassValues::contrast(bool dark, double opacity) const {
    return (dark ? SoftRGBA::white(opacity) : SoftRGBA::black(opacity)).color();
}

// The role and the reduced-motion setting together pick a curve, which is then turned into a
// duration and an easing. An unknown role moves like "appear".
QVariantMap SoftGlassValues::motion(const QString& role, bool reduceMotion) const {
    return animation(
        animationParameters(motionCurve(parseName<SoftMotionRole>(role, kMotionNames), reduceMotion)));
}

QVariantMap SoftGlassValues::spring(double response, double dampingFraction) const {
    return animation(springAnimationParameters(response, dampingFraction));
}

QVariantMap SoftGlassValues::easeOut(double seconds) const {
    return animation(animationParameters(SoftEaseOut{seconds}));
}

QVariantMap SoftGlassValues::easeInOut(double seconds) const {
    return animation(animationParameters(SoftEaseInOut{seconds}));
}

double SoftGlassValues::appearScale(bool reduceMotion) const {
    return SoftGlass::Motion::resolvedAppearScale(reduceMotion);
}
double SoftGlassValues::pressScale(bool reduceMotion) const {
    return SoftGlass::Motion::resolvedPressScale(reduceMotion);
}
double SoftGlassValues::hoverScale(double requested, bool reduceMotion) const {
    return SoftGlass::Motion::resolvedHoverScale(requested, reduceMotion);
}

// Any size other than "small" and "large", a misspelt one included, gets the middle set with
// height 28.
QVariantMap SoftGlassValues::capsuleSize(const QString& size) const {
    if (size == QLatin1String("small")) {
        return {{"textSize", 12}, {"padding", 10}, {"height", 24}};
    }
    if (size == QLatin1String("large")) {
        return {{"textSize", 13.5}, {"padding", 16}, {"height", 33}};
    }
    return {{"textSize", 13}, {"padding", 12}, {"height", 28}};
}

QStringList CorvanaTypeValues::styles() const {
    QStringList result;
    for (CorvanaType::Style style : CorvanaType::allStyles()) {
        result.append(CorvanaType::toString(style));
    }
    return result;
}

double CorvanaTypeValues::smallestSize() const { return CorvanaType::smallestSize; }

namespace {
// Unknown style names become body, so font(), spec() and lineHeight() return a usable result for
// any string.
CorvanaType::Style styleNamed(const QString& name) {
    return CorvanaType::styleFromString(name).value_or(CorvanaType::Style::body);
}
}  // namespace

QFont CorvanaTypeValues::font(const QString& style, double scale, bool tabularDigits, int weight) const {
    QFont font = corvanaTypeSpec(styleNamed(style), tabularDigits).font(scale);
    // Only 1 to 1000, the range QFont accepts, overrides the weight; a value outside it, such as
    // 0, keeps the weight of the style.
    if (weight >= 1 && weight <= 1000) {
        font.setWeight(static_cast<QFont::Weight>(weight));
    }
    return font;
}

QVariantMap CorvanaTypeValues::spec(const QString& style) const {
    const CorvanaTypeSpec value = CorvanaType::spec(styleNamed(style));
    return {{"size", value.size},
            {"weight", rawValue(value.weight)},
            {"design", toString(value.design)},
            {"lineHeight", value.lineHeight},
            {"tracking", value.tracking},
            {"tabularDigits", value.tabularDigits}};
}

// Adds the extra spacing to the font's natural line height, both at the same scale, to give the
// full distance that one line takes.
double CorvanaTypeValues::lineHeight(const QString& style, double scale) const {
    const CorvanaTypeSpec value = CorvanaType::spec(styleNamed(style));
    return value.naturalLineHeight(scale) + value.modifierLineSpacing(scale);
}

QString CorvanaTypeValues::nearest(double pointSize, bool emphasized) const {
    return CorvanaType::toString(CorvanaType::nearest(pointSize, emphasized));
}

// Builds a one-off spec instead of using a named style. An unknown weight falls back to regular
// and an unknown design to standard. The 1.2 factor gives 24 for a size of 20, and the final scale
// of 1 leaves the requested size as it is.
QFont CorvanaTypeValues::systemFont(double size, const QString& weight, const QString& design) const {
    CorvanaFontWeight parsedWeight = CorvanaFontWeight::regular;
    if (weight == QLatin1String("medium")) {
        parsedWeight = CorvanaFontWeight::medium;
    } else if (weight == QLatin1String("semibold")) {
        parsedWeight = CorvanaFontWeight::semibold;
    } else if (weight == QLatin1String("bold")) {
        parsedWeight = CorvanaFontWeight::bold;
    }
    const CorvanaFontDesign parsedDesign =
        fontDesignFromString(design).value_or(CorvanaFontDesign::standard);
    return CorvanaTypeSpec{size, parsedWeight, parsedDesign, size * 1.2, 0, false}.font(1);
}

QString CorvanaSymbols::fontFamily() const { return QString::fromLatin1(SymbolCatalogue::fontFamily); }
// An unknown symbol gives an empty string, not an error; contains() tells beforehand whether the
// name exists.
QString CorvanaSymbols::glyph(const QString& name) const {
    return SymbolCatalogue::glyph(name).value_or(QString());
}
bool CorvanaSymbols::contains(const QString& name) const { return SymbolCatalogue::contains(name); }

namespace {
// The one list behind accentNames() and accent(), so a new preset added here shows up in both, in
// this order. It stores the accessor functions, and an accent is fetched only when its name is
// looked up. The array size has to change with the list, since spare slots would hold null
// pointers.
const std::array<std::pair<const char*, const CorvanaAccent& (*)()>, 8>& presets() {
    static const std::array<std::pair<const char*, const CorvanaAccent& (*)()>, 8> list{{
        {"pink", &CorvanaAccent::pink},
        {"indigo", &CorvanaAccent::indigo},
        {"teal", &CorvanaAccent::teal},
        {"blue", &CorvanaAccent::blue},
        {"orange", &CorvanaAccent::orange},
        {"green", &CorvanaAccent::green},
        {"red", &CorvanaAccent::red},
        {"purple", &CorvanaAccent::purple},
    }};
    return list;
}
}  // namespace

QStringList CorvanaKitValues::accentNames() const {
    QStringList names;
    for (const auto& entry : presets()) {
        names.append(QString::fromLatin1(entry.first));
    }
    return names;
}

// Starts from the default accent and replaces it on a match, so an unknown name still gives a
// light and a dark colour. Keeping a pointer works because the accessors return references, not
// copies.
QVariantMap CorvanaKitValues::accent(const QString& name) const {
    const CorvanaAccent* found = &CorvanaAccent::defaultAccent();
    for (const auto& entry : presets()) {
        if (name == QLatin1String(entry.first)) {
            found = &entry.second();
        }
    }
    return {{"light", found->light}, {"dark", found->dark}};
}

QColor CorvanaKitValues::hex(quint32 value, double opacity) const { return colorFromHex(value, opacity); }

// The same accent colour serves both modes; only its opacity depends on the mode and the contrast
// setting, and it replaces any alpha passed in.
QColor CorvanaKitValues::wash(const QColor& accentDark, bool dark, bool highContrast) const {
    QColor color = accentDark;
    color.setAlphaF(float(CorvanaAccent::washOpacity(dark, highContrast)));
    return color;
}

QColor CorvanaKitValues::surface(bool dark) const { return CorvanaFlat::surface(dark); }
QColor CorvanaKitValues::subtleSurface(bool dark) const { return CorvanaFlat::subtleSurface(dark); }
QColor CorvanaKitValues::hairline(bool dark, bool highContrast) const {
    return CorvanaFlat::hairline(dark, highContrast);
}
QColor CorvanaKitValues::strongHairline(bool dark, bool highContrast) const {
    return CorvanaFlat::strongHairline(dark, highContrast);
}
double CorvanaKitValues::hairlineWidth() const { return CorvanaFlat::hairlineWidth; }
QColor CorvanaKitValues::quietFill(bool dark, bool hovered) const {
    return CorvanaFlat::quietFill(dark, hovered);
}

// Both layers are in the map even when shadows are disabled, so QML can read their fields without
// a check. Unlike the layers of SoftGlassValues::shadow(), these carry an x offset too.
QVariantMap CorvanaKitValues::shadow(bool dark, bool enabled) const {
    const CorvanaShadowLayers value = corvanaShadow(dark, enabled);
    const auto toMap = [](const CorvanaShadowLayer& layer) {
        return QVariantMap{{"opacity", layer.opacity},
                           {"radius", layer.radius},
                           {"x", layer.x},
                           {"y", layer.y}};
    };
    return {{"contact", toMap(value.contact)}, {"ambient", toMap(value.ambient)}};
}

// Any name other than "quick" and "bouncy" gets the gentle spring.
QVariantMap CorvanaKitValues::motion(const QString& name) const {
    SoftSpring spring = CorvanaMotion::gentle;
    if (name == QLatin1String("quick")) {
        spring = CorvanaMotion::quick;
    } else if (name == QLatin1String("bouncy")) {
        spring = CorvanaMotion::bouncy;
    }
    return animation(animationParameters(spring));
}

// Staggers a list's entries by 0.04 per index and stops growing at index 12, so a long list does
// not keep its last rows waiting: index 3 gives 0.12, and both 12 and 50 give 0.48.
double CorvanaKitValues::appearDelay(int index) const {
    return std::min(index, 12) * 0.04;
}

QString CorvanaKitValues::upper(const QString& text) const {
    // QString::toUpper maps by Unicode without locale rules.
    return text.toUpper();
}

QString CorvanaKitValues::localized(const QString& key) const {
    return orbly::L10n::string(key);
}

QString CorvanaKitValues::localizedFormat(const QString& key, const QVariantList& args) const {
    QList<orbly::FormatArg> converted;
    // The variant's type decides how an argument is formatted. JavaScript has one number type, so
    // a whole number may arrive as a double: 3.0 is passed on as the integer 3, while 2.5 stays a
    // double. Everything else goes through toLongLong(), which makes true 1 and gives 0 for what
    // it cannot convert.
    for (const QVariant& arg : args) {
        if (arg.metaType() == QMetaType::fromType<QString>()) {
            converted.append(orbly::FormatArg(arg.toString()));
        } else if (arg.metaType() == QMetaType::fromType<double>() &&
                   std::floor(arg.toDouble()) != arg.toDouble()) {
            converted.append(orbly::FormatArg(arg.toDouble()));
        } else {
            converted.append(orbly::FormatArg(qint64(arg.toLongLong())));
        }
    }
    return orbly::L10n::format(key, converted);
}

CorvanaAppearanceSettingsModel::CorvanaAppearanceSettingsModel(QObject* parent) : QObject(parent) {}

// Looked up from this object's engine on each call instead of being kept. A QML object has no
// engine yet while its constructor runs, so the constructor must not call this.
CorvanaThemeStore& CorvanaAppearanceSettingsModel::store() const {
    return CorvanaThemeStore::of(qmlEngine(this));
}

// Both store signals lead to the single changed() signal, so a theme or mode set elsewhere also
// refreshes what is bound to this model.
void CorvanaAppearanceSettingsModel::classBegin() {
    // The engine is known from here on: the pane follows its app's store.
    CorvanaThemeStore& current = store();
    connect(&current, &CorvanaThemeStore::themeIDChanged, this, &CorvanaAppearanceSettingsModel::changed);
    connect(&current, &CorvanaThemeStore::modeChanged, this, &CorvanaAppearanceSettingsModel::changed);
}

QString CorvanaAppearanceSettingsModel::themeID() const { return store().themeID(); }
QString CorvanaAppearanceSettingsModel::mode() const { return store().modeString(); }

// A theme with only one appearance leaves no mode to choose. footer() makes the same test and
// supplies the sentence that explains it.
bool CorvanaAppearanceSettingsModel::pickerEnabled() const {
    return !store().theme().isSingleAppearance();
}

// Empty for a theme that has both appearances. Otherwise the word is localized by itself and then
// put into the localized sentence: in English, a dark-only theme called "Night" gives "Night is a
// dark-only theme."
QString CorvanaAppearanceSettingsModel::footer() const {
    const CorvanaTheme& theme = store().theme();
    if (!theme.isSingleAppearance()) {
        return {};
    }
    const QString word = orbly::L10n::string(theme.light ? QStringLiteral("light")
                                                         : QStringLiteral("dark"));
    return orbly::L10n::format(QStringLiteral("%@ is a %@-only theme."),
                               {orbly::FormatArg(theme.name), orbly::FormatArg(word)});
}

// "raw" is the value to hand back to chooseMode(), "title" the text to show.
QVariantList CorvanaAppearanceSettingsModel::modes() const {
    QVariantList result;
    for (CorvanaAppearanceMode mode : allAppearanceModes) {
        result.append(QVariantMap{{"raw", toString(mode)}, {"title", title(mode)}});
    }
    return result;
}

QVariantList CorvanaAppearanceSettingsModel::themes() const {
    QVariantList result;
    for (const CorvanaTheme& theme : CorvanaTheme::builtIn()) {
        result.append(QVariantMap{{"id", theme.id}, {"name", theme.name}});
    }
    return result;
}

bool CorvanaAppearanceSettingsModel::isSelected(const QString& id) const {
    return store().themeID() == id;
}

// Emits nothing itself: the view updates through the store's signal, which classBegin() connected.
// chooseMode() works the same way.
void CorvanaAppearanceSettingsModel::chooseTheme(const QString& id) {
    store().setThemeID(id);
}

void CorvanaAppearanceSettingsModel::chooseMode(const QString& raw) {
    store().setModeString(raw);
}

// Reads the palette of any theme by its id without selecting it, so the pane can preview themes
// that are not in use.
QVariantMap CorvanaAppearanceSettingsModel::swatchColors(const QString& id, bool dark) const {
    const CorvanaPalette& palette = CorvanaTheme::lookup(id).palette(dark);
    return {{"background", palette.color(ThemeColorToken::background)},
            {"surface", palette.color(ThemeColorToken::surface)},
            {"text", palette.color(ThemeColorToken::text)},
            {"accent", palette.color(ThemeColorToken::accent)}};
}

// The static's initializer runs once per process, even when several threads or engines get here,
// so repeated calls register nothing twice.
void registerQmlModule() {
    static const bool registered = [] {
        qml_register_types_Corvana_UI();
        // The store is registered with a factory because it belongs to an engine: QML calls the
        // function for each engine that uses the singleton and gets that engine's store.
        qmlRegisterSingletonType<CorvanaThemeStore>(
            "Corvana.UI", 1, 0, "CorvanaThemeStore", [](QQmlEngine* engine, QJSEngine*) -> QObject* {
                CorvanaThemeStore* store = &CorvanaThemeStore::of(engine);
                // Without this the engine would take ownership of the object the factory returns
                // and delete it, although the store is managed on the C++ side.
                QQmlEngine::setObjectOwnership(store, QQmlEngine::CppOwnership);
                return store;
            });
        return true;
    }();
    Q_UNUSED(registered);
}

// Registration happens once, but the import path belongs to a single engine, so each engine has to
// pass through here. With the path added, the engine also searches the compiled-in resources for
// modules.
void prepareEngine(QQmlEngine& engine) {
    registerQmlModule();
    engine.addImportPath(QStringLiteral("qrc:/"));
}

}  // namespace corvana
