#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace corvana {

// The welcome window's colours, radii and button styler, handed down a view tree through
// `CorvanaOnboarding.theme`. An unset (invalid) colour takes its fallback from CorvanaUI's
// environment where the colour is used.
class CorvanaOnboardingTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor accent MEMBER accent_ NOTIFY changed)
    Q_PROPERTY(QColor background MEMBER background_ NOTIFY changed)
    Q_PROPERTY(QColor icon MEMBER icon_ NOTIFY changed)
    Q_PROPERTY(QColor iconTile MEMBER iconTile_ NOTIFY changed)
    Q_PROPERTY(double iconTileRadius MEMBER iconTileRadius_ NOTIFY changed)
    Q_PROPERTY(QColor secondaryText MEMBER secondaryText_ NOTIFY changed)
    Q_PROPERTY(QColor cardFill MEMBER cardFill_ NOTIFY changed)
    Q_PROPERTY(QColor cardBorder MEMBER cardBorder_ NOTIFY changed)
    Q_PROPERTY(double cardRadius MEMBER cardRadius_ NOTIFY changed)
    Q_PROPERTY(double hairline MEMBER hairline_ NOTIFY changed)
    Q_PROPERTY(QColor separator MEMBER separator_ NOTIFY changed)
    Q_PROPERTY(QColor tipIcon MEMBER tipIcon_ NOTIFY changed)
    Q_PROPERTY(QColor warning MEMBER warning_ NOTIFY changed)
    Q_PROPERTY(QColor success MEMBER success_ NOTIFY changed)
    Q_PROPERTY(QColor currentDot MEMBER currentDot_ NOTIFY changed)
    Q_PROPERTY(QColor otherDot MEMBER otherDot_ NOTIFY changed)
    // Made over every button with {button, primary}; null: the plain buttons.
    Q_PROPERTY(QQmlComponent* styleButton MEMBER styleButton_ NOTIFY changed)
    Q_PROPERTY(bool hasIconTile READ hasIconTile NOTIFY changed)
public:
    explicit CorvanaOnboardingTheme(QObject* parent = nullptr);

    // The process's default theme, which every tree without one of its own reads.
    static CorvanaOnboardingTheme* defaultTheme();

    bool hasIconTile() const { return iconTile_.isValid(); }
    QQmlComponent* styleButton() const { return styleButton_; }

    // The colour of a role ("accent", "icon", "currentDot", "background", "secondaryText",
    // "cardFill", "cardBorder", "separator", "otherDot", "tipIcon", "warning", "success",
    // "iconTile") at `item`, with the fallbacks read from the item's CorvanaUI environment.
    Q_INVOKABLE QColor color(const QString& role, QObject* item) const;

    struct Fallbacks {
        QColor tint;
        QColor text;
        QColor textSecondary;
        QColor background;
        QColor separator;
    };
    QColor color(const QString& role, const Fallbacks& fallbacks) const;

Q_SIGNALS:
    void changed();

private:
    QColor accent_;
    QColor background_;
    QColor icon_;
    QColor iconTile_;
    double iconTileRadius_ = 8;
    QColor secondaryText_;
    QColor cardFill_;
    QColor cardBorder_;
    double cardRadius_ = 10;
    double hairline_ = 1;
    QColor separator_;
    QColor tipIcon_;
    QColor warning_;
    QColor success_;
    QColor currentDot_;
    QColor otherDot_;
    QPointer<QQmlComponent> styleButton_;
};

// Any explicit theme set or cleared anywhere: every attached reader looks again.
class CorvanaOnboardingThemeHub : public QObject {
    Q_OBJECT
public:
    static CorvanaOnboardingThemeHub& instance();
Q_SIGNALS:
    void changed();
};

// `CorvanaOnboarding.theme`: set on an item, the theme of it and everything below; read,
// the nearest one set at or above the item, else the default theme.
class CorvanaOnboardingThemeAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(corvana::CorvanaOnboardingTheme* theme READ theme WRITE setTheme NOTIFY themeChanged)
public:
    explicit CorvanaOnboardingThemeAttached(QObject* owner);
    ~CorvanaOnboardingThemeAttached() override;

    CorvanaOnboardingTheme* theme() const;
    void setTheme(CorvanaOnboardingTheme* theme);

    // The theme that applies at an object.
    static CorvanaOnboardingTheme* themeAt(QObject* object);

Q_SIGNALS:
    void themeChanged();

private:
    QPointer<QObject> owner_;
    QPointer<CorvanaOnboardingTheme> explicit_;
};

class CorvanaOnboardingThemeKey : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(CorvanaOnboarding)
    QML_UNCREATABLE("CorvanaOnboarding only holds attached properties.")
    QML_ATTACHED(corvana::CorvanaOnboardingThemeAttached)
public:
    static CorvanaOnboardingThemeAttached* qmlAttachedProperties(QObject* object);
};

}  // namespace corvana
