/*
 * Finds the theme that applies at an object and turns a role name into a colour. An attached
 * object holds at most one explicit theme; themeAt() walks upwards to the nearest one and ends at
 * the default theme. color() then prefers the theme's own value and falls back to the environment
 * or a fixed colour. One process-wide hub links the attached objects: setting or clearing a theme
 * emits its signal, each attached object passes that on as themeChanged, and readers walk again.
 */
#include "corvana/ui/onboarding/onboarding_theme.h"

#include "corvana/ui/corvana_environment.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqml.h>

namespace corvana {
namespace {

// Scales the alpha already there instead of replacing it: alpha 0.5 with opacity 0.1 gives 0.05.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

}  // namespace

CorvanaOnboardingThemeHub& CorvanaOnboardingThemeHub::instance() {
    // Never deleted, because attached objects still emit through it from their destructors,
    // however late they go.
    static auto* hub = new CorvanaOnboardingThemeHub;
    return *hub;
}

CorvanaOnboardingTheme::CorvanaOnboardingTheme(QObject* parent) : QObject(parent) {}

CorvanaOnboardingTheme* CorvanaOnboardingTheme::defaultTheme() {
    static auto* theme = [] {
        auto* made = new CorvanaOnboardingTheme;
        // A QML engine may take over and garbage-collect an object without a parent; explicit C++
        // ownership rules that out for this shared pointer.
        QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
        return made;
    }();
    return theme;
}

QColor CorvanaOnboardingTheme::color(const QString& role, QObject* item) const {
    // Stays invalid when no environment is found, so a role that takes its fallback unchanged,
    // such as background, then gives an invalid colour unless the theme sets it.
    Fallbacks fallbacks;
    if (CorvanaEnvironment* environment = CorvanaEnvironment::of(item)) {
        const CorvanaThemeColors* colors = environment->colors();
        fallbacks = {environment->tint(), colors->text(), colors->textSecondary(), colors->background(),
                     colors->separator()};
    }
    return color(role, fallbacks);
}

QColor CorvanaOnboardingTheme::color(const QString& role, const Fallbacks& fallbacks) const {
    // Resolved before the roles because two of them chain through it: icon tries icon_, then
    // accent_, then the tint.
    const QColor accent = accent_.isValid() ? accent_ : fallbacks.tint;
    const auto either = [](const QColor& set, const QColor& fallback) { return set.isValid() ? set : fallback; };
    if (role == QLatin1String("accent")) {
        return accent;
    }
    if (role == QLatin1String("icon")) {
        return either(icon_, accent);
    }
    if (role == QLatin1String("currentDot")) {
        return either(currentDot_, accent);
    }
    if (role == QLatin1String("iconTile")) {
        // No fallback: an invalid colour means there is no tile, which is what hasIconTile()
        // tests.
        return iconTile_;
    }
    if (role == QLatin1String("background")) {
        return either(background_, fallbacks.background);
    }
    if (role == QLatin1String("secondaryText")) {
        return either(secondaryText_, fallbacks.textSecondary);
    }
    if (role == QLatin1String("cardFill")) {
        // Derived from the text colour so that it follows light and dark; opaque text gives a 4%
        // fill.
        return either(cardFill_, withOpacity(fallbacks.text, 0.04));
    }
    if (role == QLatin1String("cardBorder")) {
        return either(cardBorder_, withOpacity(fallbacks.text, 0.1));
    }
    if (role == QLatin1String("separator")) {
        return either(separator_, fallbacks.separator);
    }
    if (role == QLatin1String("otherDot")) {
        return either(otherDot_, withOpacity(fallbacks.textSecondary, 0.35));
    }
    if (role == QLatin1String("tipIcon")) {
        return either(tipIcon_, QColor(255, 204, 0));
    }
    if (role == QLatin1String("warning")) {
        return either(warning_, QColor(255, 149, 0));
    }
    if (role == QLatin1String("success")) {
        return either(success_, QColor(52, 199, 89));
    }
    // An unknown role gives an invalid colour.
    return {};
}

CorvanaOnboardingThemeAttached::CorvanaOnboardingThemeAttached(QObject* owner) : QObject(owner), owner_(owner) {
    // Heard for a change anywhere, related or not, so themeChanged can fire while theme() still
    // returns the same object.
    connect(&CorvanaOnboardingThemeHub::instance(), &CorvanaOnboardingThemeHub::changed, this, &CorvanaOnboardingThemeAttached::themeChanged);
    if (auto* item = qobject_cast<QQuickItem*>(owner)) {
        // A new visual parent can bring a different inherited theme.
        connect(item, &QQuickItem::parentChanged, this, &CorvanaOnboardingThemeAttached::themeChanged);
    }
}

CorvanaOnboardingThemeAttached::~CorvanaOnboardingThemeAttached() {
    // Only an explicit theme can have been inherited by others, so without one there is nothing to
    // announce.
    if (explicit_) {
        Q_EMIT CorvanaOnboardingThemeHub::instance().changed();
    }
}

CorvanaOnboardingTheme* CorvanaOnboardingThemeAttached::theme() const {
    // An explicit theme wins without a walk. The pointer turns null when that theme is deleted,
    // and the lookup then inherits.
    return explicit_ ? explicit_.data() : themeAt(owner_.data());
}

void CorvanaOnboardingThemeAttached::setTheme(CorvanaOnboardingTheme* theme) {
    if (explicit_ == theme) {
        return;
    }
    // Null clears the theme, and the object inherits again.
    explicit_ = theme;
    // Reaches this object's own themeChanged through the hub connection, so it is not emitted here
    // as well.
    Q_EMIT CorvanaOnboardingThemeHub::instance().changed();
}

CorvanaOnboardingTheme* CorvanaOnboardingThemeAttached::themeAt(QObject* object) {
    const auto setHere = [](QObject* at) -> CorvanaOnboardingTheme* {
        // With false this only looks up. Creating on demand would leave an attached object, with
        // its hub connection, on every ancestor walked.
        auto* attached = qobject_cast<CorvanaOnboardingThemeAttached*>(
            qmlAttachedPropertiesObject<CorvanaOnboardingThemeKey>(at, false));
        return attached ? attached->explicit_.data() : nullptr;
    };
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        // Items follow the visual parent, which can differ from the QObject parent. The window is
        // not an item, so it is asked separately afterwards.
        for (QQuickItem* at = item; at; at = at->parentItem()) {
            if (CorvanaOnboardingTheme* theme = setHere(at)) {
                return theme;
            }
        }
        if (item->window()) {
            if (CorvanaOnboardingTheme* theme = setHere(item->window())) {
                return theme;
            }
        }
    } else {
        // Objects that are not items, windows among them, follow QObject parents. A null object
        // skips the loop and gets the default theme.
        for (QObject* at = object; at; at = at->parent()) {
            if (CorvanaOnboardingTheme* theme = setHere(at)) {
                return theme;
            }
        }
    }
    return CorvanaOnboardingTheme::defaultTheme();
}

CorvanaOnboardingThemeAttached* CorvanaOnboardingThemeKey::qmlAttachedProperties(QObject* object) {
    // The constructor makes the object its QObject parent, so the attached object is deleted along
    // with it.
    return new CorvanaOnboardingThemeAttached(object);
}

}  // namespace corvana
