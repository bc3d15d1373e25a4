#pragma once

#include "corvana/ui/corvana_theme.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace orbly {
class SettingsStore;
}

namespace corvana {

class DesktopAppearance;

// The one shared holder of the user's theme and appearance mode. Both persist as
// plain texts in the settings store; every real change publishes the theme as the
// resolving theme and re-applies the application's appearance.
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

    // The shared store: the one the app installed, else (first use without one) a
    // store over settings kept in memory. Main thread only.
    static CorvanaThemeStore& shared();
    static void installShared(CorvanaThemeStore* store);

    // The desktop that "system" appearance follows; none reads as light.
    static void setDesktopAppearance(DesktopAppearance* desktop);
    static DesktopAppearance* desktopAppearance();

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
    QString themeID_;
    CorvanaAppearanceMode mode_ = CorvanaAppearanceMode::system;
    std::optional<bool> applicationAppearance_;
    bool themingEnabled_ = true;
};

}  // namespace corvana
