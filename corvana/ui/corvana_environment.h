#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQuickItem;

namespace corvana {

class CorvanaEnvironment;

// The colours of the theme roles where a view draws, resolved from the environment's
// theme and scheme (theme value, else the desktop's colour for the role).
class CorvanaThemeColors : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor sidebar READ sidebar NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor elevated READ elevated NOTIFY changed)
    Q_PROPERTY(QColor text READ text NOTIFY changed)
    Q_PROPERTY(QColor textSecondary READ textSecondary NOTIFY changed)
    Q_PROPERTY(QColor textTertiary READ textTertiary NOTIFY changed)
    Q_PROPERTY(QColor separator READ separator NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    // Changes whenever the colours do; bindings that call fallback() or defines() read
    // it so they re-evaluate.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
public:
    explicit CorvanaThemeColors(CorvanaEnvironment* environment);

    QColor background() const;
    QColor sidebar() const;
    QColor surface() const;
    QColor elevated() const;
    QColor text() const;
    QColor textSecondary() const;
    QColor textTertiary() const;
    QColor separator() const;
    QColor accent() const;

    int revision() const { return revision_; }
    void bump() {
        ++revision_;
        Q_EMIT changed();
    }

    // The role's theme colour when the theme defines it, else the fallback.
    Q_INVOKABLE QColor fallback(const QString& token, const QColor& fallbackColor) const;
    Q_INVOKABLE bool defines(const QString& token) const;

Q_SIGNALS:
    void changed();

private:
    QColor color(int token) const;
    CorvanaEnvironment* environment_;
    int revision_ = 0;
};

// Values a view tree hands down, as QML's attached `Corvana.*` properties: an item that
// sets one sets it for itself and everything below it; an item that reads one gets the
// nearest setting above it, else the desktop's and the theme store's values.
//
// `themed` puts a subtree under the theme store: its theme identifier, the scheme the
// theme or mode asks for, and the theme's accent as the tint.
class CorvanaEnvironment : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool dark READ dark WRITE setDark RESET resetDark NOTIFY darkChanged)
    Q_PROPERTY(bool increasedContrast READ increasedContrast WRITE setIncreasedContrast RESET
                   resetIncreasedContrast NOTIFY increasedContrastChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion RESET resetReduceMotion
                   NOTIFY reduceMotionChanged)
    Q_PROPERTY(bool reduceTransparency READ reduceTransparency WRITE setReduceTransparency
                   RESET resetReduceTransparency NOTIFY reduceTransparencyChanged)
    Q_PROPERTY(bool allowsLiquidGlass READ allowsLiquidGlass WRITE setAllowsLiquidGlass NOTIFY
                   allowsLiquidGlassChanged)
    Q_PROPERTY(QString themeID READ themeID WRITE setThemeID NOTIFY themeIDChanged)
    Q_PROPERTY(bool themed READ themed WRITE setThemed NOTIFY themedChanged)
    Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY tintChanged)
    Q_PROPERTY(QColor accentLight READ accentLight WRITE setAccentLight NOTIFY accentChanged)
    Q_PROPERTY(QColor accentDark READ accentDark WRITE setAccentDark NOTIFY accentChanged)
    Q_PROPERTY(QString accentName WRITE setAccentName READ accentName NOTIFY accentChanged)
    Q_PROPERTY(corvana::CorvanaThemeColors* colors READ colors CONSTANT)
public:
    explicit CorvanaEnvironment(QObject* owner);
    ~CorvanaEnvironment() override;

    bool dark() const { return dark_; }
    void setDark(bool value);
    void resetDark();
    bool increasedContrast() const { return increasedContrast_; }
    void setIncreasedContrast(bool value);
    void resetIncreasedContrast();
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool value);
    void resetReduceMotion();
    bool reduceTransparency() const { return reduceTransparency_; }
    void setReduceTransparency(bool value);
    void resetReduceTransparency();
    bool allowsLiquidGlass() const { return allowsLiquidGlass_; }
    void setAllowsLiquidGlass(bool value);
    QString themeID() const { return themeID_; }
    void setThemeID(const QString& value);
    bool themed() const { return explicitThemed_.value_or(false); }
    void setThemed(bool value);
    QColor tint() const { return tint_; }
    void setTint(const QColor& value);
    QColor accentLight() const { return accentLight_; }
    void setAccentLight(const QColor& value);
    QColor accentDark() const { return accentDark_; }
    void setAccentDark(const QColor& value);
    // Sets the accent pair and the tint from a preset ("orange"); unknown names are
    // ignored.
    QString accentName() const { return accentName_; }
    void setAccentName(const QString& value);
    CorvanaThemeColors* colors() const { return colors_; }

    // The environment of an object (the attached object), created on demand.
    static CorvanaEnvironment* of(QObject* object, bool create = true);

Q_SIGNALS:
    void darkChanged();
    void increasedContrastChanged();
    void reduceMotionChanged();
    void reduceTransparencyChanged();
    void allowsLiquidGlassChanged();
    void themeIDChanged();
    void themedChanged();
    void tintChanged();
    void accentChanged();

private:
    friend class CorvanaEnvironmentHub;
    CorvanaEnvironment* parentEnvironment() const;
    void watchOwner();
    void refresh();

    QPointer<QObject> owner_;
    CorvanaThemeColors* colors_;

    std::optional<bool> explicitDark_;
    std::optional<bool> explicitIncreasedContrast_;
    std::optional<bool> explicitReduceMotion_;
    std::optional<bool> explicitReduceTransparency_;
    std::optional<bool> explicitAllowsLiquidGlass_;
    std::optional<QString> explicitThemeID_;
    std::optional<bool> explicitThemed_;
    std::optional<QColor> explicitTint_;
    std::optional<QColor> explicitAccentLight_;
    std::optional<QColor> explicitAccentDark_;
    QString accentName_;

    bool dark_ = false;
    bool increasedContrast_ = false;
    bool reduceMotion_ = false;
    bool reduceTransparency_ = false;
    bool allowsLiquidGlass_ = true;
    QString themeID_;
    QColor tint_;
    QColor accentLight_;
    QColor accentDark_;

    friend struct EnvironmentResolver;
};

// The QML name of the attached properties: `Corvana.dark`, `Corvana.themed`, …
class CorvanaEnvironmentAttached : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Corvana)
    QML_UNCREATABLE("Corvana only holds attached properties.")
    QML_ATTACHED(corvana::CorvanaEnvironment)
public:
    static CorvanaEnvironment* qmlAttachedProperties(QObject* object);
};

}  // namespace corvana
