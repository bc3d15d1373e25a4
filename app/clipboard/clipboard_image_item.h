#pragma once

#include <QIcon>
#include <QImage>
#include <QQuickPaintedItem>

namespace orbly {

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
