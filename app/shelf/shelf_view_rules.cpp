/*
 * Computes the numbers, matrices and strings the shelf's views draw from plain inputs, without
 * keeping state, so the calls need no order. A few build on others: pebbleHelp shortens its path
 * through shortPath, and wellLook takes its resting opacity from secondaryOpacity. percentText and
 * clampedProgress read a progress that is not finite as 0.
 */
#include "app/shelf/shelf_view_rules.h"

#include "kit/foundation/l10n.h"

#include <algorithm>
#include <cmath>

namespace orbly::ShelfViewRules {

namespace {

// How strongly the tilt is seen in depth: the projection's factor over the larger side.
constexpr double perspective = 0.6;

}  // namespace

double secondaryOpacity(bool increaseContrast) {
    return increaseContrast ? 0.8 : 0.56;
}

double faintOpacity(bool increaseContrast) {
    return increaseContrast ? 0.6 : 0.32;
}

double pebbleBackground(bool selected, bool hovering) {
    if (selected) {
        return 0.1;
    }
    return hovering ? 0.05 : 0;
}

bool showsRemoveBadge(bool hovering, bool allowsRemove) {
    return hovering && allowsRemove;
}

QString shortPath(const QString& path, const QString& home) {
    // An empty home would otherwise turn each absolute path into one under "~".
    if (home.isEmpty() || home == QStringLiteral("/")) {
        return path;
    }
    if (path == home) {
        return QStringLiteral("~");
    }
    // The added slash keeps /home/annex out of the home /home/ann, and mid leaves it in:
    // /home/ann/a.txt becomes ~/a.txt.
    if (path.startsWith(home + QLatin1Char('/'))) {
        return QLatin1Char('~') + path.mid(home.size());
    }
    return path;
}

QString pebbleHelp(const QString& path, const QString& home, bool hasJob) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = slash >= 0 ? path.mid(slash + 1) : path;
    const QString shortened = shortPath(path, home);
    if (!hasJob) {
        return name + QLatin1Char('\n') + shortened;
    }
    return L10n::format(QStringLiteral("%@\n%@\nClick ✕ to cancel"), {name, shortened});
}

QString pebbleAccessibilityValue(bool hasJob) {
    return hasJob ? L10n::string(QStringLiteral("Converting")) : QString();
}

QMatrix4x4 tiltMatrix(double tiltX, double tiltY, double width, double height) {
    QMatrix4x4 matrix;
    if (tiltX == 0 && tiltY == 0) {
        return matrix;
    }
    const double side = std::max(width, height);
    const double cx = width / 2;
    const double cy = height / 2;
    matrix.translate(float(cx), float(cy));
    // The projection divides by w = 1 − 0.6 z / side, so the edge turned towards the viewer grows:
    // at z = 5 on a side of 60, w is 0.95 and the point is drawn about 5 % larger. A zero side has
    // no such factor and is left flat.
    if (side > 0) {
        QMatrix4x4 projection;
        projection(3, 2) = float(-perspective / side);
        matrix *= projection;
    }
    // Column vectors: the turn about x applies first, then the one about y.
    matrix.rotate(float(tiltX * tiltDegrees), 0, 1, 0);
    matrix.rotate(float(tiltY * tiltDegrees), 1, 0, 0);
    matrix.translate(float(-cx), float(-cy));
    return matrix;
}

QMatrix4x4 dropMatrix(double progress, double width, double height) {
    const double rest = 1 - progress;
    QMatrix4x4 rotation;
    rotation.translate(float(width / 2), float(height / 2));
    rotation.rotate(float(-12 * rest), 0, 0, 1);
    rotation.translate(float(-width / 2), float(-height / 2));
    QMatrix4x4 scale;
    const double factor = 0.7 + 0.3 * progress;
    scale.translate(float(width / 2), float(height));
    scale.scale(float(factor), float(factor));
    scale.translate(float(-width / 2), float(-height));
    QMatrix4x4 offset;
    offset.translate(0, float(-46 * rest));
    // Read from the right: the lift applies first, so the scale shrinks it too. At progress 0 the
    // 46 becomes 46 × 0.7 = 32.2 before the turn of −12°.
    return rotation * scale * offset;
}

double dropOpacity(double progress) {
    // Full from progress 0.4 on.
    return std::clamp(2.5 * progress, 0.0, 1.0);
}

RippleRing rippleRing(double phase, double width) {
    // Halfway, at phase 0.5 and width 300, the ring is 180 wide, 19 high and 0.275 opaque. The
    // width stays at least 1 even in a view without width.
    return {std::max(1.0, (0.2 + 0.8 * phase) * width), 14 + 10 * phase, (1 - phase) * 0.55};
}

QString percentText(double progress) {
    const double value = std::isfinite(progress) ? std::round(progress * 100) : 0;
    // Far past any fraction a job reports; kept inside what a 64-bit count holds.
    const double bounded = std::clamp(value, -9.0e15, 9.0e15);
    return L10n::format(QStringLiteral("%lld %%"), {static_cast<long long>(bounded)});
}

double clampedProgress(double progress) {
    // clamp alone would let a NaN through; an infinite progress gives 0 too, not 1.
    return std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0;
}

double overlayBarWidth(double size) {
    return std::max(0.0, size - 14);
}

QString jobRowTitle(ShelfAction action, const QString& jobTitle) {
    return ShelfActions::title(action) + QStringLiteral(" · ") + jobTitle;
}

QList<QList<DropTarget>> wellRows(const QList<DropTarget>& targets) {
    QList<QList<DropTarget>> rows;
    const qsizetype shown = std::min<qsizetype>(targets.size(), 4);
    for (qsizetype p = 0; p < shown; ++p) {
        // An even position opens a row, so rows.last() exists at each append: three targets give a
        // row of two and a row of one.
        if (p % 2 == 0) {
            rows.append(QList<DropTarget>{});
        }
        rows.last().append(targets[p]);
    }
    return rows;
}

QString wellKey(const QString& targetID) {
    return QStringLiteral("well:") + targetID;
}

WellLook wellLook(bool targeted, bool compact, bool increaseContrast, bool reduceMotion) {
    WellLook look;
    look.contentOpacity = targeted ? 1 : secondaryOpacity(increaseContrast);
    look.outlineOpacity = targeted ? 0.9 : (increaseContrast ? 0.25 : 0);
    look.lineWidth = targeted ? 1.5 : 1;
    // Reduced motion only drops the growth; outline, line width and opacity still mark the target.
    look.scale = targeted && !reduceMotion ? 1.04 : 1;
    look.cornerRadius = compact ? 8 : 12;
    return look;
}

}  // namespace orbly::ShelfViewRules
