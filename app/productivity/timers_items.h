#pragma once

#include "app/productivity/duration_ruler_model.h"

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QQuickPaintedItem>

#include <optional>

namespace orbly {



// The input laid over the duration ruler: wheel events and drags become point deltas for
// its model. Assistive technologies see it as the ruler: one adjustable element (its
// accessible interface comes from a factory of ours, as Qt Quick cannot adjust an item's
// value by itself).
class DurationRulerInput : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
public:
    explicit DurationRulerInput(QQuickItem* parent = nullptr);

    QObject* model() const;
    void setModel(QObject* model);
    DurationRulerModel* rulerModel() const { return model_; }

Q_SIGNALS:
    void modelChanged();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;

private:
    QPointer<DurationRulerModel> model_;
    std::optional<double> lastDragX_;
};

// The ruler's minute ticks around the shown value, fading out at both ends, under the
// accent centre mark.
class DurationTicksItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(qint64 minutes READ minutes WRITE setMinutes NOTIFY changed)
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY changed)
public:
    explicit DurationTicksItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    qint64 minutes() const { return minutes_; }
    void setMinutes(qint64 value);
    double spacing() const { return spacing_; }
    void setSpacing(double value);
    QColor accent() const { return accent_; }
    void setAccent(const QColor& value);

Q_SIGNALS:
    void changed();

private:
    qint64 minutes_ = 25;
    double spacing_ = 6;
    QColor accent_;
};

// A countdown's ring: a flat-ended track and, over it, an arc from twelve o'clock
// clockwise over the fraction still to run (none at 0).
class CountdownRingItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(double fraction READ fraction WRITE setFraction NOTIFY changed)
    Q_PROPERTY(QColor arcColor READ arcColor WRITE setArcColor NOTIFY changed)
    Q_PROPERTY(QColor trackColor READ trackColor WRITE setTrackColor NOTIFY changed)
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY changed)
public:
    explicit CountdownRingItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    double fraction() const { return fraction_; }
    void setFraction(double value);
    QColor arcColor() const { return arc_; }
    void setArcColor(const QColor& value);
    QColor trackColor() const { return track_; }
    void setTrackColor(const QColor& value);
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double value);

Q_SIGNALS:
    void changed();

private:
    double fraction_ = 1;
    QColor arc_;
    QColor track_;
    double lineWidth_ = 3;
};

// The timers tab's QML types (Orbly.Productivity) and the ruler's accessibility
// factory; once per process.
void registerTimersQmlTypes();

}  // namespace orbly
