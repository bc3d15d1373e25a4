#pragma once

#include <QIcon>
#include <QImage>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QStringList>

namespace orbly {

// A card as one accessibility element with named actions, which QML's Accessible cannot
// give: a button with a name and a hint whose children are hidden, the press action when
// it has a default action, and one action per entry of `actionNames`. Its interface comes
// from the factory below; choosing an action emits `actionRequested` (the press action
// `pressed`).
class ClipboardAccessibleItem : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString hint READ hint WRITE setHint NOTIFY changed)
    Q_PROPERTY(bool hasDefaultAction READ hasDefaultAction WRITE setHasDefaultAction NOTIFY changed)
    Q_PROPERTY(QStringList actionNames READ actionNames WRITE setActionNames NOTIFY changed)
public:
    explicit ClipboardAccessibleItem(QQuickItem* parent = nullptr);

    QString name() const { return name_; }
    void setName(const QString& value);
    QString hint() const { return hint_; }
    void setHint(const QString& value);
    bool hasDefaultAction() const { return hasDefaultAction_; }
    void setHasDefaultAction(bool value);
    QStringList actionNames() const { return actionNames_; }
    void setActionNames(const QStringList& value);

Q_SIGNALS:
    void changed();
    void pressed();
    void actionRequested(const QString& name);

private:
    QString name_;
    QString hint_;
    bool hasDefaultAction_ = false;
    QStringList actionNames_;
};

// Makes the accessibility interface of every ClipboardAccessibleItem (once per process).
void installClipboardAccessibleFactory();

// A card's picture: an image scaled to fit with its aspect kept and its corners rounded,
// or, without one, the icon theme's icon of that name (or its generic file icon). A
// session without an icon theme has neither: `drawsPicture` tells the view to draw
// something else.
class ClipboardImageItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY changed)
    Q_PROPERTY(QString iconName READ iconName WRITE setIconName NOTIFY changed)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(bool drawsPicture READ drawsPicture NOTIFY changed)
public:
    explicit ClipboardImageItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    QImage image() const { return image_; }
    void setImage(const QImage& value);
    QString iconName() const { return iconName_; }
    void setIconName(const QString& value);
    double radius() const { return radius_; }
    void setRadius(double value);
    bool drawsPicture() const { return !image_.isNull() || !themeIcon().isNull(); }

Q_SIGNALS:
    void changed();

private:
    // Null when the theme has neither the named icon nor the generic file icon.
    QIcon themeIcon() const;

    QImage image_;
    QString iconName_;
    double radius_ = 4;
};

}  // namespace orbly
