/*
 * Lets QML ask for the shelf's visual decisions without holding any of them: most methods pass
 * their arguments straight to ShelfViewRules and return its answer. Where the rules answer with a
 * struct, the fields are copied into a map that QML can read by key. The grid of wells is the
 * exception, laid out here. Nothing is stored between calls, so a binding is evaluated again only
 * when its own arguments change.
 */
#pragma once

#include "app/shelf/shelf_view_rules.h"

#include <QMatrix4x4>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

namespace orbly {

// The shelf views' decisions for QML ("ShelfLook" in "Orbly.Shelf"); see ShelfViewRules.
class ShelfLook : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE static double secondaryOpacity(bool increaseContrast) {
        return ShelfViewRules::secondaryOpacity(increaseContrast);
    }
    Q_INVOKABLE static double faintOpacity(bool increaseContrast) {
        return ShelfViewRules::faintOpacity(increaseContrast);
    }
    Q_INVOKABLE static double pebbleBackground(bool selected, bool hovering) {
        return ShelfViewRules::pebbleBackground(selected, hovering);
    }
    Q_INVOKABLE static bool showsRemoveBadge(bool hovering, bool allowsRemove) {
        return ShelfViewRules::showsRemoveBadge(hovering, allowsRemove);
    }
    Q_INVOKABLE static QMatrix4x4 tiltMatrix(double x, double y, double width, double height) {
        return ShelfViewRules::tiltMatrix(x, y, width, height);
    }
    Q_INVOKABLE static QMatrix4x4 dropMatrix(double progress, double width, double height) {
        return ShelfViewRules::dropMatrix(progress, width, height);
    }
    Q_INVOKABLE static double dropOpacity(double progress) { return ShelfViewRules::dropOpacity(progress); }
    Q_INVOKABLE static QVariantMap rippleRing(double phase, double width) {
        const ShelfViewRules::RippleRing ring = ShelfViewRules::rippleRing(phase, width);
        // QML reads these keys by name; a renamed key gives undefined there and no compile error.
        return {{QStringLiteral("width"), ring.width},
                {QStringLiteral("height"), ring.height},
                {QStringLiteral("opacity"), ring.opacity}};
    }
    Q_INVOKABLE static QString percentText(double progress) { return ShelfViewRules::percentText(progress); }
    Q_INVOKABLE static double clampedProgress(double progress) { return ShelfViewRules::clampedProgress(progress); }
    Q_INVOKABLE static double overlayBarWidth(double size) { return ShelfViewRules::overlayBarWidth(size); }
    // The wells' grid: a list of rows, each a list of the targets' maps (as handed in).
    Q_INVOKABLE static QVariantList wellRows(const QVariantList& targets) {
        QVariantList rows;
        // Two to a row and four at most: three targets give rows of two and one, five give two
        // rows of two with the fifth left out, and none gives no rows.
        for (qsizetype p = 0; p < std::min<qsizetype>(targets.size(), 4); ++p) {
            if (p % 2 == 0) {
                // Wrapped in a QVariant so that the list is added as one element. A bare
                // QVariantList would be concatenated, which for an empty one adds nothing, and
                // rows.last() below would then have no row to return.
                rows.append(QVariant(QVariantList{}));
            }
            QVariantList row = rows.last().toList();
            row.append(targets[p]);
            // toList returned a copy, so the longer row has to be written back.
            rows.last() = row;
        }
        return rows;
    }
    Q_INVOKABLE static QVariantMap wellLook(bool targeted, bool compact, bool increaseContrast, bool reduceMotion) {
        const ShelfViewRules::WellLook look =
            ShelfViewRules::wellLook(targeted, compact, increaseContrast, reduceMotion);
        // The same contract with QML as the ring's map: the keys are the interface, so they change
        // together with the views that read them.
        return {{QStringLiteral("contentOpacity"), look.contentOpacity},
                {QStringLiteral("outlineOpacity"), look.outlineOpacity},
                {QStringLiteral("lineWidth"), look.lineWidth},
                {QStringLiteral("scale"), look.scale},
                {QStringLiteral("cornerRadius"), look.cornerRadius}};
    }
};

}  // namespace orbly
