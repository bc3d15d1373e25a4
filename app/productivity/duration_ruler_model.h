#pragma once

#include "kit/timers/duration_ruler.h"

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace orbly {

// The duration ruler's state and decisions: it shows and writes a number of minutes
// owned elsewhere (read and written through the two functions), carries fractions of a
// minute between scroll and drag deltas, and plays the level-change haptic when a delta
// crosses a five-minute mark. The input item and the painted ticks only pass events in
// and draw what this says.
class DurationRulerModel : public QObject {
    Q_OBJECT
    // The bound value as stored (any number).
    Q_PROPERTY(qint64 minutes READ minutes NOTIFY minutesChanged)
    // The value drawn: the bound one held to 1…180.
    Q_PROPERTY(qint64 shownMinutes READ shownMinutes NOTIFY minutesChanged)
    Q_PROPERTY(QString valueText READ valueText NOTIFY minutesChanged)
    Q_PROPERTY(double spacing READ spacing CONSTANT)
    Q_PROPERTY(QString help READ help CONSTANT)
    Q_PROPERTY(QString accessibleName READ accessibleName CONSTANT)
public:
    struct Binding {
        std::function<std::int64_t()> read;
        std::function<void(std::int64_t)> write;
    };
    // One painted tick: its left edge, height and white opacity.
    struct Tick {
        double x = 0;
        double height = 0;
        double opacity = 0;
        bool operator==(const Tick&) const = default;
    };

    // `spacing` points between ticks, also the points of scrolling per minute; a new
    // ruler starts at 25 minutes, 8 points per minute.
    DurationRulerModel(Binding binding, double spacing, QObject* parent = nullptr);

    static std::int64_t clamp(std::int64_t minutes);
    // The point delta a wheel event gives the ruler (0: ignored). Pixel deltas count as
    // precise points; angle deltas alone as lines of 8 points (120 units a line). The
    // dominant axis wins, the horizontal one on ties.
    static double wheelDelta(QPointF pixelDelta, QPoint angleDelta, bool inverted);
    // The ticks of a strip `width` wide around the minutes, values outside 1…180 left out.
    static std::vector<Tick> ticks(double width, double spacing, std::int64_t minutes);

    std::int64_t minutes() const;
    std::int64_t shownMinutes() const { return clamp(minutes()); }
    QString valueText() const;
    double spacing() const { return spacing_; }
    QString help() const;
    QString accessibleName() const;
    const DurationRuler& ruler() const { return ruler_; }
    // What plays the haptic (the shell's level-change pattern by default).
    void setHaptic(std::function<void()> haptic) { haptic_ = std::move(haptic); }

    // The view came on screen: a clean ruler at the bound value.
    Q_INVOKABLE void appear();
    // A scroll or drag delta in points.
    Q_INVOKABLE void apply(double delta);
    // The accessibility increment (+1) and decrement (−1).
    Q_INVOKABLE void step(int by);
    // The bound value changed elsewhere.
    void notifyMinutesChanged() { Q_EMIT minutesChanged(); }

Q_SIGNALS:
    void minutesChanged();

private:
    DurationRuler fresh() const;

    Binding binding_;
    double spacing_;
    DurationRuler ruler_{25, 8};
    std::function<void()> haptic_;
};

}  // namespace orbly
