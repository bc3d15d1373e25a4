/*
 * Paints a MorphShape as a Qt Quick item and registers the shell's QML types. Setters change a
 * field and emit a signal only when the value differs, and both signals are connected to update(),
 * which schedules the repaint. Painting and hit testing take the same outline(), computed afresh
 * from the item's current size, so what is drawn and what can be clicked agree.
 */
#include "app/shell/morph_shape_item.h"

#include "app/shell/checklist_text_editor.h"
#include "app/shell/notch_look.h"

#include <QPainter>
#include <QQmlEngine>

namespace orbly {

MorphShapeItem::MorphShapeItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &MorphShapeItem::shapeChanged, this, [this] { update(); });
    connect(this, &MorphShapeItem::appearanceChanged, this, [this] { update(); });
}

#define ORBLY_SETTER(name, field, signal)   \
    void MorphShapeItem::name(double value) { \
        if (field != value) {                 \
            field = value;                    \
            Q_EMIT signal();                  \
        }                                     \
    }
// The first three change the outline itself and the others only how it is painted, hence the two
// signals.
ORBLY_SETTER(setFlare, shape_.flare, shapeChanged)
ORBLY_SETTER(setTopRadius, shape_.topRadius, shapeChanged)
ORBLY_SETTER(setBottomRadius, shape_.bottomRadius, shapeChanged)
ORBLY_SETTER(setLineWidth, lineWidth_, appearanceChanged)
ORBLY_SETTER(setStrokeMaskTop, strokeMaskTop_, appearanceChanged)
ORBLY_SETTER(setFillHeight, fillHeight_, appearanceChanged)
#undef ORBLY_SETTER

void MorphShapeItem::setFillColor(const QColor& value) {
    if (fill_ != value) {
        fill_ = value;
        Q_EMIT appearanceChanged();
    }
}

void MorphShapeItem::setStrokeColor(const QColor& value) {
    if (stroke_ != value) {
        stroke_ = value;
        Q_EMIT appearanceChanged();
    }
}

QPainterPath MorphShapeItem::outline() const {
    return shape_.path(QRectF(0, 0, width(), height()));
}

bool MorphShapeItem::contains(const QPointF& point) const {
    // Qt Quick asks this for pointer events, so a click in the rectangle but outside the curve
    // does not count as on the item.
    return outline().contains(point);
}

void MorphShapeItem::paint(QPainter* painter) {
    const QPainterPath path = outline();
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (fill_.alpha() > 0) {
        painter->save();
        // A negative height means the whole outline is filled, while 0 clips the fill away
        // entirely.
        if (fillHeight_ >= 0) {
            painter->setClipRect(QRectF(0, 0, width(), fillHeight_));
        }
        painter->fillPath(path, fill_);
        painter->restore();
    }
    if (stroke_.alpha() > 0 && lineWidth_ > 0) {
        painter->save();
        // A stroke is centred on its path, so clipping to the outline leaves the inner half: a
        // lineWidth of 2 shows 1 inside the edge.
        painter->setClipPath(path);
        if (strokeMaskTop_ > 0) {
            // Intersecting keeps the outline clip set above, which a plain setClipRect would
            // replace. With a height of 32 and a mask of 40 the rectangle's height is held at 0,
            // and no stroke shows.
            painter->setClipRect(QRectF(0, strokeMaskTop_, width(), std::max(0.0, height() - strokeMaskTop_)),
                                 Qt::IntersectClip);
        }
        QPen pen(stroke_, lineWidth_, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        // Qt measures the limit from the join point in line widths: 5 is a miter ten
        // line widths long.
        pen.setMiterLimit(5);
        painter->strokePath(path, pen);
        painter->restore();
    }
}

void registerShellQmlTypes() {
    // Shared by the whole process, so repeated calls register the types just once.
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    qmlRegisterType<MorphShapeItem>("Orbly.Shell", 1, 0, "MorphShape");
    qmlRegisterType<ChecklistTextEditor>("Orbly.Shell", 1, 0, "ChecklistTextEditor");
    // Each engine's views see the look of the app that loads them (tests make several).
    qmlRegisterSingletonType<NotchLook>("Orbly.Shell", 1, 0, "NotchLook", [](QQmlEngine* engine, QJSEngine*) -> QObject* {
        NotchLook& look = NotchLook::of(engine);
        // An engine otherwise takes ownership of the object a singleton callback returns and would
        // delete it; this one belongs to C++.
        QQmlEngine::setObjectOwnership(&look, QQmlEngine::CppOwnership);
        return &look;
    });
}

}  // namespace orbly
