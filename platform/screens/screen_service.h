#pragma once

#include "kit/notch/rect.h"

#include <QObject>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

#include <cstdint>

class QScreen;
#include <vector>

namespace orbly::platform {

// The desktop's top-left, y-down coordinates and the model's bottom-left, y-up global
// points meet here and nowhere else. The model's origin is the bottom-left corner of the
// primary display; `primaryLeft` and `primaryBottom` are that corner in desktop
// coordinates (logical pixels).
struct ScreenCoordinates {
    double primaryLeft = 0;
    double primaryBottom = 0;

    Point toModel(QPointF desktopPoint) const;
    Rect toModel(const QRectF& desktopRect) const;
    QPointF toDesktop(Point point) const;
    QRectF toDesktop(const Rect& rect) const;
    // Whole pixels, rounded to the nearest edge, for window geometry.
    QRect toDesktopPixels(const Rect& rect) const;

    bool operator==(const ScreenCoordinates&) const = default;
};

// One connected display as the notch sees it.
struct ScreenInfo {
    // Stable across launches for the same monitor (see stableDisplayID).
    QString id;
    QString name;
    // A number for the display that stays the same while it is connected; never 0.
    std::uint32_t number = 0;
    // In model coordinates.
    Rect frame;
    // The frame less the desktop's panels and docks (their struts), in model coordinates.
    Rect visibleFrame;
    bool isBuiltIn = false;

    bool operator==(const ScreenInfo&) const = default;
};

// The identity of a monitor: a UUID made from the EDID's manufacturer, model and serial
// number when the monitor reports them, else "display-" and the connector (or monitor)
// name. Xvfb and some virtual outputs report no EDID, hence the fallback.
QString stableDisplayID(const QString& manufacturer, const QString& model, const QString& serialNumber,
                        const QString& connectorName);
// The number of a display id: a 32-bit hash, never 0.
std::uint32_t displayNumber(const QString& id);
// Laptop panels are wired to embedded connectors.
bool isBuiltInConnector(const QString& connectorName);

// The connected displays and the pointer. Screens are listed primary first, the order
// in which the notch prefers them.
class ScreenService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual std::vector<ScreenInfo> screens() const = 0;
    // How many displays are connected, without describing them.
    virtual std::size_t screenCount() const { return screens().size(); }
    virtual ScreenCoordinates coordinates() const = 0;
    // Where the pointer is now, in model coordinates.
    virtual Point pointerLocation() const = 0;

Q_SIGNALS:
    // A display was added or removed, or one changed its geometry or its work area.
    void screensChanged();
};

// QScreen and QCursor.
class QtScreenService : public ScreenService {
    Q_OBJECT
public:
    explicit QtScreenService(QObject* parent = nullptr);

    std::vector<ScreenInfo> screens() const override;
    std::size_t screenCount() const override;
    ScreenCoordinates coordinates() const override;
    Point pointerLocation() const override;

private:
    void watch(QScreen* screen);
};

// For tests: screens and pointer set by hand.
class FakeScreenService : public ScreenService {
    Q_OBJECT
public:
    using ScreenService::ScreenService;

    std::vector<ScreenInfo> screens() const override {
        ++screensReads;
        return screens_;
    }
    std::size_t screenCount() const override { return screens_.size(); }
    ScreenCoordinates coordinates() const override { return coordinates_; }
    Point pointerLocation() const override { return pointer_; }

    // Emits screensChanged.
    void setScreens(std::vector<ScreenInfo> screens, ScreenCoordinates coordinates = {});
    void setPointer(Point point) { pointer_ = point; }
    // How often the displays were described.
    mutable int screensReads = 0;

private:
    std::vector<ScreenInfo> screens_;
    ScreenCoordinates coordinates_;
    Point pointer_;
};

}  // namespace orbly::platform
