/*
 * Turns pointer, drag, click, alert and timer events into what the notch shows. handle applies the
 * event to the phase, the holds and the deadlines, then advance completes whatever is due, and the
 * presentation is derived from the result. Holds keep an open panel from collapsing; settle starts
 * the collapse once none is left. Deadlines are absolute uptimes, so successive calls need the
 * same clock.
 */
#include "kit/notch/hover_state_machine.h"

#include <algorithm>

namespace orbly {

namespace {

using PhaseKind = HoverStateMachine::Phase::Kind;

bool isDue(const std::optional<double>& deadline, double now) {
    return deadline && now >= *deadline;
}

}  // namespace

HoverStateMachine::HoverStateMachine(HoverTiming timing) : timing_(timing) {}

bool HoverStateMachine::isOpen() const {
    return phase_.kind == PhaseKind::expanded || phase_.kind == PhaseKind::pendingCollapse;
}

bool HoverStateMachine::hasHold() const {
    return pointerInside_ || dragInside_ || pinned_ || summoned_ || alertUntil_.has_value();
}

NotchPresentation HoverStateMachine::presentation() const {
    if (isOpen()) {
        return NotchPresentation::expanded;
    }
    if (earPeekShown_) {
        return NotchPresentation::earPeek;
    }
    if (liveActivityUntil_) {
        return NotchPresentation::liveActivity;
    }
    return NotchPresentation::collapsed;
}

std::optional<double> HoverStateMachine::nextDeadline() const {
    std::optional<double> earliest;
    const auto consider = [&earliest](const std::optional<double>& deadline) {
        if (deadline && (!earliest || *deadline < *earliest)) {
            earliest = deadline;
        }
    };
    // Idle and expanded phases keep `at` at 0, which would otherwise win as the earliest deadline.
    if (phase_.kind == PhaseKind::pendingExpand || phase_.kind == PhaseKind::pendingCollapse) {
        consider(phase_.at);
    }
    consider(liveActivityUntil_);
    consider(alertUntil_);
    consider(earPeekAt_);
    consider(earPeekCollapseAt_);
    return earliest;
}

void HoverStateMachine::enter(double delay, double now) {
    pointerInside_ = true;
    pointerOnEar_ = false;
    earPeekAt_.reset();
    earPeekCollapseAt_.reset();
    switch (phase_.kind) {
    case PhaseKind::pendingCollapse:
        phase_ = Phase::expanded();
        break;
    case PhaseKind::pendingExpand:  // a second entry keeps the first deadline
    case PhaseKind::expanded:
        break;
    case PhaseKind::idle:
        if (timing_.hoverOpens()) {
            // With hover opening switched off the phase stays idle, but the pointer still counts
            // as a hold for a panel opened some other way.
            phase_ = delay <= 0 ? Phase::expanded() : Phase::pendingExpand(now + delay);
        }
        break;
    }
}

// Callers clear their own hold first, since any remaining one ends this early. A collapse already
// pending is left alone, so repeated calls do not push its deadline back.
void HoverStateMachine::settle(double now) {
    if (hasHold()) {
        return;
    }
    if (phase_.kind == PhaseKind::pendingExpand) {
        phase_ = Phase::idle();
    } else if (phase_.kind == PhaseKind::expanded) {
        phase_ = timing_.collapseDelay() > 0 ? Phase::pendingCollapse(now + timing_.collapseDelay())
                                             : Phase::idle();
    }
}

// A showing peek hides after the collapse delay, or at once without one.
void HoverStateMachine::scheduleEarPeekHide(double now) {
    if (timing_.collapseDelay() > 0) {
        earPeekCollapseAt_ = now + timing_.collapseDelay();
    } else {
        earPeekShown_ = false;
    }
}

void HoverStateMachine::advance(double now) {
    if (phase_.kind == PhaseKind::pendingExpand && now >= phase_.at) {
        phase_ = Phase::expanded();
    } else if (phase_.kind == PhaseKind::pendingCollapse && now >= phase_.at) {
        phase_ = Phase::idle();
    }

    // The alert is itself a hold, so it must be cleared before settle can act. The collapse delay
    // counts from `now`, not from the alert's end: an alert due at 10 but handled at 12 with a 0.3
    // s delay collapses at 12.3.
    if (isDue(alertUntil_, now)) {
        alertUntil_.reset();
        if (!pointerInside_ && !dragInside_ && !pinned_ && !summoned_) {
            settle(now);
            // A collapse delay too small to move the time is over already.
            if (phase_.kind == PhaseKind::pendingCollapse && now >= phase_.at) {
                phase_ = Phase::idle();
            }
        }
    }

    if (isDue(liveActivityUntil_, now)) {
        liveActivityUntil_.reset();
    }
    if (isDue(earPeekAt_, now)) {
        earPeekAt_.reset();
        if (pointerOnEar_) {
            earPeekShown_ = true;
        }
    }
    if (isDue(earPeekCollapseAt_, now)) {
        earPeekCollapseAt_.reset();
        if (!pointerOnEar_) {
            earPeekShown_ = false;
        }
    }

    if (isOpen()) {
        // An open panel swallows live activities and ear peeks.
        liveActivityUntil_.reset();
        earPeekAt_.reset();
        earPeekCollapseAt_.reset();
        earPeekShown_ = false;
    } else if (earPeekShown_ && !pointerOnEar_ && !earPeekCollapseAt_ && !pointerInside_) {
        scheduleEarPeekHide(now);
    }
}

NotchPresentation HoverStateMachine::handle(HoverEvent event, double now) {
    using Kind = HoverEvent::Kind;
    switch (event.kind) {
    case Kind::pointerEnteredIntent:
        enter(HoverTiming::clampedHoverDelay(event.seconds), now);
        break;
    case Kind::pointerEntered:
        enter(timing_.hoverDelay(), now);
        break;
    case Kind::liveActivity:
        if (event.seconds > 0) {
            liveActivityUntil_ = now + event.seconds;
        }
        break;
    case Kind::alert:
        if (event.seconds > 0) {
            // A new alert can extend a running one but not shorten it: with one lasting until 20,
            // a 5 s alert at 12 leaves 20 in place.
            alertUntil_ = std::max(alertUntil_.value_or(now), now + event.seconds);
            phase_ = Phase::expanded();
        }
        break;
    case Kind::click:
        // A click sets no hold and does not call settle, so the panel stays open until a later
        // event, such as pointerExited, settles it.
        if (!isOpen()) {
            phase_ = Phase::expanded();
        }
        break;
    case Kind::summon:
        summoned_ = true;
        phase_ = Phase::expanded();
        break;
    case Kind::dismiss:
        summoned_ = false;
        // A drag or an alert keeps the panel open and the pin intact. Otherwise the panel closes
        // at once, without the collapse delay, even with the pointer still inside.
        if (!dragInside_ && !alertUntil_) {
            pinned_ = false;
            phase_ = Phase::idle();
        }
        break;
    case Kind::pointerExited:
        pointerInside_ = false;
        summoned_ = false;
        pointerOnEar_ = false;
        settle(now);
        earPeekAt_.reset();
        if (earPeekShown_) {
            scheduleEarPeekHide(now);
        }
        break;
    case Kind::earEntered:
        pointerOnEar_ = true;
        if (pointerInside_) {
            pointerInside_ = false;
            // Moving onto the ear cancels a pending hover open. This is done here because settle
            // returns early when another hold, such as a pin, remains.
            if (phase_.kind == PhaseKind::pendingExpand) {
                phase_ = Phase::idle();
            }
            settle(now);
        }
        if (!isOpen()) {
            earPeekCollapseAt_.reset();
            // Repeated ear events neither restart a running peek delay nor reopen a peek already
            // showing.
            if (!earPeekShown_ && !earPeekAt_) {
                if (timing_.earPeekDelay() <= 0) {
                    earPeekShown_ = true;
                } else {
                    earPeekAt_ = now + timing_.earPeekDelay();
                }
            }
        }
        break;
    case Kind::dragEntered:
        dragInside_ = true;
        phase_ = Phase::expanded();
        break;
    case Kind::dragExited:
        dragInside_ = false;
        settle(now);
        break;
    case Kind::dismissAlert:
        if (alertUntil_) {
            alertUntil_.reset();
            settle(now);
        }
        break;
    case Kind::pin:
        pinned_ = true;
        // Pinning rescues a panel about to collapse but does not open an idle one.
        if (phase_.kind == PhaseKind::pendingCollapse) {
            phase_ = Phase::expanded();
        }
        break;
    case Kind::unpin:
        pinned_ = false;
        settle(now);
        break;
    // The timing survives; the phase, holds and deadlines all return to their initial values.
    case Kind::reset:
        *this = HoverStateMachine(timing_);
        break;
    case Kind::tick:
        break;
    }
    // Time passes after the event is applied, so an exit at 5.1 with no other hold cancels an
    // opening due at 5.0 if no tick came between.
    advance(now);
    return presentation();
}

}  // namespace orbly
