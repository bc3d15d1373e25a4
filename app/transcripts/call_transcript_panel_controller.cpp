/*
 * Decides from the transcript model, the notch and the visible tab whether the card panel shows,
 * then sizes and places it. Notch and tab signals do not touch the window: they queue update(),
 * which reads the current state afresh and either orders the window out or sets its frame and
 * brings it forward. A window can appear only after attach() has supplied a view model that has
 * geometry. The wanted flag survives a temporary hiding, such as a locked screen, so a later
 * update can show the card again.
 */
#include "app/transcripts/call_transcript_panel_controller.h"

#include "app/shell/notch_view_model.h"
#include "app/transcripts/call_transcript_model.h"
#include "kit/agents/agent_overlay_layout.h"
#include "platform/screens/screen_service.h"

namespace orbly {

namespace {

// The screen's half-open rectangle, as window systems test points.
bool screenContains(const Rect& rect, Point point) {
    // A point on the edge two screens share belongs to one of them: with frames 0 to 1440 and 1440
    // to 2880, x = 1440 falls in the second only.
    return rect.minX() <= point.x && point.x < rect.maxX() && rect.minY() <= point.y && point.y < rect.maxY();
}

}  // namespace

// card_ is built from env_.card, so env_ has to stay declared before card_: members are
// initialised in declaration order.
CallTranscriptPanelController::CallTranscriptPanelController(CallTranscriptModel& model, Environment environment,
                                                             QObject* parent)
    : QObject(parent), model_(model), env_(std::move(environment)), card_(model, env_.card) {
    const QPointer<CallTranscriptPanelController> self(this);
    card_.onHide = [self] {
        if (self) {
            self->hideCard();
        }
    };
}

CallTranscriptPanelController::~CallTranscriptPanelController() {
    for (const auto& connection : cancellables_) {
        disconnect(connection);
    }
}

Size CallTranscriptPanelController::cardSize(CallTranscriptCardKind::Kind kind) {
    switch (kind) {
    case CallTranscriptCardKind::none:
        return {0, 0};
    case CallTranscriptCardKind::offer:
        return {340, 76};
    case CallTranscriptCardKind::confirm:
        return {380, 360};
    case CallTranscriptCardKind::live:
        return {380, 300};
    case CallTranscriptCardKind::message:
        return {340, 104};
    }
    return {0, 0};
}

// Can be called again: the old connections go first, so one change is not delivered twice. With a
// null view model the tab is still observed, but update() keeps the panel hidden.
void CallTranscriptPanelController::attach(NotchViewModel* viewModel) {
    for (const auto& connection : cancellables_) {
        disconnect(connection);
    }
    cancellables_.clear();
    notch_ = viewModel;
    if (viewModel) {
        for (auto signal : {&NotchViewModel::geometryChanged, &NotchViewModel::presentationChanged,
                            &NotchViewModel::earsVisibleChanged}) {
            cancellables_.push_back(connect(viewModel, signal, this, &CallTranscriptPanelController::scheduleUpdate));
        }
        // A new subscriber hears the current values at once.
        scheduleUpdate();
    }
    // Forgetting the earlier delivery makes the tabDelivered() call below queue an update even
    // when the tab is the same as before.
    tabDeliveredOnce_ = false;
    if (env_.observeVisibleTab) {
        cancellables_.push_back(env_.observeVisibleTab(this, [this] { tabDelivered(); }));
    }
    tabDelivered();
}

void CallTranscriptPanelController::tabDelivered() {
    const std::optional<QString> tab = env_.visibleTabID ? env_.visibleTabID() : std::nullopt;
    // Consecutive equal values are dropped.
    if (tabDeliveredOnce_ && tab == visibleTab_) {
        return;
    }
    tabDeliveredOnce_ = true;
    // Kept to compare with the next delivery; update() asks the environment again instead of
    // reading this copy.
    visibleTab_ = tab;
    scheduleUpdate();
}

void CallTranscriptPanelController::scheduleUpdate() {
    // Never inside the sender's own change notification; every delivery runs one update.
    QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
}

bool CallTranscriptPanelController::isVisible() const {
    return window_ && window_->isVisible();
}

void CallTranscriptPanelController::orderOut() {
    if (window_) {
        window_->orderOut();
    }
}

void CallTranscriptPanelController::hideCard() {
    wanted = false;
    model_.clearFailure();
    orderOut();
}

Rect CallTranscriptPanelController::screenFrameFor(const Rect& notchRect, const Rect& fallback) const {
    const Point centre{notchRect.midX(), notchRect.midY()};
    if (env_.screens) {
        for (const platform::ScreenInfo& info : env_.screens->screens()) {
            if (screenContains(info.frame, centre)) {
                return info.frame;
            }
        }
    }
    return fallback;
}

CallTranscriptPanelWindow* CallTranscriptPanelController::makeWindow() {
    // Without a factory, or when it returns null, window_ stays empty and the next update tries
    // again.
    if (!window_ && env_.makeWindow) {
        window_ = env_.makeWindow(card_);
    }
    return window_.get();
}

void CallTranscriptPanelController::update() {
    const CallTranscriptCardKind::Kind kind = CallTranscriptCardKind::of(model_);
    if (kind == CallTranscriptCardKind::none) {
        // Within update() only this branch drops the request; the other hidings leave wanted as it
        // was.
        wanted = false;
        orderOut();
        return;
    }
    if (model_.consent().gate().screenLocked) {
        orderOut();
        return;
    }
    // The call-notes panel's transcript tab carries the same content.
    const bool tabShowsIt = env_.visibleTabID && env_.visibleTabID() == transcriptTabID;
    // An offer or a confirmation gets past this check even while the tab shows.
    if ((kind == CallTranscriptCardKind::live || kind == CallTranscriptCardKind::message) && tabShowsIt) {
        orderOut();
        return;
    }
    // The confirmation shows whatever `wanted` says.
    if (kind != CallTranscriptCardKind::confirm && !wanted) {
        orderOut();
        return;
    }
    if (!notch_ || !notch_->geometry()) {
        orderOut();
        return;
    }
    CallTranscriptPanelWindow* window = makeWindow();
    if (!window) {
        return;
    }
    const NotchGeometry& geometry = *notch_->geometry();
    const Size size = cardSize(kind);
    const Rect screen = screenFrameFor(geometry.notchRect, geometry.windowFrame);
    // The half width turns the wanted left edge into a centre: with the notch centred at 720 and a
    // live card 380 wide, 720 + 198 + 190 = 1108, which puts the left edge at 918 before clamping.
    const double centreX = geometry.notchRect.midX() + offsetFromCentre + size.width / 2;
    const double anchorY = AgentOverlayLayout::anchorY(geometry, notch_->presentation(), notch_->earsVisible());
    window->setFrame(AgentOverlayLayout::frame(size, centreX, anchorY, screen, margin));
    // A visible window has just been moved, so it must not fade in again.
    if (window->isVisible()) {
        return;
    }
    ++fadeCount_;
    card_.requestFadeIn();
    window->orderFront();
}

}  // namespace orbly
