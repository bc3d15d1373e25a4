#pragma once

#include "platform/feedback/haptic_performer.h"

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

class QQmlEngine;

namespace orbly {

class SettingsStore;

// Qt's spring animation advances in 16 ms steps: velocity += spring × distance − damping ×
// velocity, position += velocity × 0.016. A spring of a given response (period of the
// undamped oscillation) and damping fraction maps onto that stepping as below.
struct SpringParameters {
    double spring = 0;
    double damping = 0;
    double mass = 1;

    static SpringParameters fromResponse(double response, double dampingFraction);
    bool operator==(const SpringParameters&) const = default;
};

// The notch's look: colours, animations, the increased-contrast flag, the recessed well,
// the button style, the staggered entrance, the tilt, the finish and the haptic call.
// One per app: the finish and the haptics follow that app's settings and performer, and
// QML sees its engine's look as the singleton `NotchLook` of Orbly.Shell. The
// increased-contrast flag and the snapshot date are the desktop's and the drawing's, so
// every look shares them. Every choice is made here; the views only draw. Main thread only.
class NotchLook : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor black READ black CONSTANT)
    Q_PROPERTY(QColor white READ white CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor amber READ amber CONSTANT)
    Q_PROPERTY(QColor green READ green CONSTANT)
    Q_PROPERTY(QColor lightAmber READ lightAmber CONSTANT)
    Q_PROPERTY(QColor red READ red CONSTANT)
    // The moment a snapshot draws (time-driven views show it once and arm nothing);
    // invalid outside snapshots.
    Q_PROPERTY(QDateTime snapshotDate READ snapshotDate WRITE setSnapshotDate NOTIFY snapshotDateChanged)
    Q_PROPERTY(bool hasSnapshotDate READ hasSnapshotDate NOTIFY snapshotDateChanged)
    Q_PROPERTY(bool increaseContrast READ increaseContrast NOTIFY increaseContrastChanged)
    // The user's "panelFinish", read live; "black" when absent.
    Q_PROPERTY(QString panelFinish READ panelFinish NOTIFY panelFinishChanged)
    // {spring, damping, mass} for SpringAnimation; {duration} (ms) for the ease-out.
    Q_PROPERTY(QVariantMap morph READ morph CONSTANT)
    Q_PROPERTY(QVariantMap morphReduced READ morphReduced CONSTANT)
    Q_PROPERTY(QVariantMap snappy READ snappy CONSTANT)
    // The cubic curves of an ease-out and an ease-in, for Easing.BezierSpline.
    Q_PROPERTY(QVariantList easeOut READ easeOut CONSTANT)
    Q_PROPERTY(QVariantList easeIn READ easeIn CONSTANT)
public:
    explicit NotchLook(QObject* parent = nullptr);
    ~NotchLook() override;

    // The look outside any app, for views and models made without one (tests of views):
    // no settings and no haptics until configured.
    static NotchLook& shared();
    // The look of the app whose views `engine` loads, made with the engine's first use and
    // owned by it.
    static NotchLook& of(QQmlEngine& engine);
    // `engine`'s look, or the shared one without an engine (an object not yet in a view).
    static NotchLook& of(const QQmlEngine* engine);

    // Where the finish and the haptics switch are read, and what plays haptics. Either
    // may be null (no settings: black finish, haptics on; no performer: nothing plays).
    void configure(SettingsStore* settings, platform::HapticPerformer* haptics);

    static QColor black() { return QColor(0, 0, 0); }
    static QColor white() { return QColor(255, 255, 255); }
    static QColor accent() { return QColor(69, 227, 211); }
    static QColor amber() { return QColor::fromRgbF(1.0f, 0.62f, 0.04f); }
    static QColor green() { return QColor::fromRgbF(0.2f, 0.84f, 0.29f); }
    static QColor lightAmber() { return QColor::fromRgbF(1.0f, 0.72f, 0.26f); }
    static QColor red() { return QColor::fromRgbF(1.0f, 0.33f, 0.30f); }

    QDateTime snapshotDate() const;
    // For every look at once.
    void setSnapshotDate(const QDateTime& value);
    bool hasSnapshotDate() const { return snapshotDate().isValid(); }

    bool increaseContrast() const;
    // For every look at once.
    void setIncreaseContrast(bool value);
    QString panelFinish() const;

    static SpringParameters morphSpring() { return SpringParameters::fromResponse(0.35, 0.85); }
    static SpringParameters snappySpring() { return SpringParameters::fromResponse(0.25, 0.9); }
    static constexpr int morphReducedMilliseconds = 160;
    // Views that spring with `snappy` ease out over this instead when motion is reduced.
    static constexpr int snappyReducedMilliseconds = 120;
    QVariantMap morph() const;
    QVariantMap morphReduced() const;
    QVariantMap snappy() const;
    // {spring, damping, mass} of any spring, for views with springs of their own.
    Q_INVOKABLE QVariantMap spring(double response, double dampingFraction) const;
    QVariantList easeOut() const;
    QVariantList easeIn() const;

    // High contrast: the view's environment asks for it, or the system flag is on.
    Q_INVOKABLE bool highContrast(bool environmentContrast) const {
        return environmentContrast || increaseContrast();
    }

    // The recessed well.
    Q_INVOKABLE static double glassWellFill(bool highlighted, bool highContrast);
    Q_INVOKABLE static double glassWellOutline(bool highlighted, bool highContrast);
    Q_INVOKABLE static double glassWellLineWidth(bool highContrast) { return highContrast ? 1 : 0.5; }

    // The button style.
    Q_INVOKABLE static bool buttonPressed(bool configurationPressed, bool enabled) {
        return configurationPressed && enabled;
    }
    Q_INVOKABLE static bool buttonHovering(bool pointerInside, bool enabled) { return pointerInside && enabled; }
    Q_INVOKABLE static double buttonFill(bool pressed, bool hovering, bool highContrast);
    Q_INVOKABLE static double buttonScale(bool pressed, bool reduceMotion) {
        return pressed && !reduceMotion ? 0.96 : 1;
    }
    Q_INVOKABLE static double buttonOpacity(bool enabled) { return enabled ? 1 : 0.4; }

    // The staggered entrance.
    Q_INVOKABLE static bool staggerVisible(bool shown, bool hasSnapshotDate) { return shown || hasSnapshotDate; }
    Q_INVOKABLE static double staggerOffset(bool visible, bool reduceMotion) {
        return visible || reduceMotion ? 0 : -5;
    }
    // Milliseconds before the entrance starts, and how long it takes.
    Q_INVOKABLE static int staggerDelay(int index, bool reduceMotion);
    Q_INVOKABLE static int staggerDuration(bool reduceMotion) { return reduceMotion ? 120 : 240; }

    // The tilt towards the pointer at `point` over content of `size`: (x, y), each −1…1;
    // none (0, 0) while the size is empty.
    Q_INVOKABLE static QPointF parallaxTilt(QPointF point, QSizeF size);

    // The panel finish: glass only when expanded, without a snapshot date, with "glass"
    // chosen and transparency allowed.
    Q_INVOKABLE static bool usesGlass(bool expanded, bool hasSnapshotDate, const QString& finish,
                                      bool reduceTransparency);
    // The part of the height that stays solid black over the glass, 0…1.
    Q_INVOKABLE static double glassBandFraction(double notchHeight, double viewHeight);

    // Plays the pattern unless the user switched haptics off.
    void performHaptic(platform::HapticPattern pattern) const;
    Q_INVOKABLE void performHapticPattern(int pattern) const {
        performHaptic(static_cast<platform::HapticPattern>(pattern));
    }

Q_SIGNALS:
    void increaseContrastChanged();
    void panelFinishChanged();
    void snapshotDateChanged();

private:
    SettingsStore* settings_ = nullptr;
    platform::HapticPerformer* haptics_ = nullptr;
    QMetaObject::Connection settingsConnection_;
};

}  // namespace orbly
