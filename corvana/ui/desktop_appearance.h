#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>

namespace corvana {

// What the desktop says about how views should look: its colour scheme and the
// accessibility switches the views adapt to.
class DesktopAppearance : public QObject {
    Q_OBJECT
public:
    // The freedesktop portal's color-scheme values.
    enum class ColorScheme { noPreference = 0, preferDark = 1, preferLight = 2 };

    using QObject::QObject;

    virtual ColorScheme colorScheme() const = 0;
    virtual bool reduceMotion() const = 0;
    virtual bool increasedContrast() const = 0;
    virtual bool reduceTransparency() const = 0;

    // "No preference" and an absent setting read as light.
    bool prefersDark() const { return colorScheme() == ColorScheme::preferDark; }

Q_SIGNALS:
    void changed();
};

// For tests: every value set by hand.
class FakeDesktopAppearance : public DesktopAppearance {
    Q_OBJECT
public:
    using DesktopAppearance::DesktopAppearance;

    ColorScheme colorScheme() const override { return scheme_; }
    bool reduceMotion() const override { return reduceMotion_; }
    bool increasedContrast() const override { return increasedContrast_; }
    bool reduceTransparency() const override { return reduceTransparency_; }

    void setColorScheme(ColorScheme value);
    void setReduceMotion(bool value);
    void setIncreasedContrast(bool value);
    void setReduceTransparency(bool value);

private:
    ColorScheme scheme_ = ColorScheme::noPreference;
    bool reduceMotion_ = false;
    bool increasedContrast_ = false;
    bool reduceTransparency_ = false;
};

// Reads the freedesktop settings portal (org.freedesktop.portal.Settings) on the
// session bus and follows its SettingChanged signal:
//   org.freedesktop.appearance color-scheme          → colorScheme
//   org.gnome.desktop.interface enable-animations    → reduceMotion when false
//   org.gnome.desktop.a11y.interface high-contrast    → increasedContrast
// A missing portal or key leaves the default (light, animations on, normal contrast).
// Reduce transparency is on only where an X11 screen runs no compositor.
class PortalDesktopAppearance : public DesktopAppearance {
    Q_OBJECT
public:
    explicit PortalDesktopAppearance(QDBusConnection bus = QDBusConnection::sessionBus(),
                                     QObject* parent = nullptr);

    ColorScheme colorScheme() const override { return scheme_; }
    bool reduceMotion() const override { return !animationsEnabled_; }
    bool increasedContrast() const override { return highContrast_; }
    bool reduceTransparency() const override { return !compositing_; }

    // Whether the first reads have answered (or failed).
    bool isReady() const { return pendingReads_ == 0; }

    static inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString interface = QStringLiteral("org.freedesktop.portal.Settings");

Q_SIGNALS:
    void ready();

private Q_SLOTS:
    void onSettingChanged(const QString& nameSpace, const QString& key,
                          const QDBusVariant& value);

private:
    void read(const QString& nameSpace, const QString& key);
    void apply(const QString& nameSpace, const QString& key, const QVariant& value);

    QDBusConnection bus_;
    ColorScheme scheme_ = ColorScheme::noPreference;
    bool animationsEnabled_ = true;
    bool highContrast_ = false;
    bool compositing_ = true;
    int pendingReads_ = 0;
};

// Whether a compositing manager runs on the X11 screen; true off X11 (Wayland always
// composites, offscreen rendering needs none).
bool x11CompositorRunning();

}  // namespace corvana
