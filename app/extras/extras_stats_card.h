#pragma once

#include "kit/extras/system_stats.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace orbly {

// The statistics card's pieces that are numbers before they are drawn.
namespace StatsCardDrawing {

// The CPU history line in a w × h box (y down): the newest value at the right edge, 30
// values span the width, a value ≤ 0 on the bottom edge and ≥ 1 on the top. Fewer than two
// points draw nothing.
QList<QPointF> sparkline(const QList<double>& values, double width, double height);
// The meter's fill: the fraction clamped to 0…1.
double meterFraction(double fraction);
// The accent above 0.8, else white at 0.85.
QColor meterColor(double fraction);

}  // namespace StatsCardDrawing

// What the statistics card shows of a glance, as texts, fractions and colours in the
// current locale. Main thread only.
class StatsCardModel final : public QObject {
    Q_OBJECT
    // Rows: {title, value, fraction, present, color}.
    Q_PROPERTY(QVariantMap cpu READ cpu NOTIFY glanceChanged)
    Q_PROPERTY(QVariantMap memory READ memory NOTIFY glanceChanged)
    Q_PROPERTY(QVariantMap disk READ disk NOTIFY glanceChanged)
    // {title, download, upload, downloadLabel, uploadLabel}.
    Q_PROPERTY(QVariantMap network READ network NOTIFY glanceChanged)
    Q_PROPERTY(QVariantList history READ history NOTIFY glanceChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString trailing READ trailing CONSTANT)
public:
    // The placeholder of a missing value (U+2013).
    static QString placeholder() { return QStringLiteral("\u2013"); }

    explicit StatsCardModel(QObject* parent = nullptr);

    void setGlance(const SystemStats::Glance& glance);
    const SystemStats::Glance& glance() const { return glance_; }

    QVariantMap cpu() const;
    QVariantMap memory() const;
    QVariantMap disk() const;
    QVariantMap network() const;
    QVariantList history() const;
    static QString title();
    static QString trailing();
    // The history line's points for the box the view gives it.
    Q_INVOKABLE QVariantList sparkline(double width, double height) const;

Q_SIGNALS:
    void glanceChanged();

private:
    SystemStats::Glance glance_;
};

}  // namespace orbly
