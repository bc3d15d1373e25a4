#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace corvana {

class CorvanaThemeStore;

// The soft-glass tokens and functions for QML. Enumerations travel as their case names
// ("panel", "hover"); an unknown name falls back to the first case.
class SoftGlassValues : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SoftGlass)
    QML_SINGLETON
    Q_PROPERTY(QVariantMap radius READ radius CONSTANT)
    Q_PROPERTY(QVariantMap spacing READ spacing CONSTANT)
    Q_PROPERTY(QVariantMap size READ size CONSTANT)
    Q_PROPERTY(QVariantMap typography READ typography CONSTANT)
    Q_PROPERTY(QVariantMap motionTokens READ motionTokens CONSTANT)
public:
    using QObject::QObject;

    QVariantMap radius() const;
    QVariantMap spacing() const;
    QVariantMap size() const;
    QVariantMap typography() const;
    QVariantMap motionTokens() const;

    Q_INVOKABLE double concentric(double outer, double inset, double minimum) const;
    Q_INVOKABLE QString surfaceKind(bool reduceTransparency, bool allowsLiquidGlass) const;
    // {width, inner, outer}: colours, transparent when absent; hasInner/hasOuter.
    Q_INVOKABLE QVariantMap hairline(const QString& kind, bool dark, bool increasedContrast) const;
    // {visible, contact: {opacity, radius, y}, ambient: {…}}
    Q_INVOKABLE QVariantMap shadow(const QString& elevation, bool dark) const;
    Q_INVOKABLE QColor fill(const QString& role, bool dark, bool increasedContrast) const;
    Q_INVOKABLE double fillOpacity(const QString& role, bool dark, bool increasedContrast) const;
    Q_INVOKABLE QColor canvas(bool dark) const;
    Q_INVOKABLE QColor surface(bool dark) const;
    Q_INVOKABLE QColor ink(bool dark) const;
    Q_INVOKABLE QColor inkHover(bool dark) const;
    Q_INVOKABLE QColor positive(bool dark) const;
    // The translucent fill that stands in for the platform material (no backdrop blur
    // on this desktop).
    Q_INVOKABLE QColor materialFill(const QString& material, bool dark) const;
    // White in dark appearance, black in light, at an opacity.
    Q_INVOKABLE QColor contrast(bool dark, double opacity) const;
    // {duration (ms), easing}: a role's curve, a spring, or a fixed-duration ease.
    Q_INVOKABLE QVariantMap motion(const QString& role, bool reduceMotion) const;
    Q_INVOKABLE QVariantMap spring(double response, double dampingFraction) const;
    Q_INVOKABLE QVariantMap easeOut(double seconds) const;
    Q_INVOKABLE QVariantMap easeInOut(double seconds) const;
    Q_INVOKABLE double appearScale(bool reduceMotion) const;
    Q_INVOKABLE double pressScale(bool reduceMotion) const;
    Q_INVOKABLE double hoverScale(double requested, bool reduceMotion) const;
    // Capsule sizes: {textSize, padding, height}.
    Q_INVOKABLE QVariantMap capsuleSize(const QString& size) const;
};

// The type scale for QML.
class CorvanaTypeValues : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(CorvanaType)
    QML_SINGLETON
    Q_PROPERTY(QStringList styles READ styles CONSTANT)
    Q_PROPERTY(double smallestSize READ smallestSize CONSTANT)
public:
    using QObject::QObject;

    QStringList styles() const;
    double smallestSize() const;

    // `weight`: a Qt weight (1 … 1000) in place of the style's; 0 keeps the style's.
    Q_INVOKABLE QFont font(const QString& style, double scale = 1,
                           bool tabularDigits = false, int weight = 0) const;
    // {size, weight, design, lineHeight, tracking, tabularDigits}
    Q_INVOKABLE QVariantMap spec(const QString& style) const;
    // The distance between baselines the view uses: the row's line height, or the
    // font's natural one where that is taller.
    Q_INVOKABLE double lineHeight(const QString& style, double scale = 1) const;
    Q_INVOKABLE QString nearest(double pointSize, bool emphasized) const;
    // A font of the system face at a size and weight (the soft-glass controls' text).
    Q_INVOKABLE QFont systemFont(double size, const QString& weight = QStringLiteral("regular"),
                                 const QString& design = QStringLiteral("standard")) const;
};

// Symbols by their system names; an unknown name gives "" so callers fall back.
class CorvanaSymbols : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(CorvanaSymbols)
    QML_SINGLETON
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
public:
    using QObject::QObject;
    QString fontFamily() const;
    Q_INVOKABLE QString glyph(const QString& name) const;
    Q_INVOKABLE bool contains(const QString& name) const;
};

// The accent presets and the flat colours.
class CorvanaKitValues : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(CorvanaKit)
    QML_SINGLETON
    Q_PROPERTY(QStringList accentNames READ accentNames CONSTANT)
public:
    using QObject::QObject;
    QStringList accentNames() const;
    // {light, dark}
    Q_INVOKABLE QVariantMap accent(const QString& name) const;
    Q_INVOKABLE QColor hex(quint32 value, double opacity = 1) const;
    Q_INVOKABLE QColor wash(const QColor& accentDark, bool dark, bool highContrast) const;
    Q_INVOKABLE QColor surface(bool dark) const;
    Q_INVOKABLE QColor subtleSurface(bool dark) const;
    Q_INVOKABLE QColor hairline(bool dark, bool highContrast) const;
    Q_INVOKABLE QColor strongHairline(bool dark, bool highContrast) const;
    Q_INVOKABLE double hairlineWidth() const;
    Q_INVOKABLE QColor quietFill(bool dark, bool hovered) const;
    // {contact: {opacity, radius, x, y}, ambient: {…}}
    Q_INVOKABLE QVariantMap shadow(bool dark, bool enabled) const;
    // quick, gentle, bouncy as {duration, easing}.
    Q_INVOKABLE QVariantMap motion(const QString& name) const;
    // Appear delay of the staggered fade-in, in seconds.
    Q_INVOKABLE double appearDelay(int index) const;
    // Upper-cased without regard to the locale.
    Q_INVOKABLE QString upper(const QString& text) const;
    // Localised text with the English text as key; "%lld"-style formats with numbers.
    Q_INVOKABLE QString localized(const QString& key) const;
    Q_INVOKABLE QString localizedFormat(const QString& key, const QVariantList& args) const;
};

// What the appearance settings pane shows and does, over its app's theme store (its
// engine's; without an engine, the store of code outside any app).
class CorvanaAppearanceSettingsModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString themeID READ themeID NOTIFY changed)
    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    Q_PROPERTY(bool pickerEnabled READ pickerEnabled NOTIFY changed)
    Q_PROPERTY(QString footer READ footer NOTIFY changed)
    Q_PROPERTY(QVariantList modes READ modes CONSTANT)
    Q_PROPERTY(QVariantList themes READ themes CONSTANT)
public:
    explicit CorvanaAppearanceSettingsModel(QObject* parent = nullptr);

    QString themeID() const;
    QString mode() const;
    // Off while the current theme forces its one appearance.
    bool pickerEnabled() const;
    // "%@ is a %@-only theme." for a single-appearance theme, else "".
    QString footer() const;
    // [{raw, title}] in case order.
    QVariantList modes() const;
    // [{id, name}] of the built-in themes in order.
    QVariantList themes() const;

    Q_INVOKABLE bool isSelected(const QString& id) const;
    Q_INVOKABLE void chooseTheme(const QString& id);
    Q_INVOKABLE void chooseMode(const QString& raw);
    // The swatch's four colours {background, surface, text, accent} for the theme's
    // palette in that appearance (the other one when missing); absent roles take the
    // desktop colour of the palette's own appearance.
    Q_INVOKABLE QVariantMap swatchColors(const QString& id, bool dark) const;

    void classBegin() override;
    void componentComplete() override {}

Q_SIGNALS:
    void changed();

private:
    CorvanaThemeStore& store() const;
};

// Registers the module's types and gives an engine the import path of the compiled-in
// module ("qrc:/"), so `import Corvana.UI` and qrc:/Corvana/UI/… URLs load.
void registerQmlModule();
void prepareEngine(QQmlEngine& engine);

}  // namespace corvana
