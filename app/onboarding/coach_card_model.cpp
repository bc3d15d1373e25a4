/*
 * Passes the tour's drop-card state to its view and the view's skip back to the controller. Once
 * the controller is destroyed, the card reads as hidden, the hint as empty, and skip() does
 * nothing.
 */
#include "app/onboarding/coach_card_model.h"

#include "app/onboarding/coach_controller.h"

namespace orbly::onboarding {

CoachCardModel::CoachCardModel(CoachController& coach, QObject* parent) : QObject(parent), coach_(&coach) {
    connect(&coach, &CoachController::showsDropCardChanged, this, &CoachCardModel::showsDropCardChanged);
    // A tour that goes takes its card with it.
    connect(&coach, &QObject::destroyed, this, &CoachCardModel::showsDropCardChanged);
}

bool CoachCardModel::showsDropCard() const {
    // QObject clears guarded pointers before it emits destroyed, so a read prompted by that signal
    // already gets false.
    return coach_ && coach_->showsDropCard();
}

QString CoachCardModel::hint() const {
    return coach_ ? coach_->dropHint() : QString();
}

void CoachCardModel::skip() {
    if (coach_) {
        coach_->send(CoachEvent::skipped);
    }
}

}  // namespace orbly::onboarding
