/*
 * Converts root-window pixels to global points in two steps: the display under or nearest the
 * pixel undoes its scaling, then the primary display's left and bottom edges shift the origin and
 * flip y. The constructor computes those edges once from the display list, so a changed layout
 * needs a new object.
 */
#include "platform/input/global_coordinates.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orbly::platform {
namespace {

// The display's frame in root-window pixels.
QRect nativeFrame(const DisplayArea& display) {
    const double scale = display.scale > 0 && std::isfinite(display.scale) ? display.scale : 1;
    // The origin is left unscaled: a 1920x1080 area at scale 1.5 covers 2880x1620 pixels from the
    // same top-left.
    return {display.geometry.topLeft(),
            QSize(static_cast<int>(std::lround(display.geometry.width() * scale)),
                  static_cast<int>(std::lround(display.geometry.height() * scale)))};
}

double distanceSquared(const QRect& frame, int x, int y) {
    // QRect::right() is the last column inside, so for a frame 1920 wide at 0, x = 1919 gives 0
    // and x = 1920 gives 1.
    const double dx = x < frame.left() ? frame.left() - x : (x > frame.right() ? x - frame.right() : 0);
    const double dy = y < frame.top() ? frame.top() - y : (y > frame.bottom() ? y - frame.bottom() : 0);
    return dx * dx + dy * dy;
}

}  // namespace

GlobalCoordinates::GlobalCoordinates(std::vector<DisplayArea> displays) : displays_(std::move(displays)) {
    if (displays_.empty()) {
        return;
    }
    const auto primary = std::find_if(displays_.begin(), displays_.end(), [](const DisplayArea& d) { return d.primary; });
    const DisplayArea& chosen = primary != displays_.end() ? *primary : displays_.front();
    primaryLeft_ = chosen.geometry.x();
    // Uses y plus height because QRect::bottom() is one less than the edge.
    primaryBottom_ = static_cast<double>(chosen.geometry.y()) + chosen.geometry.height();
}

const DisplayArea* GlobalCoordinates::displayFor(int x, int y) const {
    const DisplayArea* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const DisplayArea& display : displays_) {
        const double distance = distanceSquared(nativeFrame(display), x, y);
        // The strict comparison lets the earlier display win a tie.
        if (distance < bestDistance) {
            best = &display;
            bestDistance = distance;
            if (distance == 0) {
                break;
            }
        }
    }
    return best;
}

Point GlobalCoordinates::fromRootPixels(int x, int y) const {
    const DisplayArea* display = displayFor(x, y);
    double lx = x;
    double ly = y;
    if (display && display->scale > 0 && std::isfinite(display->scale) && display->scale != 1) {
        // Only the offset within the display is divided: with its left edge at 1920 and scale 2, x
        // = 2920 becomes 1920 + 1000 / 2 = 2420.
        lx = display->geometry.x() + (x - display->geometry.x()) / display->scale;
        ly = display->geometry.y() + (y - display->geometry.y()) / display->scale;
    }
    return {lx - primaryLeft_, primaryBottom_ - ly};
}

std::vector<DisplayArea> GlobalCoordinates::qtDisplays() {
    std::vector<DisplayArea> displays;
    // The cast also gives null when there is no application or just a QCoreApplication, which has
    // no screens.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return displays;
    }
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        displays.push_back({screen->geometry(), screen->devicePixelRatio(), screen == primary});
    }
    return displays;
}

}  // namespace orbly::platform
