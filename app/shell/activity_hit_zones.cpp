/*
 * Keeps, for each QML engine, a map from id to a control's window rectangle and presentation, and
 * tells whether a screen point hits one. A HitZoneModifier attached to a control feeds the map:
 * changes to its properties, geometry, visibility, window or ancestors lead to update(), which
 * adds, refreshes or removes the zone. `registered_` and `registeredId_` remember what the
 * modifier has put in the map, so that it can take out exactly that. Ids need to be unique within
 * an engine, as a second control with the same id replaces the first one's zone.
 */
#include "app/shell/activity_hit_zones.h"

#include "kit/foundation/log_categories.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace orbly {

ActivityHitZones& ActivityHitZones::of(QQmlEngine& engine) {
    static const QString name = QStringLiteral("orbly.activityHitZones");
    // The object name is the lookup key, and only direct children are searched, so the engine
    // itself holds the one instance and deletes it.
    if (auto* zones = engine.findChild<ActivityHitZones*>(name, Qt::FindDirectChildrenOnly)) {
        return *zones;
    }
    auto* zones = new ActivityHitZones(&engine);
    zones->setObjectName(name);
    return *zones;
}

void ActivityHitZones::registerZone(const QString& id, const Rect& rect, NotchPresentation presentation,
                                    bool enabled) {
    if (!enabled || rect.width <= 0 || rect.height <= 0) {
        remove(id);
        return;
    }
    const Zone zone{rect, presentation};
    // One lookup serves both cases: a new id is inserted, while a known id leaves the old zone in
    // `at` for the comparison. An unchanged zone returns before the log line, which keeps repeated
    // layout updates quiet.
    const auto [at, added] = zones_.try_emplace(id, zone);
    if (!added && at->second == zone) {
        return;
    }
    at->second = zone;
    // Where a press reaches the control, for whoever drives the app from outside.
    qCDebug(lcActivities).noquote() << "hit zone" << id << "at" << rect.x << rect.y << rect.width << rect.height;
}

void ActivityHitZones::remove(const QString& id) {
    if (zones_.erase(id) > 0) {
        qCDebug(lcActivities).noquote() << "hit zone" << id << "gone";
    }
}

bool ActivityHitZones::contains(NotchPresentation presentation, Point point, const Rect& windowFrame) const {
    if (presentation == NotchPresentation::expanded) {
        return false;
    }
    for (const auto& [id, zone] : zones_) {
        if (zone.presentation != presentation) {
            continue;
        }
        // Flips the zone from y down to y up. With a window frame of minX 100 and maxY 1000, a 30
        // by 20 zone at (10, 5) spans x 110 to 140 and y 975 to 995.
        const double minX = windowFrame.minX() + zone.rect.minX();
        const double maxX = minX + zone.rect.width;
        const double maxY = windowFrame.maxY() - zone.rect.minY();
        const double minY = maxY - zone.rect.height;
        // The left and top edges belong to the zone, the right and bottom ones do not, so a point
        // on the border of two touching zones hits one of them. In the flipped y the top is maxY,
        // hence the `<=` there.
        if (minX <= point.x && point.x < maxX && minY <= point.y && point.y <= maxY) {
            return true;
        }
    }
    return false;
}

// The match is exact, including case: "earPeek" is found, "earpeek" gives nullopt.
std::optional<NotchPresentation> notchPresentationFromString(const QString& name) {
    static const std::pair<const char*, NotchPresentation> table[] = {
        {"collapsed", NotchPresentation::collapsed},
        {"liveActivity", NotchPresentation::liveActivity},
        {"earPeek", NotchPresentation::earPeek},
        {"expanded", NotchPresentation::expanded},
    };
    for (const auto& [text, value] : table) {
        if (name == QLatin1String(text)) {
            return value;
        }
    }
    return std::nullopt;
}

// On an object that is not a QQuickItem, item_ stays null and no zone is ever registered. The
// windowChanged connection is kept out of watches_, so rebuilding the ancestor chain does not drop
// it.
HitZoneModifier::HitZoneModifier(QObject* parent) : QObject(parent), item_(qobject_cast<QQuickItem*>(parent)) {
    if (item_) {
        watchAncestors();
        connect(item_, &QQuickItem::windowChanged, this, [this] { update(); });
    }
}

// The registry may go before the control when the engine is torn down; the QPointer is then null
// and there is nothing to remove.
HitZoneModifier::~HitZoneModifier() {
    if (registered_ && registry) {
        registry->remove(registeredId_);
    }
}

HitZoneModifier* HitZoneModifier::qmlAttachedProperties(QObject* object) {
    return new HitZoneModifier(object);
}

void HitZoneModifier::setId(const QString& value) {
    if (value == id_) {
        return;
    }
    // The zone under the old id has to go before id_ changes, or it would stay in the map and keep
    // catching presses.
    if (registered_ && registry) {
        registry->remove(registeredId_);
        registered_ = false;
    }
    id_ = value;
    Q_EMIT changed();
    update();
}

void HitZoneModifier::setPresentation(const QString& value) {
    if (value == presentation_) {
        return;
    }
    presentation_ = value;
    Q_EMIT changed();
    update();
}

void HitZoneModifier::setEnabled(bool value) {
    if (value == enabled_) {
        return;
    }
    enabled_ = value;
    Q_EMIT changed();
    update();
}

Rect HitZoneModifier::frame() const {
    if (!item_) {
        return {};
    }
    const QPointF origin = item_->mapToScene(QPointF(0, 0));
    return {origin.x(), origin.y(), item_->width(), item_->height()};
}

bool HitZoneModifier::onScreen() const {
    return item_ && item_->window() && item_->isVisible();
}

// A move of any ancestor moves the control in the window: each one is watched, and the
// chain again whenever a parent changes.
void HitZoneModifier::watchAncestors() {
    // Without this, former ancestors would go on calling update() and each rebuild would add a
    // second set of connections.
    for (const auto& c : watches_) {
        disconnect(c);
    }
    watches_.clear();
    for (QQuickItem* i = item_; i; i = i->parentItem()) {
        watches_.push_back(connect(i, &QQuickItem::xChanged, this, &HitZoneModifier::update));
        watches_.push_back(connect(i, &QQuickItem::yChanged, this, &HitZoneModifier::update));
        watches_.push_back(connect(i, &QQuickItem::widthChanged, this, &HitZoneModifier::update));
        watches_.push_back(connect(i, &QQuickItem::heightChanged, this, &HitZoneModifier::update));
        watches_.push_back(connect(i, &QQuickItem::visibleChanged, this, &HitZoneModifier::update));
        watches_.push_back(connect(i, &QQuickItem::parentChanged, this, [this] {
            watchAncestors();
            update();
        }));
    }
}

void HitZoneModifier::update() {
    // Asked again on each update until an engine is found. A registry assigned from outside is
    // kept. If the registry vanishes while a zone is registered, no new one is sought.
    if (!registry && !registered_) {
        if (QQmlEngine* engine = qmlEngine(parent())) {
            registry = &ActivityHitZones::of(*engine);
        }
    }
    if (!registry || id_.isEmpty()) {
        return;
    }
    const auto presentation = notchPresentationFromString(presentation_);
    // An unknown presentation name is treated like a hidden control: its zone is withdrawn until
    // the name is valid.
    if (!onScreen() || !presentation) {
        if (registered_) {
            registry->remove(registeredId_);
            registered_ = false;
        }
        return;
    }
    const Rect rect = frame();
    // An empty first layout registers nothing; a later real one does.
    if (!registered_ && (rect.width <= 0 || rect.height <= 0 || !enabled_)) {
        return;
    }
    // A registered control that became disabled or empty gets this far on purpose: registerZone
    // then removes its zone. The next line repeats registerZone's condition, and the two must stay
    // in step.
    registry->registerZone(id_, rect, *presentation, enabled_);
    registered_ = enabled_ && rect.width > 0 && rect.height > 0;
    registeredId_ = id_;
}

}  // namespace orbly
