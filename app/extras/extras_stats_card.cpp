/*
 * Turns a glance of system readings into the texts, meter values, colours and line points that the
 * stats card displays. setGlance stores the newest reading and signals a change; the getters
 * compute their maps from it on each call and cache nothing. A reading that is absent becomes the
 * placeholder text with an empty meter. The drawing helpers are free functions of their arguments,
 * so they need no model.
 */
#include "app/extras/extras_stats_card.h"

#include "app/extras/extras_card.h"
#include "app/shell/notch_look.h"
#include "kit/extras/stats_format.h"
#include "kit/foundation/l10n.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace orbly {

namespace StatsCardDrawing {

// Lays the samples on a fixed grid of slots, flush right, so a short history grows in from the
// right edge. If there were 5 slots and the width were 100, the step would be 25 and three samples
// would sit at x 50, 75 and 100.
QList<QPointF> sparkline(const QList<double>& values, double width, double height) {
    constexpr qsizetype kSlots = SystemStats::Tracker::historyLimit;
    // One sample makes no line, so the result is empty.
    if (values.size() < 2) {
        return {};
    }
    const qsizetype count = std::min(values.size(), kSlots);
    // A longer list loses its front; only the last kSlots values are drawn.
    const qsizetype first = values.size() - count;
    const double step = width / static_cast<double>(kSlots - 1);
    const double startX = static_cast<double>(kSlots - count) * step;
    QList<QPointF> points;
    points.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const double value = values[first + i];
        // y grows downwards: at height 40 a value of 0.25 gives 30, and 1 or more gives 0, the
        // top. The negated test also catches NaN, which lands on the base line together with zero
        // and negatives.
        const double y = !(value > 0) ? height : height * (1 - std::min(value, 1.0));
        points.append(QPointF(startX + static_cast<double>(i) * step, y));
    }
    return points;
}

double meterFraction(double fraction) {
    // The finite check comes first because clamp does not remove NaN. Infinity also gives 0, not a
    // full meter.
    return std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
}

QColor meterColor(double fraction) {
    // Exactly 0.8 is still white; the accent starts above it.
    if (fraction > 0.8) {
        return NotchLook::accent();
    }
    QColor white(Qt::white);
    white.setAlphaF(0.85f);
    return white;
}

}  // namespace StatsCardDrawing

namespace {

// An absent fraction and a true zero both give a meter of 0, so "present" is what tells them
// apart.
QVariantMap row(const char* title, const QString& value, std::optional<double> fraction) {
    const double shown = StatsCardDrawing::meterFraction(fraction.value_or(0));
    return {{QStringLiteral("title"), extrasString(title)},
            {QStringLiteral("value"), value},
            {QStringLiteral("fraction"), shown},
            {QStringLiteral("present"), fraction.has_value()},
            {QStringLiteral("color"), StatsCardDrawing::meterColor(fraction.value_or(0))}};
}

QString rateText(std::optional<double> rate) {
    if (!rate) {
        return StatsCardModel::placeholder();
    }
    return StatsFormat::bytes(*rate, false, QLocale()) + QStringLiteral("/s");
}

}  // namespace

StatsCardModel::StatsCardModel(QObject* parent) : QObject(parent) {}

void StatsCardModel::setGlance(const SystemStats::Glance& glance) {
    // An equal glance is dropped, so listeners do not rebuild the card for a reading that changed
    // nothing.
    if (glance == glance_) {
        return;
    }
    glance_ = glance;
    Q_EMIT glanceChanged();
}

QVariantMap StatsCardModel::cpu() const {
    if (!glance_.cpu) {
        return row("CPU", placeholder(), std::nullopt);
    }
    return row("CPU", StatsFormat::percent(*glance_.cpu, QLocale()), *glance_.cpu);
}

QVariantMap StatsCardModel::memory() const {
    if (!glance_.memory) {
        return row("Memory", placeholder(), std::nullopt);
    }
    const SystemStats::Memory& memory = *glance_.memory;
    const QLocale locale;
    // The text gives used and total amounts, while the meter takes the used share.
    const QString value = StatsFormat::bytes(static_cast<double>(memory.used()), true, locale) +
                          QStringLiteral(" / ") + StatsFormat::bytes(static_cast<double>(memory.total), true, locale);
    return row("Memory", value, memory.usedFraction());
}

QVariantMap StatsCardModel::disk() const {
    if (!glance_.disk) {
        return row("Disk", placeholder(), std::nullopt);
    }
    const SystemStats::Disk& disk = *glance_.disk;
    // The text tells the free space but the meter shows the used share, so the meter fills as the
    // number falls.
    const QString value = L10n::format(QStringLiteral("Extras"), QStringLiteral("%@ free"),
                                       {StatsFormat::bytes(static_cast<double>(disk.available), false, QLocale())});
    return row("Disk", value, disk.usedFraction());
}

// A rate has no upper bound to measure against here, so this map has no fraction or colour. The
// labels are built from the same texts, so a missing rate shows the placeholder in both.
QVariantMap StatsCardModel::network() const {
    const QString download = rateText(glance_.download);
    const QString upload = rateText(glance_.upload);
    return {{QStringLiteral("title"), extrasString("Network")},
            {QStringLiteral("download"), download},
            {QStringLiteral("upload"), upload},
            {QStringLiteral("downloadLabel"),
             L10n::format(QStringLiteral("Extras"), QStringLiteral("Download %@"), {download})},
            {QStringLiteral("uploadLabel"), L10n::format(QStringLiteral("Extras"), QStringLiteral("Upload %@"), {upload})}};
}

// The samples as they are, neither clamped nor cut to the slots; sparkline does both for drawing.
QVariantList StatsCardModel::history() const {
    QVariantList values;
    for (double value : glance_.cpuHistory) {
        values.append(value);
    }
    return values;
}

QString StatsCardModel::title() {
    return extrasString("System Stats");
}

QString StatsCardModel::trailing() {
    return extrasString("Live while open");
}

// Wraps each point in a QVariant for the caller's list; with fewer than two samples the list is
// empty.
QVariantList StatsCardModel::sparkline(double width, double height) const {
    QVariantList points;
    for (const QPointF& point : StatsCardDrawing::sparkline(glance_.cpuHistory, width, height)) {
        points.append(point);
    }
    return points;
}

}  // namespace orbly
