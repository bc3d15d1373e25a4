#pragma once

#include "app/shell/morph_shape.h"

#include <QColor>
#include <QQuickPaintedItem>

namespace orbly {

// Draws the notch outline (MorphShape) over the item's whole rectangle: filled, stroked,
// or both. A stroke stays inside the outline (the surface is clipped to it) and can leave
// a band at the top undrawn (the hairline does not run across the notch). A fill can stop
// at a height (the solid band over the glass). As a containment mask it makes pointer
// and drop events count only inside the outline. QML type `MorphShape` of Orbly.Shell.
class MorphShapeItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(double flare READ flare WRITE setFlare NOTIFY shapeChanged)
    Q_PROPERTY(double topRadius READ topRadius WRITE setTopRadius NOTIFY shapeChanged)
    Q_PROPERTY(double bottomRadius READ bottomRadius WRITE setBottomRadius NOTIFY shapeChanged)
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor strokeColor READ strokeColor WRITE setStrokeColor NOTIFY appearanceChanged)
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY appearanceChanged)
    // Height of the top band left out of the stroke.
    Q_PROPERTY(double strokeMaskTop READ strokeMaskTop WRITE setStrokeMaskTop NOTIFY appearanceChanged)
    // Negative: the whole outline is filled; otherwise only this much from the top.
    Q_PROPERTY(double fillHeight READ fillHeight WRITE setFillHeight NOTIFY appearanceChanged)
public:
    explicit MorphShapeItem(QQuickItem* parent = nullptr);

    MorphShape shape() const { return shape_; }
    double flare() const { return shape_.flare; }
    void setFlare(double value);
    double topRadius() const { return shape_.topRadius; }
    void setTopRadius(double value);
    double bottomRadius() const { return shape_.bottomRadius; }
    void setBottomRadius(double value);
    QColor fillColor() const { return fill_; }
    void setFillColor(const QColor& value);
    QColor strokeColor() const { return stroke_; }
    void setStrokeColor(const QColor& value);
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double value);
    double strokeMaskTop() const { return strokeMaskTop_; }
    void setStrokeMaskTop(double value);
    double fillHeight() const { return fillHeight_; }
    void setFillHeight(double value);

    QPainterPath outline() const;
    bool contains(const QPointF& point) const override;
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void shapeChanged();
    void appearanceChanged();

private:
    MorphShape shape_;
    QColor fill_ = Qt::transparent;
    QColor stroke_ = Qt::transparent;
    double lineWidth_ = 1;
    double strokeMaskTop_ = 0;
    double fillHeight_ = -1;
};

// Makes Orbly.Shell importable: the NotchLook singleton and the MorphShape item. Safe to
// call more than once; needs a QGuiApplication.
void registerShellQmlTypes();

}  // namespace orbly
