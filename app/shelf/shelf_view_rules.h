#pragma once

#include "kit/shelf/drop_target.h"
#include "kit/shelf/shelf_action.h"

#include <QList>
#include <QMatrix4x4>
#include <QString>

namespace orbly {

// The pure decisions of the shelf's views: what a pebble, a job, the ripple and the wells
// draw for given inputs. The views only lay out what these return.
namespace ShelfViewRules {

// Colours on the dark glass.
double secondaryOpacity(bool increaseContrast);
// The empty jar's second line.
double faintOpacity(bool increaseContrast);

// Pebbles.
// White under the pebble: 0.1 selected, 0.05 hovered, else none.
double pebbleBackground(bool selected, bool hovering);
bool showsRemoveBadge(bool hovering, bool allowsRemove);
// The path with the home folder written "~".
QString shortPath(const QString& path, const QString& home);
// Name and short path, and "Click ✕ to cancel" on a third line while a job runs.
QString pebbleHelp(const QString& path, const QString& home, bool hasJob);
// "Converting" while a job runs, else empty.
QString pebbleAccessibilityValue(bool hasJob);
// The tilt's turn in degrees about the horizontal and the vertical axis.
constexpr double tiltDegrees = 6;
// The pointer's tilt (x right, y up, each −1…1) as a turn about the centre of a
// width × height item, about x by y × 6° and then about y by x × 6°, seen with perspective.
QMatrix4x4 tiltMatrix(double tiltX, double tiltY, double width, double height);

// The drop of a new pebble at progress p (0 before it lands, 1 at rest): lifted
// 46 × (1 − p), scaled 0.7 + 0.3p about the bottom centre, turned −12 × (1 − p)° about
// the centre; its opacity is min(2.5p, 1).
QMatrix4x4 dropMatrix(double progress, double width, double height);
double dropOpacity(double progress);

// The ripple's ring at `phase` (0 start, 1 rest) in a view `width` wide.
struct RippleRing {
    double width = 0;
    double height = 0;
    double opacity = 0;
    bool operator==(const RippleRing&) const = default;
};
RippleRing rippleRing(double phase, double width);

// Jobs.
// "50 %": progress × 100 rounded half away from zero; "0 %" for a progress that is not a
// number.
QString percentText(double progress);
double clampedProgress(double progress);
// The overlay's bar is 14 points narrower than the thumbnail.
double overlayBarWidth(double size);
// The action's title, " · " and the job's title.
QString jobRowTitle(ShelfAction action, const QString& jobTitle);

// Drop wells.
// Grid rows: targets 0–1 in the first, 2–3 in the second; a fifth has no row.
QList<QList<DropTarget>> wellRows(const QList<DropTarget>& targets);
QString wellKey(const QString& targetID);
struct WellLook {
    double contentOpacity = 0;
    double outlineOpacity = 0;
    double lineWidth = 0;
    double scale = 1;
    double cornerRadius = 0;
    bool operator==(const WellLook&) const = default;
};
WellLook wellLook(bool targeted, bool compact, bool increaseContrast, bool reduceMotion);

}  // namespace ShelfViewRules
}  // namespace orbly
