// Pointer input and hover stepping, swipes, clicks and drags on the notch.
#include "app/shell/notch_controller.h"

#include "app/shell/activity_hit_zones.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_panel.h"
#include "app/shell/panel_keyboard.h"
#include "kit/foundation/clock.h"
#include "platform/input/drag_pasteboard.h"
#include "platform/input/pointer_monitor.h"

#include <algorithm>
#include <cmath>

namespace orbly {

ActivityHitZones& NotchController::hitZones() {
    if (env_.engine) {
        return ActivityHitZones::of(*env_.engine);
    }
    if (!ownHitZones_) {
        ownHitZones_ = std::make_unique<ActivityHitZones>();
    }
    return *ownHitZones_;
}

namespace {

// Beyond these distances from the notch window a move cannot matter to the notch.
constexpr double farSideways = 260;
constexpr double farVertically = 200;
// Hover intent samples the pointer within this much of the notch.
constexpr double intentSideways = 220;
constexpr double intentBelow = 160;
constexpr int watchdogMilliseconds = 250;
// A pointer resting on a peek's buttons holds the peek this long per move.
constexpr double peekHoldSeconds = 2.0;

bool visibleTab(const NotchViewModel& model, NotchTab tab) {
    const auto& visible = model.tabs().visible;
    return std::find(visible.begin(), visible.end(), tab) != visible.end();
}

BasketController::PointerEventKind basketKind(platform::PointerEventType type) {
    switch (type) {
    case platform::PointerEventType::leftMouseDown:
        return BasketController::PointerEventKind::leftMouseDown;
    case platform::PointerEventType::leftMouseUp:
        return BasketController::PointerEventKind::leftMouseUp;
    case platform::PointerEventType::leftMouseDragged:
        return BasketController::PointerEventKind::leftMouseDragged;
    case platform::PointerEventType::mouseMoved:
        break;
    }
    return BasketController::PointerEventKind::mouseMoved;
}

}  // namespace

Point NotchController::pointerLocation() const {
    // The monitor's position is as fresh as its last event and costs nothing; without a
    // running monitor the desktop is asked.
    return env_.pointer.isRunning() ? env_.pointer.mouseLocation() : env_.screens.pointerLocation();
}

DragPayload NotchController::shelfDragPayload() const {
    return services_.shelf ? services_.shelf->dragPayload() : DragPayload::none;
}

void NotchController::handlePointerEvent(platform::PointerEventType type) {
    const Point p = pointerLocation();
    if (services_.basket && services_.basket->isShown()) {
        services_.basket->trackDrag(basketKind(type), p);
    }
    const auto& geometry = model_->geometry();
    if (!geometry || hiddenForFullScreen_ || isAsleep_) {
        return;
    }
    const NotchGeometry g = *geometry;
    const NotchPresentation presentation = machine_.presentation();

    if (type == platform::PointerEventType::mouseMoved && presentation == NotchPresentation::collapsed &&
        !machine_.pointerInside() && !machine_.pointerOnEar() && !machine_.dragInside() && intent_.samples.empty() &&
        shelfDragPayload() == DragPayload::none) {
        const Rect& w = g.windowFrame;
        const bool near = w.minX() - farSideways <= p.x && p.x <= w.maxX() + farSideways &&
                          w.minY() - farVertically <= p.y && p.y <= w.maxY() + farVertically;
        if (!near) {
            followPointerToScreen(p);
            return;
        }
    }

    // The ears' and peeks' buttons count as outside the notch: a press there reaches them.
    const bool inside = !hitZones().contains(presentation, p, g.windowFrame) &&
                        g.contains(p, presentation, model_->earsVisible());

    switch (type) {
    case platform::PointerEventType::leftMouseDown:
        handlePress(g, inside, p);
        break;
    case platform::PointerEventType::leftMouseUp:
        handleRelease(g, inside, p);
        break;
    case platform::PointerEventType::leftMouseDragged:
        handleDrag(inside, p);
        break;
    case platform::PointerEventType::mouseMoved:
        followPointerToScreen(p);
        sampleHoverIntent(g, p);
        updateHoverZone(g, inside, p);
        if (!(env_.pointer.pressedMouseButtons() & platform::kLeftMouseButton)) {
            if (machine_.dragInside() && !dropTargeted_) {
                step(HoverEvent::dragExited());
            }
            clearShelfDragPayload();
        }
        break;
    }
    updateMousePassThrough(p);
}

void NotchController::updateMousePassThrough(Point point) {
    const auto& geometry = model_->geometry();
    if (!panel_ || !geometry) {
        return;
    }
    const NotchPresentation presentation = machine_.presentation();
    const bool accept = machine_.dragInside() || geometry->contains(point, presentation, model_->earsVisible());
    // Where the panel takes the pointer: the surface as contains() sees it.
    Rect active = geometry->activeRect(presentation, model_->earsVisible());
    if (geometry->isPill()) {
        const double top = std::max(active.maxY(), geometry->hoverRect.maxY());
        active = {active.minX(), active.minY(), active.width, top - active.minY()};
    }
    const double height = geometry->windowFrame.height;
    const auto inWindow = [&](const Rect& rect) {
        const Rect local = geometry->toWindow(rect).standardized();
        return QRect(int(std::floor(local.x)), int(std::floor(height - local.maxY())), int(std::ceil(local.width)),
                     int(std::ceil(local.height)));
    };
    // The surface on screen always takes clicks, collapsed or open: the pointer stream that
    // would open the input region can trail a click that comes with the pointer's arrival.
    const QRect surface = inWindow(active);
    panel_->setIgnoresMouseEvents(!accept, surface, surface);
}

void NotchController::updateHoverZone(const NotchGeometry& geometry, bool inside, Point point) {
    const ControllerSettings& s = settingsNow();
    HoverZone zone = inside ? HoverZone::centre : HoverZone::none;
    if (s.earPeek && model_->earsVisible() && model_->ears().containsNowPlaying() && !machine_.isOpen()) {
        zone = geometry.zone(point, machine_.presentation(), model_->earsVisible());
    }
    if (machine_.pointerInside()) {
        if (zone == HoverZone::none) {
            step(HoverEvent::pointerExited());
        } else if (zone == HoverZone::ear) {
            step(HoverEvent::earEntered());
        }
    } else if (machine_.pointerOnEar()) {
        if (zone == HoverZone::none) {
            step(HoverEvent::pointerExited());
        } else if (zone == HoverZone::centre) {
            enterCentre();
        }
    } else if (zone == HoverZone::centre) {
        enterCentre();
    } else if (zone == HoverZone::ear) {
        step(HoverEvent::earEntered());
    }
}

void NotchController::enterCentre() {
    const ControllerSettings& s = settingsNow();
    if (!s.hoverIntent) {
        step(HoverEvent::pointerEntered());
        return;
    }
    double base = s.delay;
    if (!std::isfinite(base)) {
        base = 0.15;
    } else {
        base = std::clamp(base, 0.0, 1.5);
    }
    double delay = base;
    switch (intent_.approach()) {
    case HoverIntent::Approach::direct:
        delay = base * 0.5;
        break;
    case HoverIntent::Approach::sweeping:
        delay = std::min(base * 2 + 0.2, 1.5);
        break;
    case HoverIntent::Approach::neutral:
        break;
    }
    step(HoverEvent::pointerEnteredIntent(delay));
}

void NotchController::sampleHoverIntent(const NotchGeometry& geometry, Point point) {
    if (!settingsNow().hoverIntent || machine_.isOpen()) {
        return;
    }
    const Rect& notch = geometry.notchRect;
    if (std::abs(point.x - notch.midX()) < notch.width / 2 + intentSideways && notch.minY() - point.y < intentBelow) {
        intent_.record(point.x, point.y, env_.clock.uptime());
    } else if (!intent_.samples.empty()) {
        intent_.reset();
    }
}

// MARK: watchdog

void NotchController::updateWatchdog() {
    if (machine_.presentation() != NotchPresentation::collapsed) {
        if (!watchdog_.isActive()) {
            watchdog_.start(watchdogMilliseconds);
        }
    } else {
        watchdog_.stop();
    }
}

void NotchController::watchdogFired() {
    handlePointerEvent(platform::PointerEventType::mouseMoved);
}

// MARK: swipes

void NotchController::handleSwipe(const platform::ScrollEvent& event) {
    const auto& geometry = model_->geometry();
    if (!geometry || hiddenForFullScreen_ || isAsleep_) {
        return;
    }
    // Scrolls reach the notch only where its panel takes the pointer; elsewhere they
    // belong to the windows below. The recorded move that brought the pointer here comes
    // on another connection and can still be on its way (a busy main thread reads both
    // at once): judge by where the pointer is now.
    updateMousePassThrough(pointerLocation());
    if (!panel_ || panel_->ignoresMouseEvents()) {
        return;
    }
    const Point p = pointerLocation();
    if (!geometry->contains(p, machine_.presentation(), model_->earsVisible())) {
        swipe_.reset();
        return;
    }
    // Directions follow the fingers whatever the scrolling preference; wheels step in
    // lines.
    const double sign = event.isDirectionInvertedFromDevice ? 1 : -1;
    const double scale = event.hasPreciseScrollingDeltas ? 1 : 10;
    const auto direction =
        swipe_.feed(event.phase, event.scrollingDeltaX * sign * scale, event.scrollingDeltaY * sign * scale);
    if (!direction) {
        return;
    }
    const ControllerSettings& s = settingsNow();
    switch (*direction) {
    case SwipeDirection::down:
        if (s.swipeToOpen && !machine_.isOpen()) {
            step(HoverEvent::click());
            look().performHaptic(platform::HapticPattern::alignment);
            if (services_.coach) {
                services_.coach->send(CoachEvent::gestureUsed);
            }
        }
        break;
    case SwipeDirection::up: {
        const bool topStrip = p.y >= geometry->expandedRect.maxY() - (geometry->notchRect.height + 10);
        const bool homeAtRest = model_->tab() == NotchTab::home && !model_->mirrorOn();
        if (s.swipeToOpen && machine_.isOpen() && (topStrip || homeAtRest)) {
            step(HoverEvent::dismiss());
            look().performHaptic(platform::HapticPattern::alignment);
        }
        break;
    }
    case SwipeDirection::left:
    case SwipeDirection::right:
        if (machine_.isOpen() && model_->tab() == NotchTab::home && !model_->mirrorOn() && !model_->timerAlert() &&
            services_.nowPlaying && services_.nowPlaying->hasInfo()) {
            if (const auto command = swipeSeekCommand(*direction, s.swipeMode)) {
                services_.nowPlaying->perform(*command);
                model_->showSwipeFeedback(*command);
                look().performHaptic(platform::HapticPattern::levelChange);
            }
        }
        break;
    }
}

// MARK: clicks and drags

void NotchController::handlePress(const NotchGeometry& geometry, bool inside, Point point) {
    dragChangeCountAtMouseDown_ = env_.drags ? env_.drags->changeCount() : 0;
    dragPressTime_ = env_.pointer.leftPressTime();
    dragPayload_.reset();
    jiggle_.reset();
    const NotchPresentation presentation = machine_.presentation();
    const bool belowNotch = presentation == NotchPresentation::earPeek && point.y < geometry.notchRect.minY();
    // Off the open panel's surface (its buttons' zones count as on it): the press may
    // close a panel that has the keyboard.
    if (presentation == NotchPresentation::expanded && !geometry.contains(point, presentation, model_->earsVisible())) {
        if (PanelKeyboard* keyboard = env_.actions.keyboard()) {
            keyboard->pressOutside(env_.screens.coordinates().toDesktop(point));
        }
        return;
    }
    if (!inside || machine_.isOpen() || belowNotch) {
        return;
    }
    if (presentation == NotchPresentation::collapsed && model_->earsVisible() && services_.center) {
        if (const auto url = services_.center->meetingJoinURL(point, geometry)) {
            if (env_.openURL) {
                env_.openURL(*url);
            }
            return;
        }
    }
    step(HoverEvent::click());
}

void NotchController::handleRelease(const NotchGeometry& geometry, bool inside, Point point) {
    jiggle_.reset();
    dragPayload_.reset();
    clearShelfDragPayload();
    if (machine_.dragInside() && !dropTargeted_) {
        step(HoverEvent::dragExited());
    }
    updateHoverZone(geometry, inside, point);
}

void NotchController::handleDrag(bool inside, Point point) {
    if (inside != machine_.pointerInside()) {
        if (machine_.isOpen()) {
            step(inside ? HoverEvent::pointerEntered() : HoverEvent::pointerExited());
        } else if (!inside) {
            step(HoverEvent::pointerExited());
        }
    }
    const DragPayload payload = visibleTab(*model_, NotchTab::shelf) ? currentDragPayload() : DragPayload::none;
    if (services_.shelf && services_.shelf->dragPayload() != payload) {
        services_.shelf->setDragPayload(payload);
    }
    if (inside) {
        if (!machine_.dragInside() && payload != DragPayload::none) {
            step(HoverEvent::dragEntered());
        }
        return;
    }
    if (machine_.dragInside() && !dropTargeted_) {
        step(HoverEvent::dragExited());
    }
    if (payload == DragPayload::files && settingsNow().jiggleBasket && services_.basket &&
        !services_.basket->isShown() && jiggle_.feed(point.x, env_.clock.uptime())) {
        services_.basket->show(point);
        if (services_.coach) {
            services_.coach->send(CoachEvent::gestureUsed);
        }
    }
}

DragPayload NotchController::currentDragPayload() {
    if (dragPayload_) {
        return *dragPayload_;
    }
    if (!env_.drags || !dragBeganSincePress()) {
        return DragPayload::none;
    }
    // Types the source has yet to tell are asked again at the next drag event.
    const std::optional<QStringList> types = env_.drags->types();
    if (!types) {
        return DragPayload::none;
    }
    dragPayload_ = DragPayloads::classify(*types);
    return *dragPayload_;
}

bool NotchController::dragBeganSincePress() const {
    // On a busy machine the drag's news (its own connection) may be handled before the press
    // that began it, and the count taken at the press already holds that drag: the display
    // server's times order the two where the backends know them.
    const std::uint32_t began = env_.drags->changeTime();
    if (dragPressTime_ != 0 && began != 0 && env_.drags->changeCount() > 0) {
        return static_cast<std::int32_t>(began - dragPressTime_) >= 0;
    }
    return env_.drags->changeCount() != dragChangeCountAtMouseDown_;
}

void NotchController::handleDragNews() {
    // The drag's news and the pointer's moves come on different connections, in no fixed
    // order: a pointer that rests on the notch when the types arrive must not have to move
    // again before the notch sees the drag.
    dragPayload_.reset();
    if (!(env_.pointer.pressedMouseButtons() & platform::kLeftMouseButton)) {
        return;
    }
    const auto& geometry = model_->geometry();
    if (!geometry || hiddenForFullScreen_ || isAsleep_) {
        return;
    }
    const Point p = pointerLocation();
    handleDrag(geometry->contains(p, machine_.presentation(), model_->earsVisible()), p);
    updateMousePassThrough(p);
}

void NotchController::clearShelfDragPayload() {
    if (services_.shelf && services_.shelf->dragPayload() != DragPayload::none) {
        services_.shelf->setDragPayload(DragPayload::none);
    }
}

void NotchController::setDropTargeted(bool targeted) {
    dropTargeted_ = targeted;
    if (targeted && !machine_.dragInside()) {
        step(HoverEvent::dragEntered());
    } else if (!targeted && machine_.dragInside()) {
        step(HoverEvent::dragExited());
    }
}

}  // namespace orbly
