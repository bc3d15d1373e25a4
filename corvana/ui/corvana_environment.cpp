/*
 * Resolves the values a view tree inherits and tells bindings when they change. Each environment
 * keeps its own explicit settings apart from its resolved values; a setter changes the former and
 * asks the hub to refresh every live environment. A refresh climbs from the environment through
 * its ancestors, takes the nearest setting for each value, falls back to the theme store, desktop
 * or built-in defaults, and emits signals just for values that differ. The theme colours are not
 * stored: they are looked up on demand from the resolved theme and scheme, and a revision bump
 * makes bindings read them again.
 */
#include "corvana/ui/corvana_environment.h"

#include "corvana/ui/corvana_accent.h"
#include "corvana/ui/corvana_theme.h"
#include "corvana/ui/corvana_theme_store.h"
#include "corvana/ui/desktop_appearance.h"

#include <QList>
#include <QQuickItem>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtQml/qqml.h>

#include <algorithm>
#include <vector>

namespace corvana {

// Keeps every live environment and re-resolves them all when anything they depend on
// changes: a value set anywhere, a re-parented item, the theme store, the desktop.
// Resolution walks up to the nearest setting, so the order of refreshes never matters.
class CorvanaEnvironmentHub : public QObject {
public:
    // The hub is never deleted, so an environment destroyed late in shutdown can still call
    // remove() on it.
    static CorvanaEnvironmentHub& instance() {
        static auto* hub = new CorvanaEnvironmentHub;
        return *hub;
    }

    // The list holds raw pointers and does not own them; it stays valid because the environment's
    // constructor adds and its destructor removes.
    void add(CorvanaEnvironment* environment) { environments_.append(environment); }
    void remove(CorvanaEnvironment* environment) { environments_.removeOne(environment); }

    void refreshAll() {
        // refresh() emits signals whose handlers may create or destroy environments, which would
        // change the list during the loop. The copy keeps the iteration steady, and its QPointers
        // turn null for environments that have since gone. One created meanwhile is not in the
        // copy, but its constructor has already refreshed it.
        const QList<QPointer<CorvanaEnvironment>> snapshot(environments_.begin(),
                                                           environments_.end());
        for (const QPointer<CorvanaEnvironment>& environment : snapshot) {
            if (environment) {
                environment->refresh();
            }
        }
    }

    // Every app's store an environment resolved against; a change in one re-resolves all,
    // and those of the other apps find nothing changed.
    void ensureStoreConnected(CorvanaThemeStore& store) {
        std::erase_if(connectedStores_, [](const QPointer<CorvanaThemeStore>& s) { return !s; });
        // Each refresh of each environment comes through here, so without this check the same
        // store would gain four more connections every time and run refreshAll() over and over for
        // one change.
        if (std::ranges::any_of(connectedStores_, [&store](const QPointer<CorvanaThemeStore>& s) { return s == &store; })) {
            return;
        }
        connectedStores_.push_back(&store);
        const auto refresh = [this] { refreshAll(); };
        connect(&store, &CorvanaThemeStore::themeIDChanged, this, refresh);
        connect(&store, &CorvanaThemeStore::modeChanged, this, refresh);
        connect(&store, &CorvanaThemeStore::appearanceChanged, this, refresh);
        connect(&store, &CorvanaThemeStore::applied, this, refresh);
    }

private:
    QList<CorvanaEnvironment*> environments_;
    std::vector<QPointer<CorvanaThemeStore>> connectedStores_;
};

// Stateless lookups that climb the chain of environments. They take the store from `start`, not
// from the ancestor being examined, so a whole walk consults one store.
struct EnvironmentResolver {
    // The engine of the view an environment's owner belongs to: the owner's own, else that
    // of the nearest item or object above it (a window's content item was made by no engine).
    static const QQmlEngine* engineOf(const CorvanaEnvironment* e) {
        for (const QObject* object = e->owner_.data(); object;) {
            if (const QQmlEngine* engine = qmlEngine(object)) {
                return engine;
            }
            // Items follow the visual parent, then the window once there is no parent item; other
            // objects, windows included, follow the QObject parent.
            if (const auto* item = qobject_cast<const QQuickItem*>(object)) {
                object = item->parentItem() ? static_cast<const QObject*>(item->parentItem())
                                            : static_cast<const QObject*>(item->window());
            } else {
                object = object->parent();
            }
        }
        return nullptr;
    }
    // The theme store of the app whose view the environment serves.
    static CorvanaThemeStore& store(const CorvanaEnvironment* e) { return CorvanaThemeStore::of(engineOf(e)); }

    // An explicit false counts the same as no setting, so the walks go on to the next environment
    // up.
    static bool isThemed(const CorvanaEnvironment* e) { return e->explicitThemed_.value_or(false); }

    // At each level an explicit scheme beats `themed`. A themed level whose store has no
    // preference does not end the walk, so an explicit setting further up can still decide before
    // the application's scheme is used.
    static bool dark(const CorvanaEnvironment* start) {
        for (const CorvanaEnvironment* e = start; e; e = e->parentEnvironment()) {
            if (e->explicitDark_) {
                return *e->explicitDark_;
            }
            if (isThemed(e)) {
                if (const std::optional<bool> preferred = store(start).preferredDark()) {
                    return *preferred;
                }
            }
        }
        return store(start).applicationDark();
    }

    // Unlike the scheme and the tint, a themed level always ends this walk, because the store
    // always yields a theme.
    static QString themeID(const CorvanaEnvironment* start) {
        for (const CorvanaEnvironment* e = start; e; e = e->parentEnvironment()) {
            if (e->explicitThemeID_) {
                return *e->explicitThemeID_;
            }
            if (isThemed(e)) {
                // An identifier that names no theme becomes "system" below this point.
                return store(start).theme().id;
            }
        }
        return CorvanaTheme::defaultID;
    }

    // `darkHere` must be the scheme already resolved for `start`, since it picks the palette and
    // the platform colour. A theme without an accent lets the walk continue, so a tint set above
    // the themed level still applies.
    static QColor tint(const CorvanaEnvironment* start, bool darkHere) {
        for (const CorvanaEnvironment* e = start; e; e = e->parentEnvironment()) {
            if (e->explicitTint_) {
                return *e->explicitTint_;
            }
            if (isThemed(e)) {
                const CorvanaPalette& palette = store(start).theme().palette(darkHere);
                if (palette.accent) {
                    return colorFromValue(*palette.accent);
                }
            }
        }
        return platformColor(ThemeColorToken::accent, darkHere);
    }

    // `field` is a pointer to one of the optional members, and the return type is deduced from it.
    // An empty result means that nobody in the chain set the value, which leaves the choice of
    // default to the caller.
    template <typename Field>
    static std::optional<typename std::remove_reference_t<
        decltype(std::declval<CorvanaEnvironment>().*std::declval<Field>())>::value_type>
    nearest(const CorvanaEnvironment* start, Field field) {
        for (const CorvanaEnvironment* e = start; e; e = e->parentEnvironment()) {
            if ((e->*field).has_value()) {
                return *(e->*field);
            }
        }
        return std::nullopt;
    }
};

// The owner is also the QObject parent, so the environment is deleted along with it. Refreshing
// just this one is enough: it has no explicit settings yet, so it cannot alter what its
// descendants resolve.
CorvanaEnvironment::CorvanaEnvironment(QObject* owner)
    : QObject(owner), owner_(owner), colors_(new CorvanaThemeColors(this)) {
    CorvanaEnvironmentHub::instance().add(this);
    watchOwner();
    refresh();
}

CorvanaEnvironment::~CorvanaEnvironment() {
    CorvanaEnvironmentHub::instance().remove(this);
}

// With `create` false an object without an environment gives null, which lets the ancestor walks
// look at every parent without attaching anything to it.
CorvanaEnvironment* CorvanaEnvironment::of(QObject* object, bool create) {
    if (!object) {
        return nullptr;
    }
    return qobject_cast<CorvanaEnvironment*>(
        qmlAttachedPropertiesObject<CorvanaEnvironmentAttached>(object, create));
}

// Finds the next environment up, skipping objects that have none. An item climbs its visual
// parents and then tries its window; a window is the top of the chain; other objects climb their
// QObject parents. Null ends the resolver's loops.
CorvanaEnvironment* CorvanaEnvironment::parentEnvironment() const {
    QObject* owner = owner_.data();
    if (!owner) {
        return nullptr;
    }
    if (auto* item = qobject_cast<QQuickItem*>(owner)) {
        for (QQuickItem* parent = item->parentItem(); parent; parent = parent->parentItem()) {
            if (CorvanaEnvironment* found = of(parent, false)) {
                return found;
            }
        }
        return of(item->window(), false);
    }
    if (qobject_cast<QQuickWindow*>(owner)) {
        return nullptr;
    }
    for (QObject* parent = owner->parent(); parent; parent = parent->parent()) {
        if (CorvanaEnvironment* found = of(parent, false)) {
            return found;
        }
    }
    return nullptr;
}

void CorvanaEnvironment::watchOwner() {
    if (auto* item = qobject_cast<QQuickItem*>(owner_.data())) {
        // Moving an item changes what everything beneath it inherits, not just its own values, so
        // all environments are refreshed. Passing `this` as context drops the connections when the
        // environment goes.
        const auto refreshAll = [] { CorvanaEnvironmentHub::instance().refreshAll(); };
        connect(item, &QQuickItem::parentChanged, this, refreshAll);
        connect(item, &QQuickItem::windowChanged, this, refreshAll);
    }
}

void CorvanaEnvironment::refresh() {
    CorvanaThemeStore& store = EnvironmentResolver::store(this);
    // Connecting on each refresh covers an owner that has moved to a view of another engine, whose
    // store may not have been seen before.
    CorvanaEnvironmentHub::instance().ensureStoreConnected(store);
    DesktopAppearance* desktop = store.desktopAppearance();

    // All new values are worked out before any is stored or announced. The scheme comes first
    // because the tint depends on it.
    const bool newDark = EnvironmentResolver::dark(this);
    const QString newThemeID = EnvironmentResolver::themeID(this);
    const QColor newTint = EnvironmentResolver::tint(this, newDark);
    // Without a desktop object the fallback is false. The other two accessibility flags work the
    // same way.
    const bool newContrast =
        EnvironmentResolver::nearest(this, &CorvanaEnvironment::explicitIncreasedContrast_)
            .value_or(desktop && desktop->increasedContrast());
    const bool newReduceMotion =
        EnvironmentResolver::nearest(this, &CorvanaEnvironment::explicitReduceMotion_)
            .value_or(desktop && desktop->reduceMotion());
    const bool newReduceTransparency =
        EnvironmentResolver::nearest(this, &CorvanaEnvironment::explicitReduceTransparency_)
            .value_or(desktop && desktop->reduceTransparency());
    const bool newAllows =
        EnvironmentResolver::nearest(this, &CorvanaEnvironment::explicitAllowsLiquidGlass_)
            .value_or(true);
    const QColor newAccentLight =
        EnvironmentResolver::nearest(this, &CorvanaEnvironment::explicitAccentLight_)
            .value_or(CorvanaAccent::defaultAccent().light);
    const QColor newAccentDark =
        EnvironmentResolver::nearest(this, &CorvanaEnvironment::explicitAccentDark_)
            .value_or(CorvanaAccent::defaultAccent().dark);

    // Must be taken before the updates below overwrite `dark_` and `themeID_`; afterwards the
    // comparison would always find them equal.
    const bool colorsChanged = newDark != dark_ || newThemeID != themeID_;
    // Storing before emitting lets a handler read the new value, and staying silent on equal
    // values keeps a refresh of everything quiet for environments that are not affected.
    const auto update = [this](auto& field, const auto& value, void (CorvanaEnvironment::*signal)()) {
        if (field != value) {
            field = value;
            Q_EMIT(this->*signal)();
        }
    };
    update(dark_, newDark, &CorvanaEnvironment::darkChanged);
    update(themeID_, newThemeID, &CorvanaEnvironment::themeIDChanged);
    update(tint_, newTint, &CorvanaEnvironment::tintChanged);
    update(increasedContrast_, newContrast, &CorvanaEnvironment::increasedContrastChanged);
    update(reduceMotion_, newReduceMotion, &CorvanaEnvironment::reduceMotionChanged);
    update(reduceTransparency_, newReduceTransparency,
           &CorvanaEnvironment::reduceTransparencyChanged);
    update(allowsLiquidGlass_, newAllows, &CorvanaEnvironment::allowsLiquidGlassChanged);
    // The two colours share one signal, so both are stored first and a listener never sees a new
    // light colour beside an old dark one.
    if (accentLight_ != newAccentLight || accentDark_ != newAccentDark) {
        accentLight_ = newAccentLight;
        accentDark_ = newAccentDark;
        Q_EMIT accentChanged();
    }
    // The colours read the scheme and theme back from this environment, so bindings may be told to
    // re-evaluate only after both are stored.
    if (colorsChanged) {
        colors_->bump();
    }
}

namespace {
// An unset field differs from any value, so setting what is already inherited still counts. If
// `dark` is inherited as true, setDark(true) emits no darkChanged but pins it: a later change
// further up no longer reaches this subtree.
template <typename T>
void setExplicit(std::optional<T>& field, const T& value) {
    if (field != value) {
        field = value;
        CorvanaEnvironmentHub::instance().refreshAll();
    }
}
// Clearing the setting lets the next one up, or the default, show through again for this
// environment and those below.
template <typename T>
void resetExplicit(std::optional<T>& field) {
    if (field) {
        field.reset();
        CorvanaEnvironmentHub::instance().refreshAll();
    }
}
}  // namespace

void CorvanaEnvironment::setDark(bool value) { setExplicit(explicitDark_, value); }
void CorvanaEnvironment::resetDark() { resetExplicit(explicitDark_); }
void CorvanaEnvironment::setIncreasedContrast(bool value) {
    setExplicit(explicitIncreasedContrast_, value);
}
void CorvanaEnvironment::resetIncreasedContrast() { resetExplicit(explicitIncreasedContrast_); }
void CorvanaEnvironment::setReduceMotion(bool value) { setExplicit(explicitReduceMotion_, value); }
void CorvanaEnvironment::resetReduceMotion() { resetExplicit(explicitReduceMotion_); }
void CorvanaEnvironment::setReduceTransparency(bool value) {
    setExplicit(explicitReduceTransparency_, value);
}
void CorvanaEnvironment::resetReduceTransparency() {
    resetExplicit(explicitReduceTransparency_);
}
void CorvanaEnvironment::setAllowsLiquidGlass(bool value) {
    setExplicit(explicitAllowsLiquidGlass_, value);
}
void CorvanaEnvironment::setThemeID(const QString& value) { setExplicit(explicitThemeID_, value); }
// `themed` is read straight from the explicit setting and has no resolved copy for refresh() to
// compare, so its signal is emitted here.
void CorvanaEnvironment::setThemed(bool value) {
    if (explicitThemed_ != value) {
        explicitThemed_ = value;
        Q_EMIT themedChanged();
        CorvanaEnvironmentHub::instance().refreshAll();
    }
}
void CorvanaEnvironment::setTint(const QColor& value) { setExplicit(explicitTint_, value); }
void CorvanaEnvironment::setAccentLight(const QColor& value) {
    setExplicit(explicitAccentLight_, value);
}
void CorvanaEnvironment::setAccentDark(const QColor& value) {
    setExplicit(explicitAccentDark_, value);
}

// Names must match exactly, including case. "orange" stores 0xFFB547 as the light accent and
// 0xFF6417 as both the dark accent and the tint. The fields are written directly so that one
// refresh covers all three, where the separate setters would run one each.
void CorvanaEnvironment::setAccentName(const QString& value) {
    static const std::pair<const char*, const CorvanaAccent& (*)()> presets[] = {
        {"pink", &CorvanaAccent::pink},     {"indigo", &CorvanaAccent::indigo},
        {"teal", &CorvanaAccent::teal},     {"blue", &CorvanaAccent::blue},
        {"orange", &CorvanaAccent::orange}, {"green", &CorvanaAccent::green},
        {"red", &CorvanaAccent::red},       {"purple", &CorvanaAccent::purple}};
    for (const auto& [name, preset] : presets) {
        if (value == QLatin1String(name)) {
            accentName_ = value;
            const CorvanaAccent& accent = preset();
            explicitAccentLight_ = accent.light;
            explicitAccentDark_ = accent.dark;
            // Standard controls below take the deeper colour as their tint.
            explicitTint_ = accent.dark;
            CorvanaEnvironmentHub::instance().refreshAll();
            return;
        }
    }
}

// Runs while the environment is still being constructed, so it may store the pointer but not read
// through it. As the QObject parent, the environment outlives this object.
CorvanaThemeColors::CorvanaThemeColors(CorvanaEnvironment* environment)
    : QObject(environment), environment_(environment) {}

// Nothing is cached, so a call sees the theme and scheme of that moment. The cast is unchecked;
// callers pass values that come from ThemeColorToken.
QColor CorvanaThemeColors::color(int token) const {
    const CorvanaTheme& theme = CorvanaTheme::lookup(environment_->themeID());
    const bool dark = environment_->dark();
    return theme.palette(dark).color(static_cast<ThemeColorToken>(token), dark);
}

QColor CorvanaThemeColors::background() const { return color(int(ThemeColorToken::background)); }
QColor CorvanaThemeColors::sidebar() const { return color(int(ThemeColorToken::sidebar)); }
QColor CorvanaThemeColors::surface() const { return color(int(ThemeColorToken::surface)); }
QColor CorvanaThemeColors::elevated() const { return color(int(ThemeColorToken::elevated)); }
QColor CorvanaThemeColors::text() const { return color(int(ThemeColorToken::text)); }
QColor CorvanaThemeColors::textSecondary() const {
    return color(int(ThemeColorToken::textSecondary));
}
QColor CorvanaThemeColors::textTertiary() const {
    return color(int(ThemeColorToken::textTertiary));
}
QColor CorvanaThemeColors::separator() const { return color(int(ThemeColorToken::separator)); }
QColor CorvanaThemeColors::accent() const { return color(int(ThemeColorToken::accent)); }

// The answer is for the current scheme's palette, so it can change when the scheme does even if
// the theme stays. An unknown token name counts as not defined.
bool CorvanaThemeColors::defines(const QString& token) const {
    const auto parsed = themeColorTokenFromString(token);
    if (!parsed) {
        return false;
    }
    const CorvanaTheme& theme = CorvanaTheme::lookup(environment_->themeID());
    return theme.palette(environment_->dark()).defines(*parsed);
}

// The named getters let the palette supply a colour for a role the theme leaves out; here the
// caller's own colour is returned instead.
QColor CorvanaThemeColors::fallback(const QString& token, const QColor& fallbackColor) const {
    const auto parsed = themeColorTokenFromString(token);
    if (!parsed || !defines(token)) {
        return fallbackColor;
    }
    return color(int(*parsed));
}

// QML calls this the first time an object's attached properties are needed, and of() reaches it
// the same way when `create` is true.
CorvanaEnvironment* CorvanaEnvironmentAttached::qmlAttachedProperties(QObject* object) {
    return new CorvanaEnvironment(object);
}

}  // namespace corvana
