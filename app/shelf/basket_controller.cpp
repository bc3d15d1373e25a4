/*
 * Opens a drop panel beside the pointer and decides when it goes away. A show builds the panel if
 * needed, places it and sets the shared state the card follows; pointer events then reach
 * trackDrag, which closes at once or schedules a close. closeWork_ has three states that matter:
 * null (none stored), pending, and cancelled but still stored, which keeps pointer movement from
 * scheduling another. Delayed work runs through the environment's scheduler.
 */
#include "app/shelf/basket_controller.h"

#include "app/shelf/basket_placement.h"
#include "app/shelf/shelf_tab_model.h"
#include "app/shell/notch_panel.h"
#include "kit/foundation/l10n.h"
#include "platform/screens/screen_service.h"

#include <QQuickItem>

namespace orbly {

namespace {

const QUrl kView(QStringLiteral("qrc:/Orbly/App/shelf/qml/BasketView.qml"));
// Over other panels, as a pop-up menu is.
constexpr int panelLevel = 101;

// All four edges count as inside: grown by 6, a frame from x 100 to 368 takes points from 94 to
// 374.
bool grownHolds(const Rect& frame, double by, Point point) {
    return frame.minX() - by <= point.x && point.x <= frame.maxX() + by && frame.minY() - by <= point.y &&
           point.y <= frame.maxY() + by;
}

}  // namespace

AppBasketController::AppBasketController(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {
    // hide() and scheduleClose() call the scheduler unchecked, and calling an empty std::function
    // throws.
    if (!env_.scheduler) {
        env_.scheduler = mainThreadTimerScheduler();
    }
}

AppBasketController::~AppBasketController() {
    // The view goes before the model it reads.
    delete view_.data();
    // The card is also a child of this object, but ~QObject would delete it only after the
    // members, state_ among them, are gone.
    delete card_.data();
}

void AppBasketController::makePanel() {
    // Without a window system or a shield there is no panel: show() still sets the state, and
    // trackDrag() ignores all events.
    if (panel_ || !env_.panels || !env_.shield) {
        return;
    }
    panel_ = std::make_unique<NotchPanel>(QRect(0, 0, int(BasketPlacement::width), int(BasketPlacement::height)),
                                          *env_.panels, *env_.shield);
    panel_->setLevel(panelLevel);
    panel_->setTitle(L10n::string(QStringLiteral("Basket")));
    ShelfTabModel* surface = env_.makeSurface ? env_.makeSurface(this) : nullptr;
    QPointer<AppBasketController> self(this);
    card_ = new BasketCardModel(state_, surface, [self] {
        if (self) {
            self->hide();
        }
    }, this);
    if (env_.engine) {
        view_ = NotchHostingView::install(*panel_, *env_.engine, kView,
                                          {{QStringLiteral("card"), QVariant::fromValue<QObject*>(card_.data())}});
        if (view_) {
            // Without a compositing manager the window is cut to the card.
            panel_->setOutlineItem(view_->property("surface").value<QQuickItem*>());
        }
    }
}

void AppBasketController::show(Point point) {
    makePanel();
    const std::vector<platform::ScreenInfo> screens = env_.screens ? env_.screens->screens()
                                                                   : std::vector<platform::ScreenInfo>{};
    frame_ = BasketPlacement::frame(point, screens);
    if (panel_) {
        const platform::ScreenCoordinates coordinates = env_.screens ? env_.screens->coordinates()
                                                                     : platform::ScreenCoordinates{};
        const QRect pixels = coordinates.toDesktopPixels(frame_);
        panel_->setGeometry(pixels);
        panel_->setIgnoresMouseEvents(false, QRect(QPoint(0, 0), pixels.size()));
    }
    // A new show starts a new drag. A close left from the last one would hide the fresh basket, so
    // it is cancelled; its record stays stored until the next button release replaces it.
    dragEnded_ = false;
    if (closeWork_) {
        closeWork_->cancelled = true;
    }
    isShown_ = true;
    if (panel_) {
        panel_->orderFront();
    }
    state_.setVisible(true);
    if (env_.haptic) {
        env_.haptic(platform::HapticPattern::levelChange);
    }
}

void AppBasketController::hide() {
    cancelClose();
    // Dropping the record as well as cancelling it lets a later show start with no close stored.
    closeWork_.reset();
    if (!isShown_) {
        return;
    }
    isShown_ = false;
    state_.setVisible(false);
    // The card fades out before the panel goes.
    QPointer<AppBasketController> self(this);
    env_.scheduler(orderOutDelay, [self] {
        // The timer can outlast the controller, and a show within the 0.2 s wait sets isShown_
        // again; in both cases the panel is left alone.
        if (self && !self->isShown_ && self->panel_) {
            self->panel_->orderOut();
        }
    });
}

void AppBasketController::trackDrag(PointerEventKind kind, Point point) {
    if (!isShown_ || !panel_) {
        return;
    }
    const bool inside = grownHolds(frame_, slack, point);
    switch (kind) {
    case PointerEventKind::leftMouseDown:
        if (!inside) {
            hide();
        }
        return;
    case PointerEventKind::leftMouseUp:
        // The release ends the drag and replaces any stored close: 3.5 s when it happens on the
        // basket or within the slack, else 2 s.
        dragEnded_ = true;
        scheduleClose(inside ? closeAfterDropOnBasket : closeAfterDropElsewhere);
        return;
    case PointerEventKind::leftMouseDragged:
    case PointerEventKind::mouseMoved:
        break;
    }
    if (inside) {
        // Cancelled but kept: later movement outside schedules nothing more.
        cancelClose();
    } else if (dragEnded_ && !closeWork_) {
        // Reached after a close has come due and found the pointer resting on the basket: it
        // cleared closeWork_ and left the basket open, so leaving now starts the 0.8 s wait.
        scheduleClose(closeAfterLeaving);
    }
}

void AppBasketController::cancelClose() {
    if (closeWork_) {
        closeWork_->cancelled = true;
    }
}

void AppBasketController::scheduleClose(double delay) {
    cancelClose();
    // The scheduler's callback is not withdrawn on a cancel; it still fires and finds the flag set
    // in the record it shares with closeWork_. A fresh record for each close keeps an old cancel
    // from touching a new close.
    auto work = std::make_shared<CloseWork>();
    closeWork_ = work;
    QPointer<AppBasketController> self(this);
    env_.scheduler(delay, [self, work] {
        if (!self || work->cancelled) {
            return;
        }
        if (self->closeWork_ == work) {
            self->closeWork_.reset();
        }
        const Point pointer = self->pointerNow();
        // The pointer is read when the close comes due, not when it was scheduled: a user still
        // over the basket 3.5 s after a drop keeps it open. The slack does not count here.
        const bool resting = self->panel_ && holds(self->frame_, pointer) && self->dragEnded_;
        if (!resting) {
            self->hide();
        }
    });
}

Point AppBasketController::pointerNow() const {
    if (env_.pointer) {
        return env_.pointer();
    }
    return env_.screens ? env_.screens->pointerLocation() : Point{};
}

}  // namespace orbly
