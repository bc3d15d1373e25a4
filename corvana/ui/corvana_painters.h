#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace corvana {

// A rounded rectangle's border drawn just inside its outline with QPainter, so that
// half-point lines stay exact on every scene-graph backend (software included).
class CorvanaStroke : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY shapeChanged)
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY shapeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shapeChanged)
public:
    explicit CorvanaStroke(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double value);
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double value);
    QColor color() const { return color_; }
    void setColor(const QColor& value);

Q_SIGNALS:
    void shapeChanged();

private:
    double cornerRadius_ = 0;
    double lineWidth_ = 1;
    QColor color_ = Qt::transparent;
};

// Two black drop shadows (contact, then ambient) of a rounded rectangle, blurred on
// the CPU. The item reaches `margin` beyond the shape on every side (place it at
// −margin around the shape); the shape is the item inset by `margin`. With `cutout`
// the inside of the shape stays fully transparent (only the part outside shows); else
// the shape is filled with `fillColor` over its shadows.
class CorvanaShadow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY shadowChanged)
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY shadowChanged)
    Q_PROPERTY(bool cutout READ cutout WRITE setCutout NOTIFY shadowChanged)
    Q_PROPERTY(double contactOpacity MEMBER contactOpacity_ NOTIFY shadowChanged)
    Q_PROPERTY(double contactRadius MEMBER contactRadius_ NOTIFY shadowChanged)
    Q_PROPERTY(double contactX MEMBER contactX_ NOTIFY shadowChanged)
    Q_PROPERTY(double contactY MEMBER contactY_ NOTIFY shadowChanged)
    Q_PROPERTY(double ambientOpacity MEMBER ambientOpacity_ NOTIFY shadowChanged)
    Q_PROPERTY(double ambientRadius MEMBER ambientRadius_ NOTIFY shadowChanged)
    Q_PROPERTY(double ambientX MEMBER ambientX_ NOTIFY shadowChanged)
    Q_PROPERTY(double ambientY MEMBER ambientY_ NOTIFY shadowChanged)
    // Room drawn around the shape: |ambient y| + 3 × ambient radius + 4.
    Q_PROPERTY(double margin READ margin NOTIFY shadowChanged)
public:
    explicit CorvanaShadow(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double value);
    QColor fillColor() const { return fillColor_; }
    void setFillColor(const QColor& value);
    bool cutout() const { return cutout_; }
    void setCutout(bool value);
    double margin() const;

    // The picture the item paints; public for tests.
    QImage render(double devicePixelRatio) const;

Q_SIGNALS:
    void shadowChanged();

private:
    double cornerRadius_ = 0;
    QColor fillColor_ = Qt::transparent;
    bool cutout_ = false;
    double contactOpacity_ = 0;
    double contactRadius_ = 0;
    double contactX_ = 0;
    double contactY_ = 0;
    double ambientOpacity_ = 0;
    double ambientRadius_ = 0;
    double ambientX_ = 0;
    double ambientY_ = 0;
};

// Gaussian-like blur (three box passes) of an ARGB32 premultiplied image, in place.
void blurImage(QImage& image, double sigma);

}  // namespace corvana
