/*
 * Describes the connected displays in y-up coordinates that start at the bottom-left corner of the
 * primary display. QtScreenService works out that corner anew for each reading and stores no
 * displays, so its answers follow the current layout. Qt's screen signals all end in
 * screensChanged, which carries no data: a listener has to read the screens again. Converted
 * points go stale when the primary display moves or changes its height.
 */
#include "platform/screens/screen_service.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QUuid>

#include <cmath>

namespace orbly::platform {

Point ScreenCoordinates::toModel(QPointF p) const {
    return {p.x() - primaryLeft, primaryBottom - p.y()};
}

// The flip swaps the edges: the model's y is the lower edge, which on the desktop is y + height.
// With primaryBottom 1080, a bar at y 0 that is 30 high gets the model y 1050.
Rect ScreenCoordinates::toModel(const QRectF& r) const {
    return {r.x() - primaryLeft, primaryBottom - (r.y() + r.height()), r.width(), r.height()};
}

QPointF ScreenCoordinates::toDesktop(Point p) const {
    return {p.x + primaryLeft, primaryBottom - p.y};
}

QRectF ScreenCoordinates::toDesktop(const Rect& rect) const {
    // Taking r.y + r.height as the upper edge holds only for a height that is not negative, hence
    // the standardized copy.
    const Rect r = rect.standardized();
    return {r.x + primaryLeft, primaryBottom - (r.y + r.height), r.width, r.height};
}

// Rounds the edges, not the size, so that rectangles sharing an edge still share it. Left 10.4 and
// width 20.3 give the edges 10 and 31, hence a width of 21, where rounding the width alone would
// give 20.
QRect ScreenCoordinates::toDesktopPixels(const Rect& rect) const {
    const QRectF r = toDesktop(rect);
    const int left = int(std::lround(r.left()));
    const int top = int(std::lround(r.top()));
    const int right = int(std::lround(r.left() + r.width()));
    const int bottom = int(std::lround(r.top() + r.height()));
    return {left, top, right - left, bottom - top};
}

QString stableDisplayID(const QString& manufacturer, const QString& model, const QString& serialNumber,
                        const QString& connectorName) {
    if (!manufacturer.isEmpty() && !model.isEmpty()) {
        // A fixed namespace, so the same monitor gets the same UUID in every run.
        static const QUuid ns(QStringLiteral("{6f7a1c52-3d1e-4b8e-9a55-0c0b5e7d2a91}"));
        // The separator keeps the fields apart: "AB" with "C" and "A" with "BC" must not give the
        // same name.
        const QString name = manufacturer + QChar(0x1f) + model + QChar(0x1f) + serialNumber;
        return QUuid::createUuidV5(ns, name).toString(QUuid::WithoutBraces).toUpper();
    }
    return QStringLiteral("display-") + connectorName;
}

std::uint32_t displayNumber(const QString& id) {
    // The constant seed gives the same id the same number, and a hash of 0 is moved to 1 because 0
    // is ruled out as a display number.
    const std::uint32_t h = static_cast<std::uint32_t>(qHash(id, 0x4f52424cU));
    return h == 0 ? 1 : h;
}

bool isBuiltInConnector(const QString& name) {
    // The prefix decides, in any letter case: "eDP-1" matches, "DP-1" does not.
    return name.startsWith(QLatin1String("eDP"), Qt::CaseInsensitive) ||
           name.startsWith(QLatin1String("LVDS"), Qt::CaseInsensitive) ||
           name.startsWith(QLatin1String("DSI"), Qt::CaseInsensitive);
}

void FakeScreenService::setScreens(std::vector<ScreenInfo> screens, ScreenCoordinates coordinates) {
    // Both values are stored before the signal, so a slot that reads them back gets a matching
    // pair.
    screens_ = std::move(screens);
    coordinates_ = coordinates;
    Q_EMIT screensChanged();
}

QtScreenService::QtScreenService(QObject* parent) : ScreenService(parent) {
    // A plain QCoreApplication has no screens; qGuiApp would cast it unchecked.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) {
        return;
    }
    // Displays that are already connected send no screenAdded, so they are watched here.
    for (QScreen* screen : QGuiApplication::screens()) {
        watch(screen);
    }
    connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        Q_EMIT screensChanged();
    });
    connect(app, &QGuiApplication::screenRemoved, this, [this](QScreen*) { Q_EMIT screensChanged(); });
    connect(app, &QGuiApplication::primaryScreenChanged, this, [this](QScreen*) { Q_EMIT screensChanged(); });
}

void QtScreenService::watch(QScreen* screen) {
    // Qt drops these connections when the screen or the service is destroyed, so a removed screen
    // needs no unwatching.
    connect(screen, &QScreen::geometryChanged, this, [this] { Q_EMIT screensChanged(); });
    connect(screen, &QScreen::availableGeometryChanged, this, [this] { Q_EMIT screensChanged(); });
}

ScreenCoordinates QtScreenService::coordinates() const {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) {
        return {};
    }
    const QRect g = primary->geometry();
    // y + height is the true lower edge; QRect::bottom() is one less, 1079 for a display of 1080
    // pixels at y 0.
    return {double(g.x()), double(g.y()) + g.height()};
}

std::size_t QtScreenService::screenCount() const {
    return std::size_t(QGuiApplication::screens().size());
}

std::vector<ScreenInfo> QtScreenService::screens() const {
    std::vector<ScreenInfo> result;
    QList<QScreen*> list = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary && list.removeOne(primary)) {
        list.prepend(primary);
    }
    // One corner serves the whole list, so the frames stay consistent with each other.
    const ScreenCoordinates coords = coordinates();
    for (const QScreen* screen : list) {
        ScreenInfo info;
        info.id = stableDisplayID(screen->manufacturer(), screen->model(), screen->serialNumber(), screen->name());
        info.name = screen->model().isEmpty() ? screen->name() : screen->model();
        info.number = displayNumber(info.id);
        info.frame = coords.toModel(QRectF(screen->geometry()));
        info.visibleFrame = coords.toModel(QRectF(screen->availableGeometry()));
        info.isBuiltIn = isBuiltInConnector(screen->name());
        result.push_back(info);
    }
    return result;
}

Point QtScreenService::pointerLocation() const {
    return coordinates().toModel(QPointF(QCursor::pos()));
}

}  // namespace orbly::platform
