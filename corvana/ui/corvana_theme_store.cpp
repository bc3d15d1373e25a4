/*
 * Keeps the chosen theme and appearance mode, saves changes to a settings store and holds a
 * mutex-guarded copy of the theme for drawing code. A setter stores the value, signals it,
 * persists it and then runs apply(), which publishes the theme, recomputes the forced appearance
 * and asks windows to redraw. A child object on each QML engine leads to that engine's store,
 * either one attached from outside or one made on demand.
 */
#include "corvana/ui/corvana_theme_store.h"

#include "corvana/ui/desktop_appearance.h"
#include "kit/foundation/settings_store.h"

#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QWindow>

#include <memory>

namespace corvana {

namespace {

QMutex& themeLock() {
    static QMutex lock;
    return lock;
}

// Starts as the system theme, so a reader that comes before any store exists still gets a usable
// value. It returns a bare reference, so callers hold themeLock() for as long as they touch it.
CorvanaTheme& resolving() {
    static CorvanaTheme theme = CorvanaTheme::system();
    return theme;
}

constexpr auto kStoreLinkName = "corvana.themeStore";

// What an engine holds: the store handed to it, or one of its own over settings in memory.
class StoreLink : public QObject {
public:
    using QObject::QObject;
    // Becomes null by itself when the store is destroyed, which is what lets of() fall back to an
    // own store.
    QPointer<CorvanaThemeStore> attached;
    // Must stay declared before own: members are destroyed in reverse order, and the store keeps a
    // reference to these settings.
    std::unique_ptr<orbly::MemorySettingsStore> ownSettings;
    std::unique_ptr<CorvanaThemeStore> own;
};

StoreLink& linkOf(QQmlEngine& engine) {
    const QString name = QString::fromLatin1(kStoreLinkName);
    for (QObject* child : engine.children()) {
        if (child->objectName() == name) {
            // The class has no Q_OBJECT macro, so qobject_cast can't be used here. A child that
            // merely shares the name is passed over.
            if (auto* link = dynamic_cast<StoreLink*>(child)) {
                return *link;
            }
        }
    }
    // Parented to the engine, so the link and any store it owns are deleted with it.
    auto* link = new StoreLink(&engine);
    link->setObjectName(name);
    return *link;
}

}  // namespace

CorvanaThemeStore::CorvanaThemeStore(orbly::SettingsStore& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults) {
    const std::optional<QVariant> storedTheme = defaults_.storedValue(themeKey);
    // Only a real string counts. A stored number, for example, is not converted but gives the
    // default theme.
    themeID_ = storedTheme && storedTheme->metaType() == QMetaType::fromType<QString>()
                   ? storedTheme->toString()
                   : CorvanaTheme::defaultID;
    const std::optional<QVariant> storedMode = defaults_.storedValue(appearanceKey);
    const QString modeText = storedMode && storedMode->metaType() == QMetaType::fromType<QString>()
                                 ? storedMode->toString()
                                 : QString();
    // A missing value, a value of another type or an unknown text all end up as system.
    mode_ = modeText == QLatin1String("dark")    ? CorvanaAppearanceMode::dark
            : modeText == QLatin1String("light") ? CorvanaAppearanceMode::light
                                                 : CorvanaAppearanceMode::system;
    publish(theme());
}

void CorvanaThemeStore::attach(QQmlEngine& engine, CorvanaThemeStore& store) {
    linkOf(engine).attached = &store;
}

CorvanaThemeStore& CorvanaThemeStore::of(QQmlEngine& engine) {
    StoreLink& link = linkOf(engine);
    // An attached store wins even if the engine already made its own. The own store then stays
    // alive, so references handed out earlier remain valid.
    if (link.attached) {
        return *link.attached;
    }
    if (!link.own) {
        link.ownSettings = std::make_unique<orbly::MemorySettingsStore>();
        link.own = std::make_unique<CorvanaThemeStore>(*link.ownSettings);
    }
    return *link.own;
}

CorvanaThemeStore& CorvanaThemeStore::of(const QQmlEngine* engine) {
    if (engine) {
        // The const is dropped because the first lookup adds a child object to the engine.
        return of(*const_cast<QQmlEngine*>(engine));
    }
    // Leaked on purpose: objects outside any app may read it until the process ends.
    static auto* settings = new orbly::MemorySettingsStore;
    static auto* store = new CorvanaThemeStore(*settings);
    return *store;
}

void CorvanaThemeStore::setDesktopAppearance(DesktopAppearance* value) {
    if (desktop_ == value) {
        return;
    }
    if (desktop_) {
        // Without this the previous desktop would go on triggering appearanceChanged. A desktop
        // that was already destroyed reads as null and is skipped.
        disconnect(desktop_, nullptr, this, nullptr);
    }
    desktop_ = value;
    if (value) {
        connect(value, &DesktopAppearance::changed, this, &CorvanaThemeStore::appearanceChanged);
    }
    Q_EMIT appearanceChanged();
}

DesktopAppearance* CorvanaThemeStore::desktopAppearance() const {
    return desktop_;
}

void CorvanaThemeStore::setThemeID(const QString& value) {
    if (value == themeID_) {
        return;
    }
    themeID_ = value;
    // Handlers run before the value is saved and applied: they see the new themeID(), but
    // resolvingTheme() and applicationAppearance() are still the old ones. Code that needs all of
    // them current listens to applied().
    Q_EMIT themeIDChanged();
    defaults_.setValue(themeKey, value);
    apply();
}

void CorvanaThemeStore::setMode(CorvanaAppearanceMode value) {
    if (value == mode_) {
        return;
    }
    mode_ = value;
    Q_EMIT modeChanged();
    defaults_.setValue(appearanceKey, toString(value));
    apply();
}

void CorvanaThemeStore::setModeString(const QString& value) {
    if (const auto mode = appearanceModeFromString(value)) {
        setMode(*mode);
    }
}

std::optional<bool> CorvanaThemeStore::appearanceName() const {
    const CorvanaTheme& current = theme();
    // What the theme offers is checked before the mode, so a dark-only theme returns true even
    // when the mode is light.
    if (!current.light) {
        return true;
    }
    if (!current.dark) {
        return false;
    }
    switch (mode_) {
    case CorvanaAppearanceMode::system:
        return std::nullopt;
    case CorvanaAppearanceMode::light:
        return false;
    case CorvanaAppearanceMode::dark:
        return true;
    }
    return std::nullopt;
}

bool CorvanaThemeStore::applicationDark() const {
    if (applicationAppearance_) {
        return *applicationAppearance_;
    }
    return desktop_ && desktop_->prefersDark();
}

void CorvanaThemeStore::apply() {
    publish(theme());
    // Taken before the new appearance is stored, so both sides can be compared. Going from system
    // to dark on a dark desktop leaves applicationDark() true, yet still signals because the
    // forced value went from nothing to true.
    const bool wasDark = applicationDark();
    const std::optional<bool> before = applicationAppearance_;
    applicationAppearance_ = appearanceName();
    if (before != applicationAppearance_ || wasDark != applicationDark()) {
        Q_EMIT appearanceChanged();
    }
    // Under a plain QCoreApplication, or with no application at all, there are no windows to ask
    // and the step is skipped.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (QWindow* window : QGuiApplication::allWindows()) {
            window->requestUpdate();
        }
    }
    Q_EMIT applied();
}

void CorvanaThemeStore::publish(const CorvanaTheme& theme) {
    QMutexLocker locker(&themeLock());
    resolving() = theme;
}

// Returns a copy made while the lock is held, so the caller can keep using it after another thread
// publishes a new theme.
CorvanaTheme CorvanaThemeStore::resolvingTheme() {
    QMutexLocker locker(&themeLock());
    return resolving();
}

void CorvanaThemeStore::setThemingEnabled(bool value) {
    if (themingEnabled_ != value) {
        themingEnabled_ = value;
        Q_EMIT themingEnabledChanged();
    }
}

}  // namespace corvana
