#pragma once

#include "kit/notch/notch_presentation.h"
#include "kit/notch/rect.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqml.h>

#include <map>
#include <optional>

class QQmlEngine;
class QQuickItem;

namespace orbly {

// Where the buttons inside the ears and peeks sit, so that a press on one reaches the
// button instead of counting as a press on the notch. Rectangles are in the notch
// window's own coordinates (top-left origin, y down). One per QML engine, so each app's
// views register with that app's notch. Main thread only.
class ActivityHitZones : public QObject {
    Q_OBJECT
public:
    struct Zone {
        Rect rect;
        NotchPresentation presentation = NotchPresentation::collapsed;
        bool operator==(const Zone&) const = default;
    };

    explicit ActivityHitZones(QObject* parent = nullptr) : QObject(parent) {}
    // The engine's registry, made with its first use and owned by the engine.
    static ActivityHitZones& of(QQmlEngine& engine);

    // Stores the zone when enabled and not empty, otherwise drops any zone of that id.
    void registerZone(const QString& id, const Rect& rect, NotchPresentation presentation, bool enabled);
    void remove(const QString& id);
    // Whether the screen point (y up) lies on a zone of the presentation, with the
    // window's frame in screen coordinates. The open panel has no zones.
    bool contains(NotchPresentation presentation, Point point, const Rect& windowFrame) const;

    const std::map<QString, Zone>& zones() const { return zones_; }

private:
    std::map<QString, Zone> zones_;
};

std::optional<NotchPresentation> notchPresentationFromString(const QString& name);

// Attached to a control in QML (`HitZone.id`, `HitZone.presentation`, `HitZone.enabled`):
// keeps the control's window rectangle registered while it is on screen.
class HitZoneModifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString id READ id WRITE setId NOTIFY changed)
    Q_PROPERTY(QString presentation READ presentation WRITE setPresentation NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    QML_ATTACHED(HitZoneModifier)
public:
    explicit HitZoneModifier(QObject* parent = nullptr);
    ~HitZoneModifier() override;
    static HitZoneModifier* qmlAttachedProperties(QObject* object);

    QString id() const { return id_; }
    void setId(const QString& value);
    QString presentation() const { return presentation_; }
    void setPresentation(const QString& value);
    bool enabled() const { return enabled_; }
    void setEnabled(bool value);

    // The rectangle last seen, in window coordinates; empty before the first layout.
    Rect frame() const;

    // The registry of the engine that made the control, found once it is on screen.
    QPointer<ActivityHitZones> registry;

Q_SIGNALS:
    void changed();

private:
    void watchAncestors();
    void update();
    bool onScreen() const;

    QPointer<QQuickItem> item_;
    QString id_;
    QString presentation_ = QStringLiteral("collapsed");
    bool enabled_ = true;
    bool registered_ = false;
    QString registeredId_;
    std::vector<QMetaObject::Connection> watches_;
};

}  // namespace orbly
