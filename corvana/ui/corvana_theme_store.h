#pragma once

#include "corvana/ui/corvana_theme.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QQmlEngine;

namespace orbly {
class SettingsStore;
}

namespace corvana {

class DesktopAppearance;

// The app's holder of the user's theme and appearance mode, one per app. Both persist
// as plain texts in the app's settings store; every real change publishes the theme as
// the resolving theme and re-applies the application's appearance. Views and the objects
// they serve find their app's store through their QML engine (`of`); QML sees it as the
// singleton `CorvanaThemeStore` of Corvana.UI. Main thread only.
class CorvanaThemeStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString themeID READ themeID WRITE setThemeID NOTIFY themeIDChanged)
    Q_PROPERTY(QString mode READ modeString WRITE setModeString NOTIFY modeChanged)
    Q_PROPERTY(bool applicationDark READ applicationDark NOTIFY appearanceChanged)
    Q_PROPERTY(bool themingEnabled READ themingEnabled WRITE setThemingEnabled NOTIFY
                   themingEnabledChanged)
public:
    static inline const QString themeKey = QStringLiteral("corvana.theme");
    static inline const QString appearanceKey = QStringLiteral("corvana.appearance");

    // Reads both values and publishes the stored theme; leaves the application's
    // appearance alone until apply().
    explicit CorvanaThemeStore(orbly::SettingsStore& defaults, QObject* parent = nullptr);

    // Hands `store` to the views and objects of `engine`; done before the engine loads a
    // view, since QML keeps the singleton it was first given. The engine keeps no claim on
    // the store: once the store is gone, `of(engine)` makes the engine one of its own.
    static void attach(QQmlEngine& engine, CorvanaThemeStore& store);
    // The store of the app whose views `engine` loads: the attached one, else one over
    // settings kept in memory, made with the engine's first use and owned by it.
    static CorvanaThemeStore& of(QQmlEngine& engine);
    // `engine`'s store, or without an engine (code outside any app, tests of the kit) one
    // store over settings kept in memory that lives as long as the process.
    static CorvanaThemeStore& of(const QQmlEngine* engine);

    // The desktop that "system" appearance follows; none reads as light.
    void setDesktopAppearance(DesktopAppearance* desktop);
    DesktopAppearance* desktopAppearance() const;

    QString themeID() const { return themeID_; }
    void setThemeID(const QString& value);
    CorvanaAppearanceMode mode() const { return mode_; }
    void setMode(CorvanaAppearanceMode value);
    QString modeString() const { return toString(mode_); }
    // Unknown texts are ignored.
    void setModeString(const QString& value);

    const CorvanaTheme& theme() const { return CorvanaTheme::lookup(themeID_); }

    // The appearance to force: dark for a dark-only theme, light for a light-only
    // one, else from the mode (nothing for system).
    std::optional<bool> appearanceName() const;
    // The scheme a themed view prefers: forced by the theme, else the mode's.
    std::optional<bool> preferredDark() const { return appearanceName(); }

    // The application's appearance as the last apply() set it (nothing: follow the
    // desktop).
    std::optional<bool> applicationAppearance() const { return applicationAppearance_; }
    // What unthemed windows draw in: the application's appearance, else the desktop's.
    bool applicationDark() const;

    // Publishes the theme, sets the application's appearance and asks every window to
    // redraw.
    void apply();

    // The theme dynamic colours resolve against; guarded by the theme lock because
    // drawing may happen off the main thread.
    static void publish(const CorvanaTheme& theme);
    static CorvanaTheme resolvingTheme();

    // The settings store both values live in (the snapshot tool reads its own keys
    // there too).
    orbly::SettingsStore& settings() const { return defaults_; }

    bool themingEnabled() const { return themingEnabled_; }
    void setThemingEnabled(bool value);

Q_SIGNALS:
    void themeIDChanged();
    void modeChanged();
    // The application's appearance or the desktop's scheme under it changed.
    void appearanceChanged();
    void themingEnabledChanged();
    // After every apply(): theme and appearance are current.
    void applied();

private:
    orbly::SettingsStore& defaults_;
    QPointer<DesktopAppearance> desktop_;
    QString themeID_;
    CorvanaAppearanceMode mode_ = CorvanaAppearanceMode::system;
    std::optional<bool> applicationAppearance_;
    bool themingEnabled_ = true;
};

}  // namespace corvana
