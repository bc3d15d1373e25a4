/*
 * Drives a short tour of the notch, keeping the current step in state_ and in the settings. Panel
 * openings, added shelf files, shown tips and skips go through send(), which applies them and
 * stores any new step. Separately, evaluate() runs after delays to decide whether the tour is
 * running and which tip to show. start() works once and must come first; reaching done ends the
 * observing. Delayed tasks check their conditions again when they run, because the panel, a call
 * or the step may have changed meanwhile.
 */
#include "app/onboarding/coach_controller.h"

#include "app/shell/feature_bus.h"
#include "app/shell/notch_view_model.h"
#include "kit/foundation/c_number.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/jar.h"
#include "kit/notch/orbly_defaults.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace orbly::onboarding {

namespace {

// The stored step when the key holds a whole number (an integer, or a double without a
// fraction); nothing for any other value.
std::optional<std::int64_t> storedWholeNumber(const SettingsStore& settings) {
    const std::optional<QVariant> value = settings.storedValue(coachStepDefaultsKey);
    if (!value) {
        return std::nullopt;
    }
    switch (value->typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return saturatingInt64(value->toDouble());
    case QMetaType::Double: {
        const double number = value->toDouble();
        // 3.0 is accepted as 3, while 2.5 is not. Infinity equals its own truncation, so it needs
        // the separate finite check.
        if (std::isfinite(number) && number == std::trunc(number)) {
            return saturatingInt64(number);
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// The windows a person closes (not menus, tooltips or the notch's own surfaces).
bool isClosableWindow(const QWindow& window) {
    const Qt::WindowType type = window.type();
    // Compares the whole type, not the Window bit, because popups, tools and tooltips contain that
    // bit too.
    return type == Qt::Window || type == Qt::Dialog;
}

}  // namespace

CoachController::CoachController(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {
    if (!env_.schedule) {
        env_.schedule = mainThreadTimerScheduler();
    }
}

CoachController::~CoachController() {
    stopObserving();
}

// Later calls are ignored, even with another model.
void CoachController::start(NotchViewModel& model) {
    if (started_) {
        return;
    }
    started_ = true;
    model_ = &model;
    const bool shown = env_.hasBeenShown && env_.hasBeenShown();
    const CoachStep step = env_.settings ? coachStepFromStored(storedWholeNumber(*env_.settings), shown)
                                         : coachStepFromStored(std::nullopt, shown);
    state_ = CoachState{step, 0, model.jars().isEnabled(Jar::shelf)};
    // Written back at once, so a missing or unusable stored value is replaced by the step the tour
    // really starts from.
    writeStep();
    Q_EMIT stateChanged();
    if (step == CoachStep::done) {
        return;
    }
    // Read before observing, since shelfCountChanged() compares against it: files already on the
    // shelf must not pass for a drop.
    shelfCount_ = env_.bus ? env_.bus->shelfItemCount() : 0;
    observe();
    later(startDelay, &CoachController::evaluate);
}

void CoachController::observe() {
    NotchViewModel* model = model_.data();
    lastPresentation_ = model->presentation();
    lastShelfEnabled_ = state_.shelfEnabled;
    observations_.push_back(
        connect(model, &NotchViewModel::presentationChanged, this, &CoachController::presentationChanged));
    // The signal may fire for a jar other than the shelf, hence the comparison. The flag goes
    // straight into state_ without send(), so the step is neither changed nor written.
    observations_.push_back(connect(model, &NotchViewModel::jarsChanged, this, [this] {
        if (!model_) {
            return;
        }
        const bool enabled = model_->jars().isEnabled(Jar::shelf);
        if (enabled == lastShelfEnabled_) {
            return;
        }
        lastShelfEnabled_ = enabled;
        state_.shelfEnabled = enabled;
        Q_EMIT stateChanged();
    }));
    if (env_.bus) {
        observations_.push_back(
            connect(env_.bus, &FeatureBus::shelfItemCountChanged, this, &CoachController::shelfCountChanged));
        // The bus signals changes only, never its current value.
        observations_.push_back(connect(env_.bus, &FeatureBus::callModeActiveChanged, this,
                                        [this] { later(0, &CoachController::evaluate); }));
    }
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // A filter on the application sees the events of all objects in its thread, so windows
        // need not be known in advance.
        app->installEventFilter(this);
        watchingWindows_ = true;
    }
}

// Called when the tour ends and again from the destructor; the second run finds an empty list and
// a cleared flag.
void CoachController::stopObserving() {
    for (const QMetaObject::Connection& connection : observations_) {
        disconnect(connection);
    }
    observations_.clear();
    if (watchingWindows_) {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            app->removeEventFilter(this);
        }
        watchingWindows_ = false;
    }
}

bool CoachController::eventFilter(QObject* watched, QEvent* event) {
    // Any closable window that hides triggers a check, because evaluate() asks whether the welcome
    // window is visible and needs no particular window. The isWindowType() test is what makes the
    // cast below valid. The event itself is passed on.
    if (event->type() == QEvent::Hide && watched->isWindowType()) {
        const auto* window = static_cast<QWindow*>(watched);
        if (isClosableWindow(*window)) {
            later(windowClosedDelay, &CoachController::evaluate);
        }
    }
    return QObject::eventFilter(watched, event);
}

// Scheduled calls are not cancelled. The guarded pointer covers a controller that is gone, and
// each task checks for itself whether it still applies.
void CoachController::later(double seconds, void (CoachController::*task)()) {
    QPointer<CoachController> self(this);
    env_.schedule(seconds, [self, task] {
        if (self) {
            (self.data()->*task)();
        }
    });
}

void CoachController::evaluate() {
    if (!model_ || state_.step == CoachStep::done) {
        return;
    }
    const bool shown = env_.hasBeenShown && env_.hasBeenShown();
    const bool visible = env_.isOnboardingVisible && env_.isOnboardingVisible();
    // The tour runs once the welcome window has been shown and is closed. This comes before the
    // checks below because they hold back only the tips: during a call, opening the panel still
    // reaches send().
    setRunning(shown && !visible);
    if (!isRunning_ || !isCollapsed() || callModeActive()) {
        return;
    }
    if (state_.step == CoachStep::gestures) {
        tipPending_ = true;
        showGestureTips();
    } else if (state_.step == CoachStep::hover && !shownHoverPeek_) {
        // Set before the attempt, so later evaluations do not repeat the hover tip.
        shownHoverPeek_ = true;
        showHoverTip();
    }
}

void CoachController::presentationChanged() {
    if (!model_) {
        return;
    }
    const NotchPresentation presentation = model_->presentation();
    if (presentation == lastPresentation_) {
        return;
    }
    // Updated even while the tour is not running, so the first change after it resumes is compared
    // with the real previous state.
    lastPresentation_ = presentation;
    if (!isRunning_) {
        return;
    }
    if (presentation == NotchPresentation::expanded) {
        send(CoachEvent::panelOpened);
    } else if (presentation == NotchPresentation::collapsed && tipPending_ && state_.step == CoachStep::gestures) {
        // A gesture tip that had to wait for the open panel gets its turn here; showGestureTips()
        // checks again that the notch is still collapsed after the delay.
        later(collapsedDelay, &CoachController::showGestureTips);
    }
}

// Only a rise counts as a drop: 2 to 3 sends fileDropped, 3 to 2 does not. The count is also
// followed while the tour is not running, so files added then are not credited later.
void CoachController::shelfCountChanged(int count) {
    const int before = shelfCount_;
    shelfCount_ = count;
    if (isRunning_ && count > before) {
        send(CoachEvent::fileDropped);
    }
    // send() refreshes the card only when the step changes, but the count alone can hide or show
    // it.
    refreshDropCard();
}

void CoachController::send(CoachEvent event) {
    if (state_.step == CoachStep::done) {
        return;
    }
    const CoachState before = state_;
    const bool stepChanged = state_.apply(event);
    // The state can change without the step changing; listeners hear of that, but nothing is
    // written.
    if (state_ != before) {
        Q_EMIT stateChanged();
    }
    if (!stepChanged) {
        return;
    }
    writeStep();
    // Done is final: the early return above drops every later event.
    if (state_.step == CoachStep::done) {
        setRunning(false);
        stopObserving();
        refreshDropCard();
        return;
    }
    if (before.step == CoachStep::hover && state_.step == CoachStep::drop) {
        // Left to the scheduler because send() may be running inside the model's
        // presentationChanged signal.
        later(0, &CoachController::showShelfTab);
    }
    if (state_.step == CoachStep::gestures) {
        // Only marks the tip as due, as the panel may be open now; presentationChanged() brings it
        // up after the collapse.
        tipPending_ = true;
    }
    refreshDropCard();
}

void CoachController::showShelfTab() {
    NotchViewModel* model = model_.data();
    // Leaves the panel alone if it has closed meanwhile, if the shelf already holds files, or if
    // the mirror or a timer alert is on.
    if (!model || model->presentation() != NotchPresentation::expanded || shelfCount_ > 0 || model->mirrorOn() ||
        model->timerAlert()) {
        return;
    }
    const std::vector<NotchTab>& visible = model->tabs().visible;
    if (std::find(visible.begin(), visible.end(), NotchTab::shelf) == visible.end()) {
        return;
    }
    // The panel animates the switch itself.
    model->setTab(NotchTab::shelf);
}

void CoachController::showHoverTip() {
    if (callModeActive()) {
        return;
    }
    const bool minimal = env_.settings && env_.settings->boolValue(OrblyDefaults::minimalMode);
    const std::optional<QString> text = tip(state_.step, minimal);
    if (!text) {
        return;
    }
    const QString symbol = minimal ? QStringLiteral("cursorarrow.click") : QStringLiteral("cursorarrow.motionlines");
    const std::optional<NotchMessage> message = NotchMessage::make(*text, std::nullopt, symbol, hoverTipSeconds);
    if (!message) {
        return;
    }
    // Comes after the message is built, so the notch does not pulse without a tip to show.
    if (env_.pulse) {
        env_.pulse();
    }
    if (env_.showMessage) {
        env_.showMessage(*message);
    }
}

// Both evaluate() and the delay after a collapse lead here. tipPending_ lets only the first
// successful run through.
void CoachController::showGestureTips() {
    if (!tipPending_ || callModeActive() || state_.step != CoachStep::gestures || !model_ || !isCollapsed()) {
        return;
    }
    const std::optional<QString> first = tip(state_.step, false);
    const std::optional<QString> second = gestureHint(state_.step);
    if (!first || !second) {
        return;
    }
    // Both messages are built before either is shown, so a failure leaves the tip pending and
    // nothing half told.
    const std::optional<NotchMessage> firstMessage =
        NotchMessage::make(*first, std::nullopt, QStringLiteral("hand.draw"), firstGestureTipSeconds);
    const std::optional<NotchMessage> secondMessage =
        NotchMessage::make(*second, std::nullopt, QStringLiteral("hand.point.down"), secondGestureTipSeconds);
    if (!firstMessage || !secondMessage) {
        return;
    }
    tipPending_ = false;
    if (env_.showMessage) {
        env_.showMessage(*firstMessage);
    }
    QPointer<CoachController> self(this);
    const NotchMessage follow = *secondMessage;
    // The step is reported as done only after the second tip, so the first alone does not complete
    // it.
    env_.schedule(secondGestureTipDelay, [self, follow] {
        if (!self || self->state_.step != CoachStep::gestures || self->callModeActive()) {
            return;
        }
        if (self->model_ && self->model_->presentation() == NotchPresentation::expanded) {
            return;
        }
        if (self->env_.showMessage) {
            self->env_.showMessage(follow);
        }
        self->send(CoachEvent::gestureTipShown);
    });
}

void CoachController::setRunning(bool running) {
    if (running == isRunning_) {
        return;
    }
    isRunning_ = running;
    Q_EMIT isRunningChanged();
    refreshDropCard();
}

void CoachController::writeStep() {
    if (env_.settings) {
        // Stored as a 64-bit integer, one of the types storedWholeNumber() accepts when the step
        // is read back.
        env_.settings->setValue(coachStepDefaultsKey, QVariant::fromValue<qint64>(rawValue(state_.step)));
    }
}

bool CoachController::callModeActive() const {
    return env_.bus && env_.bus->callModeActive();
}

bool CoachController::isCollapsed() const {
    return model_ && model_->presentation() == NotchPresentation::collapsed;
}

bool CoachController::showsDropCard() const {
    return showsDropCard_;
}

QString CoachController::dropHint() const {
    // The card's hint is the drop step's tip, in the hover-opening wording.
    return tip(CoachStep::drop, false).value_or(QString());
}

// Must run after each change to isRunning_, the step or shelfCount_. At the drop step of a running
// tour, a count going from 0 to 1 hides the card, and back to 0 shows it again. showsDropCard_
// keeps the last announced value, so the signal marks real changes only.
void CoachController::refreshDropCard() {
    const bool shows = isRunning_ && state_.step == CoachStep::drop && shelfCount_ == 0 &&
                       tip(CoachStep::drop, false).has_value();
    if (shows == showsDropCard_) {
        return;
    }
    showsDropCard_ = shows;
    Q_EMIT showsDropCardChanged();
}

}  // namespace orbly::onboarding
