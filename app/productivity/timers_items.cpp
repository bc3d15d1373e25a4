/*
 * Provides the Qt Quick items for the duration ruler and the countdown ring, and registers them
 * with QML. The ruler's input item turns wheel and drag movement into deltas for a
 * DurationRulerModel, which holds the minutes; its accessibility element steps the same model, and
 * minutesChanged is passed on to assistive technology. The two painted items keep only drawing
 * values: a setter given a different value emits changed(), which is connected to update() and so
 * leads to a repaint. registerTimersQmlTypes() has to run before QML that uses these types is
 * loaded.
 */
#include "app/productivity/timers_items.h"

#include "app/productivity/countdown_row_model.h"
#include "app/productivity/duration_ruler_model.h"
#include "app/productivity/stopwatch_panel_model.h"
#include "app/productivity/timers_tab_model.h"
#include "app/productivity/timers_timeline.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleObject>
#include <QAccessibleValueInterface>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QWheelEvent>
#include <QtQml>

#include <algorithm>
#include <cmath>

namespace orbly {

namespace {

// The ruler as one adjustable element: named "Duration", valued "25 min", stepped by one
// minute with the increase and decrease actions.
class RulerAccessible final : public QAccessibleObject,
                              public QAccessibleValueInterface,
                              public QAccessibleActionInterface {
public:
    explicit RulerAccessible(DurationRulerInput* item) : QAccessibleObject(item) {}

    // The cast holds because the constructor accepts nothing but a DurationRulerInput.
    DurationRulerInput* item() const { return static_cast<DurationRulerInput*>(object()); }
    // Null until QML has set a model, so callers have to test it before use.
    DurationRulerModel* model() const { return item()->rulerModel(); }

    // The base test comes first: it fails once the item is destroyed, and item() must not be
    // followed after that.
    bool isValid() const override { return QAccessibleObject::isValid() && item()->window(); }
    QWindow* window() const override { return item()->window(); }
    QAccessible::Role role() const override { return QAccessible::Slider; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = !item()->isVisible();
        state.focusable = true;
        return state;
    }
    QString text(QAccessible::Text kind) const override {
        const DurationRulerModel* ruler = model();
        if (!ruler) {
            return {};
        }
        switch (kind) {
        case QAccessible::Name:
            return ruler->accessibleName();
        case QAccessible::Value:
            return ruler->valueText();
        case QAccessible::Description:
            return ruler->help();
        default:
            return {};
        }
    }
    QRect rect() const override {
        QQuickWindow* window = item()->window();
        if (!window) {
            return {};
        }
        // Assistive technology expects screen coordinates. Only the top left corner is mapped to
        // the screen; the size is the item's size in the scene.
        const QRectF scene = item()->mapRectToScene(item()->boundingRect());
        return QRect(window->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
    }
    // The nearest element above it, as Qt Quick's own factory answers for its items.
    QAccessibleInterface* parent() const override {
        // Plain layout items may have no accessible interface, so the search climbs until one
        // answers and falls back to the window.
        for (QQuickItem* up = item()->parentItem(); up; up = up->parentItem()) {
            if (QAccessibleInterface* found = QAccessible::queryAccessibleInterface(up)) {
                return found;
            }
        }
        return item()->window() ? QAccessible::queryAccessibleInterface(item()->window()) : nullptr;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) {
            // The cast has to name the base class: with several bases each one sits at its own
            // address inside the object, and the caller gets only a void pointer to read as that
            // interface.
            return static_cast<QAccessibleValueInterface*>(this);
        }
        if (type == QAccessible::ActionInterface) {
            return static_cast<QAccessibleActionInterface*>(this);
        }
        return nullptr;
    }

    QVariant currentValue() const override {
        return model() ? QVariant(qlonglong(model()->shownMinutes())) : QVariant();
    }
    // A requested value moves the ruler one minute towards it, as the actions do.
    void setCurrentValue(const QVariant& value) override {
        DurationRulerModel* ruler = model();
        bool ok = false;
        const double wanted = value.toDouble(&ok);
        // The equality test matters because the step below knows only up and down: asking for the
        // value already shown would otherwise lower it by one. NaN and infinity are refused too.
        if (!ruler || !ok || !std::isfinite(wanted) || wanted == double(ruler->shownMinutes())) {
            return;
        }
        // With 25 shown, a request for 40 gives a step to 26 and a request for 10 a step to 24.
        ruler->step(wanted > double(ruler->shownMinutes()) ? 1 : -1);
    }
    QVariant maximumValue() const override { return qlonglong(DurationRuler::maxMinutes); }
    QVariant minimumValue() const override { return qlonglong(DurationRuler::minMinutes); }
    QVariant minimumStepSize() const override { return 1; }

    QStringList actionNames() const override {
        return {QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()};
    }
    void doAction(const QString& name) override {
        DurationRulerModel* ruler = model();
        if (!ruler) {
            return;
        }
        if (name == QAccessibleActionInterface::increaseAction()) {
            ruler->step(1);
        } else if (name == QAccessibleActionInterface::decreaseAction()) {
            ruler->step(-1);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// A null answer tells Qt that this factory does not handle the object, so others are asked. Qt's
// accessibility cache takes ownership of the interface returned.
QAccessibleInterface* rulerAccessibleFactory(const QString&, QObject* object) {
    if (auto* item = qobject_cast<DurationRulerInput*>(object)) {
        return new RulerAccessible(item);
    }
    return nullptr;
}

}  // namespace

// Input

DurationRulerInput::DurationRulerInput(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
    // Keeps a Flickable or similar ancestor from taking over the drag halfway.
    setKeepMouseGrab(true);
}

QObject* DurationRulerInput::model() const { return model_; }

void DurationRulerInput::setModel(QObject* model) {
    // An object of another type casts to null and so clears the model, just as passing null does.
    auto* ruler = qobject_cast<DurationRulerModel*>(model);
    if (ruler == model_) {
        return;
    }
    if (model_) {
        // Null for signal and slot removes each connection from the old model to this item,
        // including the lambda below, which has this item as its context. Without it a replaced
        // model would go on announcing changes.
        disconnect(model_, nullptr, this, nullptr);
    }
    model_ = ruler;
    if (model_) {
        connect(model_, &DurationRulerModel::minutesChanged, this, [this] {
            QAccessibleValueChangeEvent event(this, QVariant(qlonglong(model_->shownMinutes())));
            QAccessible::updateAccessibility(&event);
        });
    }
    Q_EMIT modelChanged();
}

void DurationRulerInput::wheelEvent(QWheelEvent* event) {
    const double delta = DurationRulerModel::wheelDelta(event->pixelDelta(), event->angleDelta(), event->inverted());
    if (model_ && delta != 0) {
        model_->apply(delta);
    }
    // Accepted even when the delta is zero or no model is set, so the wheel does not scroll
    // something behind the ruler.
    event->accept();
}

void DurationRulerInput::mousePressEvent(QMouseEvent* event) {
    // The drag has its starting point from here. Accepting the press is what makes the item
    // receive the moves that follow.
    lastDragX_ = event->position().x();
    event->accept();
}

// The strip follows the pointer: right gives fewer minutes, left more.
void DurationRulerInput::mouseMoveEvent(QMouseEvent* event) {
    const double x = event->position().x();
    if (lastDragX_ && model_ && *lastDragX_ != x) {
        // Each move is measured from the previous one, not from the press: from x 100 to 88
        // applies 12, and from 88 on to 98 applies -10.
        model_->apply(*lastDragX_ - x);
    }
    // Updated without a model as well, so one set in the middle of a drag does not start with a
    // jump.
    lastDragX_ = x;
    event->accept();
}

void DurationRulerInput::mouseReleaseEvent(QMouseEvent* event) {
    lastDragX_.reset();
    event->accept();
}

void DurationRulerInput::mouseUngrabEvent() {
    // The grab can be lost without a release, for instance to a popup. Forgetting the position
    // keeps a later move from being measured against an old one.
    lastDragX_.reset();
}

// Ticks

DurationTicksItem::DurationTicksItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // Because of this connection the setters need only emit changed(); update() merges several
    // requests into one repaint.
    connect(this, &DurationTicksItem::changed, this, [this] { update(); });
}

void DurationTicksItem::setMinutes(qint64 value) {
    if (value != minutes_) {
        minutes_ = value;
        Q_EMIT changed();
    }
}

void DurationTicksItem::setSpacing(double value) {
    if (value != spacing_) {
        spacing_ = value;
        Q_EMIT changed();
    }
}

void DurationTicksItem::setAccent(const QColor& value) {
    if (value != accent_) {
        accent_ = value;
        Q_EMIT changed();
    }
}

void DurationTicksItem::paint(QPainter* painter) {
    const double w = width();
    const double h = height();
    if (w <= 0 || h <= 0) {
        return;
    }
    painter->setRenderHint(QPainter::Antialiasing, true);
    for (const DurationRulerModel::Tick& tick : DurationRulerModel::ticks(w, spacing_, minutes_)) {
        // Ticks stand on the bottom edge: in an item 40 high, a tick of height 12 runs from y 28
        // down to 40.
        painter->fillRect(QRectF(tick.x, h - tick.height, 1, tick.height), QColor::fromRgbF(1, 1, 1, float(tick.opacity)));
    }
    QPainterPath mark;
    // The mark is two units wide and centred, from 99 to 101 in an item 200 wide.
    mark.addRoundedRect(QRectF(w / 2 - 1, 0, 2, h), 1, 1);
    painter->fillPath(mark, accent_);
    // Both ends fade out.
    QLinearGradient fade(0, 0, w, 0);
    fade.setColorAt(0, Qt::transparent);
    fade.setColorAt(0.25, Qt::black);
    fade.setColorAt(0.75, Qt::black);
    fade.setColorAt(1, Qt::transparent);
    // DestinationIn multiplies what is already painted by the alpha of the gradient, whose colour
    // plays no part. It therefore has to come last, after the ticks and the mark. At width 200 the
    // strip is full from 50 to 150 and half faded at 25 and 175.
    painter->setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter->fillRect(QRectF(0, 0, w, h), fade);
}

// Ring

CountdownRingItem::CountdownRingItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &CountdownRingItem::changed, this, [this] { update(); });
}

void CountdownRingItem::setFraction(double value) {
    if (value != fraction_) {
        fraction_ = value;
        Q_EMIT changed();
    }
}

void CountdownRingItem::setArcColor(const QColor& value) {
    if (value != arc_) {
        arc_ = value;
        Q_EMIT changed();
    }
}

void CountdownRingItem::setTrackColor(const QColor& value) {
    if (value != track_) {
        track_ = value;
        Q_EMIT changed();
    }
}

void CountdownRingItem::setLineWidth(double value) {
    if (value != lineWidth_) {
        lineWidth_ = value;
        Q_EMIT changed();
    }
}

void CountdownRingItem::paint(QPainter* painter) {
    const double side = std::min(width(), height());
    // A stroke as wide as the item leaves no circle to draw, and the size computed below would be
    // zero or negative.
    if (side <= lineWidth_) {
        return;
    }
    painter->setRenderHint(QPainter::Antialiasing, true);
    // A pen is centred on its outline, so half its width has to stay inside the item. At 40 by 30
    // with a line of 4, the side is 30 and the circle is 26 across, placed at (7, 2).
    const double inset = lineWidth_ / 2;
    const QRectF circle((width() - side) / 2 + inset, (height() - side) / 2 + inset, side - lineWidth_,
                        side - lineWidth_);
    QPen track(track_, lineWidth_);
    track.setCapStyle(Qt::FlatCap);
    painter->setPen(track);
    painter->drawEllipse(circle);
    // std::clamp would let NaN through, so a value that is not finite is drawn as an empty ring.
    const double fraction = std::isfinite(fraction_) ? std::clamp(fraction_, 0.0, 1.0) : 0;
    // Leaves before the arc is drawn, since a round cap can show as a dot even at zero length.
    if (fraction <= 0) {
        return;
    }
    QPen arc(arc_, lineWidth_);
    arc.setCapStyle(Qt::RoundCap);
    painter->setPen(arc);
    // From twelve o'clock, clockwise (Qt counts angles anticlockwise in 1/16 degree).
    painter->drawArc(circle, 90 * 16, -int(std::lround(fraction * 360 * 16)));
}

void registerTimersQmlTypes() {
    // Repeated calls do nothing, which also keeps the accessibility factory from being installed
    // twice.
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    const char* uri = "Orbly.Productivity";
    qmlRegisterType<DurationRulerInput>(uri, 1, 0, "DurationRulerInput");
    qmlRegisterType<DurationTicksItem>(uri, 1, 0, "DurationTicks");
    qmlRegisterType<CountdownRingItem>(uri, 1, 0, "CountdownRing");
    // The message QML reports when a document tries to create one of these models itself.
    // Registering them still lets QML know the types of instances handed to it from C++.
    const QString made = QStringLiteral("made by the app");
    qmlRegisterUncreatableType<DurationRulerModel>(uri, 1, 0, "DurationRulerModel", made);
    qmlRegisterUncreatableType<CountdownRowModel>(uri, 1, 0, "CountdownRowModel", made);
    qmlRegisterUncreatableType<StopwatchPanelModel>(uri, 1, 0, "StopwatchPanelModel", made);
    qmlRegisterUncreatableType<TimersTabModel>(uri, 1, 0, "TimersTabModel", made);
    qmlRegisterUncreatableType<TimersTimeline>(uri, 1, 0, "TimersTimeline", made);
    QAccessible::installFactory(rulerAccessibleFactory);
}

}  // namespace orbly
