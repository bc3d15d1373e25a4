#include "corvana/ui/corvana_theme_store.h"

#include "corvana/ui/desktop_appearance.h"
#include "kit/foundation/settings_store.h"

#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QQuickWindow>
#include <QWindow>

#include <memory>

namespace corvana {

namespace {

QMutex& themeLock() {
    static QMutex lock;
    return lock;
}

CorvanaTheme& resolving() {
    static CorvanaTheme theme = CorvanaTheme::system();
    return theme;
}

QPointer<CorvanaThemeStore>& installed() {
    static QPointer<CorvanaThemeStore> store;
    return store;
}

QPointer<DesktopAppearance>& desktop() {
    static QPointer<DesktopAppearance> value;
    return value;
}

// Stores made on first use without an installed one; they live as long as the
// process, like the shared object they stand in for.
struct FallbackStore {
    orbly::MemorySettingsStore settings;
    std::unique_ptr<CorvanaThemeStore> store;
};

}  // namespace

CorvanaThemeStore::CorvanaThemeStore(orbly::SettingsStore& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults) {
    const std::optional<QVariant> storedTheme = defaults_.storedValue(themeKey);
    themeID_ = storedTheme && storedTheme->metaType() == QMetaType::fromType<QString>()
                   ? storedTheme->toString()
                   : CorvanaTheme::defaultID;
    const std::optional<QVariant> storedMode = defaults_.storedValue(appearanceKey);
    const QString modeText = storedMode && storedMode->metaType() == QMetaType::fromType<QString>()
                                 ? storedMode->toString()
                                 : QString();
    mode_ = modeText == QLatin1String("dark")    ? CorvanaAppearanceMode::dark
            : modeText == QLatin1String("light") ? CorvanaAppearanceMode::light
                                                 : CorvanaAppearanceMode::system;
    publish(theme());
}

CorvanaThemeStore& CorvanaThemeStore::shared() {
    if (installed()) {
        return *installed();
    }
    static FallbackStore* fallback = nullptr;
    if (!fallback) {
        fallback = new FallbackStore;
        fallback->store = std::make_unique<CorvanaThemeStore>(fallback->settings);
    }
    installed() = fallback->store.get();
    return *installed();
}

void CorvanaThemeStore::installShared(CorvanaThemeStore* store) {
    installed() = store;
}

void CorvanaThemeStore::setDesktopAppearance(DesktopAppearance* value) {
    if (desktop() == value) {
        return;
    }
    if (desktop()) {
        QObject::disconnect(desktop(), nullptr, &shared(), nullptr);
    }
    desktop() = value;
    if (value) {
        CorvanaThemeStore* store = &shared();
        QObject::connect(value, &DesktopAppearance::changed, store,
                         &CorvanaThemeStore::appearanceChanged);
    }
    Q_EMIT shared().appearanceChanged();
}

DesktopAppearance* CorvanaThemeStore::desktopAppearance() {
    return desktop();
}

void CorvanaThemeStore::setThemeID(const QString& value) {
    if (value == themeID_) {
        return;
    }
    themeID_ = value;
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
    return desktop() && desktop()->prefersDark();
}

void CorvanaThemeStore::apply() {
    publish(theme());
    const bool wasDark = applicationDark();
    const std::optional<bool> before = applicationAppearance_;
    applicationAppearance_ = appearanceName();
    if (before != applicationAppearance_ || wasDark != applicationDark()) {
        Q_EMIT appearanceChanged();
    }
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
