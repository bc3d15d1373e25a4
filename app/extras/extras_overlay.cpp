/*
 * Runs the life of a single card on one panel that is made at the first showing and then kept. The
 * card value changes at once, while the panel stays visible until its fade ends, so the two
 * together tell an open card from one that is fading out. Timers are never cancelled: each carries
 * a token from a generation counter, and taking a newer token makes the older callback do nothing.
 * A view model with a geometry has to be set before a card can show.
 */
#include "app/extras/extras_overlay.h"

#include "app/extras/extras_card_model.h"
#include "app/extras/extras_stats_card.h"
#include "app/shell/notch_panel.h"
#include "app/shell/notch_view_model.h"
#include "kit/agents/agent_overlay_layout.h"
#include "platform/input/pointer_monitor.h"
#include "platform/screens/screen_service.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QWindow>

namespace orbly {

namespace {

// The code reads and writes this view's properties by name (card, surface, fittingWidth,
// fittingHeight, reduceMotion), so renaming one in the QML breaks at run time and not at compile
// time.
const QUrl kView(QStringLiteral("qrc:/Orbly/App/extras/qml/ExtrasCardView.qml"));

// The screen's half-open rectangle, as window systems test points.
bool screenContains(const Rect& rect, Point point) {
    // A point on the seam of two screens belongs to one of them: with x ranges 0 to 1920 and 1920
    // to 3840, x = 1920 is in the second only.
    return rect.minX() <= point.x && point.x < rect.maxX() && rect.minY() <= point.y && point.y < rect.maxY();
}

}  // namespace

ExtrasOverlay::ExtrasOverlay(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {
    // hide and scheduleAutoClose call the scheduler without testing it.
    if (!env_.scheduler) {
        env_.scheduler = mainThreadTimerScheduler();
    }
    if (env_.stats) {
        const QPointer<ExtrasOverlay> self(this);
        // The handler stays set for the overlay's whole life. A glance that arrives while another
        // kind of card shows finds no statistics model and is dropped.
        env_.stats->setPublished([self](const SystemStats::Glance& glance) {
            if (self && self->cardModel_ && self->cardModel_->stats()) {
                self->cardModel_->stats()->setGlance(glance);
            }
        });
    }
}

ExtrasOverlay::~ExtrasOverlay() {
    removeMonitors();
    if (env_.stats) {
        // The handler is cleared before the stop, so nothing published while stopping reaches an
        // overlay that is being destroyed.
        env_.stats->setPublished({});
        env_.stats->stop();
    }
}

void ExtrasOverlay::setModel(NotchViewModel* model) {
    model_ = model;
}

// All changes of the card go through here, so the QML property never misses its notification.
void ExtrasOverlay::setCard(std::optional<ExtrasCard> card) {
    card_ = std::move(card);
    Q_EMIT cardChanged();
}

void ExtrasOverlay::show(const ExtrasCard& card) {
    if (!model_ || !model_->geometry()) {
        if (env_.beep) {
            env_.beep();
        }
        return;
    }
    // place measures from the collapsed notch, so an open one is closed first.
    if (model_->presentation() == NotchPresentation::expanded && env_.dismissNotch) {
        env_.dismissNotch();
    }
    // Has to be read before setCard: hide has already emptied the card while the panel is still
    // visible, and once the new card is set that state can no longer be told.
    const bool fadingOut = !card_ && panel_ && panel_->isVisible();
    if (card.kind != ExtrasCard::Kind::stats && env_.stats) {
        env_.stats->stop();
    }
    setCard(card);
    if (card.kind == ExtrasCard::Kind::stats && env_.stats) {
        env_.stats->start();
    }
    NotchPanel& panel = makePanel();

    // A fresh card for each showing: chips start unmarked.
    const QPointer<ExtrasOverlay> self(this);
    auto* model = new ExtrasCardModel(card, {env_.copy, env_.scheduler, [self] {
                                                 if (self) {
                                                     self->relayout();
                                                 }
                                             }},
                                      this);
    // Glances published before cardModel_ pointed at this model went elsewhere, so it starts from
    // the current one.
    if (model->stats() && env_.stats) {
        model->stats()->setGlance(env_.stats->glance());
    }
    ExtrasCardModel* previous = cardModel_;
    cardModel_ = model;
    // The view gets the new model before the old one is released, and deleteLater keeps the old
    // one alive for the rest of this turn.
    if (view_) {
        view_->setProperty("card", QVariant::fromValue<QObject*>(model));
    }
    if (previous) {
        previous->deleteLater();
    }
    place();
    // Replacing a card that is fully shown swaps the content without a fade; only a hidden or
    // fading panel fades in.
    if (!panel.isVisible() || fadingOut) {
        fade_.next();
        Q_EMIT fadeIn(fadeInSeconds(reduceMotion()));
        panel.orderFront();
    }
    panel.setTitle(card.title());
    installMonitors();
    scheduleAutoClose();
}

void ExtrasOverlay::hide() {
    // Makes a pending automatic close stale, so it cannot close a card shown later.
    autoClose_.next();
    if (env_.stats) {
        env_.stats->stop();
    }
    // Remembered before the card is cleared. A second hide during the fade finds no card and
    // returns below, leaving the panel to the first fade's timer.
    const bool shown = card_.has_value();
    if (shown) {
        setCard(std::nullopt);
    }
    removeMonitors();
    if (!panel_ || !panel_->isVisible() || !shown) {
        return;
    }
    const double seconds = fadeOutSeconds(reduceMotion());
    Q_EMIT fadeOut(seconds);
    // The token matters when the card is empty again by the time an old timer fires. Hide at 0 s,
    // show at 0.1 s, hide at 0.15 s: the first timer at 0.2 s finds no card but a stale token, and
    // the panel stays until 0.35 s.
    const auto token = fade_.next();
    const QPointer<ExtrasOverlay> self(this);
    env_.scheduler(seconds, [self, token] {
        // A show during the fade owns the panel now.
        if (!self || !self->fade_.isCurrent(token) || self->card_) {
            return;
        }
        self->panel_->orderOut();
        if (self->view_) {
            self->view_->setProperty("card", QVariant::fromValue<QObject*>(nullptr));
        }
        if (self->cardModel_) {
            self->cardModel_->deleteLater();
            self->cardModel_ = nullptr;
        }
    });
}

// Runs when the view's fitted size changes. A hidden panel is left alone because show places it
// anyway.
void ExtrasOverlay::relayout() {
    if (!panel_ || !panel_->isVisible() || !model_ || !model_->geometry()) {
        return;
    }
    place();
}

// Leaving gives the full time again: a pointer that enters after 4 s and leaves later allows
// another 6 s, not 2.
void ExtrasOverlay::setHovering(bool hovering) {
    hovering_ = hovering;
    if (hovering) {
        autoClose_.next();
    } else {
        scheduleAutoClose();
    }
}

NotchPanel& ExtrasOverlay::makePanel() {
    if (panel_) {
        return *panel_;
    }
    // The panel system and the shield are dereferenced untested, so the environment must supply
    // both. The 10 by 10 rectangle only serves until place sets the real one, before the panel is
    // ordered front.
    panel_ = std::make_unique<NotchPanel>(QRect(0, 0, 10, 10), *env_.panels, *env_.shield);
    if (env_.engine) {
        view_ = NotchHostingView::install(*panel_, *env_.engine, kView,
                                          {{QStringLiteral("overlay"), QVariant::fromValue<QObject*>(this)}});
        if (view_) {
            // Text settles its size once laid out: the frame follows.
            connect(view_, SIGNAL(fittingWidthChanged()), this, SLOT(relayout()));
            // QQuickItem declares no such signal, so it is looked up by name at run time.
            connect(view_, SIGNAL(fittingHeightChanged()), this, SLOT(relayout()));
            // Without a compositing manager the window is cut to the card.
            panel_->setOutlineItem(view_->property("surface").value<QQuickItem*>());
        }
    }
    return *panel_;
}

// Expects a panel and a model with a geometry; show and relayout see to both.
void ExtrasOverlay::place() {
    const NotchGeometry& geometry = *model_->geometry();
    Size size{300, 120};
    if (view_) {
        size = {view_->property("fittingWidth").toDouble(), view_->property("fittingHeight").toDouble()};
    }
    const Point centre{geometry.notchRect.midX(), geometry.notchRect.midY()};
    // Used when no screen contains the centre of the notch.
    Rect bounds = geometry.windowFrame;
    if (env_.screens) {
        for (const auto& screen : env_.screens->screens()) {
            if (screenContains(screen.frame, centre)) {
                bounds = screen.frame;
                break;
            }
        }
    }
    const double anchorY = AgentOverlayLayout::anchorY(geometry, NotchPresentation::collapsed, model_->earsVisible());
    const Rect frame = AgentOverlayLayout::frame(size, geometry.notchRect.midX(), anchorY, bounds, margin);
    const platform::ScreenCoordinates coordinates =
        env_.screens ? env_.screens->coordinates() : platform::ScreenCoordinates{};
    const QRect pixels = coordinates.toDesktopPixels(frame);
    panel_->setGeometry(pixels);
    // The input rectangle is relative to the panel, so it starts at 0, 0 and has to be set again
    // with each new size.
    panel_->setIgnoresMouseEvents(false, QRect(QPoint(0, 0), pixels.size()));
}

bool ExtrasOverlay::reduceMotion() const {
    // Without a view the answer is false, which gives the longer fades of 0.18 s and 0.2 s.
    return view_ && view_->property("reduceMotion").toBool();
}

// Runs at every showing; the tests keep one connection of each kind, so a click is not handled
// twice.
void ExtrasOverlay::installMonitors() {
    if (env_.pointer && !clickMonitor_) {
        clickMonitor_ = connect(env_.pointer, &platform::PointerMonitor::pointerEvent, this,
                                &ExtrasOverlay::pointerEvent);
    }
    if (model_ && !presentationWatch_) {
        presentationWatch_ = connect(model_, &NotchViewModel::presentationChanged, this, [this] {
            if (!model_ || model_->presentation() != NotchPresentation::expanded) {
                return;
            }
            // One turn later, after the notch has finished its own change.
            const QPointer<ExtrasOverlay> self(this);
            QMetaObject::invokeMethod(
                this,
                [self] {
                    if (self) {
                        self->hide();
                    }
                },
                Qt::QueuedConnection);
        });
    }
}

void ExtrasOverlay::removeMonitors() {
    disconnect(clickMonitor_);
    // Emptied so that installMonitors connects again at the next showing.
    clickMonitor_ = {};
    disconnect(presentationWatch_);
    presentationWatch_ = {};
}

void ExtrasOverlay::scheduleAutoClose() {
    // Taken before the test, so showing another kind of card also cancels the timer of a colour
    // card. A colour card at 0 s followed by a second at 3 s closes at 9 s, because the timer due
    // at 6 s is stale.
    const auto token = autoClose_.next();
    if (!card_ || card_->kind != ExtrasCard::Kind::color || hovering_) {
        return;
    }
    const QPointer<ExtrasOverlay> self(this);
    env_.scheduler(colorCardSeconds, [self, token] {
        if (self && self->autoClose_.isCurrent(token) && self->card_ &&
            self->card_->kind == ExtrasCard::Kind::color) {
            self->hide();
        }
    });
}

void ExtrasOverlay::pointerEvent(const platform::PointerEvent& event) {
    if (event.type != platform::PointerEventType::leftMouseDown) {
        return;
    }
    // The monitor sees clicks into the app's own windows too; only the others close.
    if (insideOwnWindow(event.location)) {
        return;
    }
    hide();
}

bool ExtrasOverlay::insideOwnWindow(Point point) const {
    if (env_.insideOwnWindow) {
        return env_.insideOwnWindow(point);
    }
    const platform::ScreenCoordinates coordinates =
        env_.screens ? env_.screens->coordinates() : platform::ScreenCoordinates{};
    // Qt gives window positions in desktop coordinates, so the point is converted before it is
    // compared.
    const QPoint desktop = coordinates.toDesktop(point).toPoint();
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible()) {
            continue;
        }
        if (auto* panel = qobject_cast<NotchPanel*>(window)) {
            // Clicks outside a panel's input shape go to the window below.
            if (panel->inputShape().translated(panel->position()).contains(desktop)) {
                return true;
            }
            // The frame test below would also count the parts of a panel that let clicks through.
            continue;
        }
        if (window->frameGeometry().contains(desktop)) {
            return true;
        }
    }
    return false;
}

}  // namespace orbly
