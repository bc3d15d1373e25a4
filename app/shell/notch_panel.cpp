/*
 * Wraps a transparent Quick window whose stacking, input area and keyboard hold go through the
 * panel window system. The panel caches the input shape it last sent and calls the system again
 * only when that shape differs. Ordering front also restacks the visible panels of higher levels,
 * so levels hold across panels. A QML root is installed as a child of the content item, follows
 * its size and is destroyed with it.
 */
#include "app/shell/notch_panel.h"

#include "app/shell/morph_shape_item.h"
#include "app/shell/released_view_sweep.h"
#include "app/shell/surface_shaper.h"

#include "app/shell/capture_shield.h"
#include "kit/foundation/log_categories.h"
#include "platform/panel/panel_window_system.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <algorithm>
#include <vector>

namespace orbly {

NotchPanel::NotchPanel(const QRect& contentRect, platform::PanelWindowSystem& system, CaptureShield& shield)
    : system_(system), releasedViewSweep_(new ReleasedViewSweep(this)) {
    system_.configure(*this);
    releasedViewSweep_->setReleaseCaches([this] {
        // A visible window keeps its caches, since it would have to rebuild them for the next
        // frame.
        if (!isVisible()) {
            releaseResources();
        }
    });
    setColor(Qt::transparent);
    setGeometry(contentRect);
    // Click-through from the start, before the first map.
    system_.setInputRegion(*this, QRegion());
    shield.registerWindow(this);
}

// Defined here because the header only forward-declares SurfaceShaper, and unique_ptr needs the
// full type to delete it.
NotchPanel::~NotchPanel() = default;

void NotchPanel::viewReleased() {
    qCDebug(lcNotch) << "closed view released";
    // The engine is taken from the content item's first child, the place where install puts the
    // root view.
    releasedViewSweep_->setEngine(qmlEngine(contentItem()->childItems().value(0)));
    releasedViewSweep_->schedule();
}

void NotchPanel::setIgnoresMouseEvents(bool ignores, const std::optional<QRect>& region, const QRect& held) {
    // While clicks are ignored the region is dropped, leaving `held` alone in the shape. With
    // events on and no region given, the shape is also just `held`.
    const std::optional<QRect> wanted = ignores ? std::nullopt : region;
    QRegion shape(held);
    if (wanted) {
        shape += *wanted;
    }
    if (ignores == ignoresMouseEvents_ && wanted == inputRegion_ && shape == inputShape_) {
        return;
    }
    ignoresMouseEvents_ = ignores;
    inputRegion_ = wanted;
    // The flag can flip while the shape stays the same, for example when events go on without a
    // region; the new state is then recorded without a call to the window system.
    if (shape != inputShape_) {
        inputShape_ = shape;
        system_.setInputRegion(*this, shape);
    }
}

void NotchPanel::setOutlineItem(QQuickItem* item) {
    if (!shaper_) {
        shaper_ = std::make_unique<SurfaceShaper>(*this, system_);
    }
    shaper_->setOutlineItem(item);
}

void NotchPanel::orderFront() {
    if (!isVisible()) {
        show();
    }
    raise();
    system_.keepAbove(*this, true);
    std::vector<NotchPanel*> higher;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* panel = qobject_cast<NotchPanel*>(window);
        // Panels of the same level are left out, so this one ends up above its peers.
        if (panel && panel != this && panel->isVisible() && panel->level_ > level_) {
            higher.push_back(panel);
        }
    }
    // Raised in ascending order, the highest level finishes on top: with this panel at 1 and
    // others at 3 and 2, the 2 is raised first, then the 3.
    std::stable_sort(higher.begin(), higher.end(),
                     [](const NotchPanel* a, const NotchPanel* b) { return a->level_ < b->level_; });
    for (NotchPanel* panel : higher) {
        panel->raise();
    }
}

void NotchPanel::orderOut() {
    system_.keepAbove(*this, false);
    if (isVisible()) {
        hide();
    }
}

void NotchPanel::makeKey() {
    system_.makeKey(*this);
}

bool NotchPanel::holdsKeyboard() {
    return system_.holdsKeyboard(*this);
}

void NotchPanel::resignKey() {
    system_.resignKey(*this,
                      pressingElsewhere_ ? platform::KeyRelease::pressElsewhere : platform::KeyRelease::closed);
}

QQuickItem* NotchHostingView::install(NotchPanel& panel, QQmlEngine& engine, const QUrl& url,
                                      const QVariantMap& properties) {
    // Must come before the component is compiled, because the view's imports are resolved then.
    registerShellQmlTypes();
    QQmlComponent component(&engine, url, QQmlComponent::PreferSynchronous);
    // Creation completes before the item gets its parent, so Component.onCompleted runs while the
    // view has no window yet.
    QObject* object = component.isReady() ? component.createWithInitialProperties(properties) : nullptr;
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        qCCritical(lcNotch).noquote() << "Orbly: failed to load the notch view:" << component.errorString();
        delete object;
        return nullptr;
    }
    // Keeps the JavaScript garbage collector off the item. The QObject parent set next decides its
    // lifetime, and the visual parent makes it draw.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setParent(panel.contentItem());
    item->setParentItem(panel.contentItem());
    const auto fit = [&panel, item] {
        item->setSize(panel.contentItem()->size());
    };
    // The signals below report later changes only, so the first size is set by hand.
    fit();
    QObject::connect(panel.contentItem(), &QQuickItem::widthChanged, item, fit);
    QObject::connect(panel.contentItem(), &QQuickItem::heightChanged, item, fit);
    return item;
}

}  // namespace orbly
