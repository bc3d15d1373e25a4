/*
 * Holds the inputs of a paged onboarding frame and derives from them what the view reads. Setters
 * share the single `changed` signal and emit it only on a real difference, so one emission
 * refreshes every derived property. The pager is not cached: pager() builds a fresh one from page_
 * and pageCount_ on each call. A key name goes through keyAction() to an action name, and
 * perform() turns that into a request signal. page_ changes only in setPage(), so whoever receives
 * pageRequested() has to write the new page back.
 */
#include "corvana/ui/onboarding/onboarding_shell_state.h"

#include "kit/foundation/l10n.h"

namespace corvana {

CorvanaOnboardingShellState::CorvanaOnboardingShellState(QObject* parent) : QObject(parent) {}

// Kept as given, even outside the run, so the page may be set before the page count without being
// lost.
void CorvanaOnboardingShellState::setPage(int page) {
    if (page != page_) {
        page_ = page;
        Q_EMIT changed();
    }
}

void CorvanaOnboardingShellState::setPageCount(int count) {
    // Counts below 2 become 1, so 0 or -3 gives a single page. Comparing the stored value, not the
    // argument, keeps a repeated 0 from emitting again.
    const int stored = count < 2 ? 1 : count;
    if (stored != pageCount_) {
        pageCount_ = stored;
        Q_EMIT changed();
    }
}

void CorvanaOnboardingShellState::setContinueIsPrimary(bool value) {
    if (value != continueIsPrimary_) {
        continueIsPrimary_ = value;
        Q_EMIT changed();
    }
}

void CorvanaOnboardingShellState::setReduceMotion(bool value) {
    if (value != reduceMotion_) {
        reduceMotion_ = value;
        Q_EMIT changed();
    }
}

void CorvanaOnboardingShellState::setHasDismiss(bool value) {
    if (value != hasDismiss_) {
        hasDismiss_ = value;
        Q_EMIT changed();
    }
}

CorvanaOnboardingPager CorvanaOnboardingShellState::pager() const {
    return CorvanaOnboardingPager(pageCount_, page_);
}

QString CorvanaOnboardingShellState::positionLabel() const {
    const auto [number, total] = pager().position();
    return orbly::L10n::format(QStringLiteral("Page %lld of %lld"),
                               {orbly::FormatArg(qint64(number)), orbly::FormatArg(qint64(total))});
}

QString CorvanaOnboardingShellState::direction() const {
    return direction_ == CorvanaOnboardingPager::Direction::forward ? QStringLiteral("forward")
                                                                    : QStringLiteral("backward");
}

double CorvanaOnboardingShellState::insertionOffset() const {
    // Uses the direction of the last successful move in perform(); a fresh pager would report
    // forward, and a page set from outside leaves it as it was.
    return CorvanaOnboardingMotion::insertionOffset(direction_, reduceMotion_);
}

int CorvanaOnboardingShellState::transitionDuration() const {
    return animationParameters(CorvanaOnboardingMotion::curve(reduceMotion_)).durationMs;
}

QEasingCurve CorvanaOnboardingShellState::transitionEasing() const {
    return animationParameters(CorvanaOnboardingMotion::curve(reduceMotion_)).easing;
}

QString CorvanaOnboardingShellState::keyAction(const QString& key) const {
    using Key = CorvanaOnboardingPager::Key;
    // Left unset here because each branch that reaches the final return assigns it; the else
    // branch leaves early.
    Key parsed;
    if (key == QLatin1String("left")) {
        parsed = Key::leftArrow;
    } else if (key == QLatin1String("right")) {
        parsed = Key::rightArrow;
    } else if (key == QLatin1String("return")) {
        parsed = Key::returnKey;
    } else if (key == QLatin1String("escape")) {
        parsed = Key::escape;
    } else {
        return QStringLiteral("none");
    }
    return QString::fromLatin1(toString(pager().action(parsed)));
}

// Names other than the four handled here, "none" included, fall through without a signal, so a
// result of keyAction() can be passed straight in.
void CorvanaOnboardingShellState::perform(const QString& action) {
    // A local value: moving it changes neither page_ nor what pager() returns next.
    CorvanaOnboardingPager current = pager();
    if (action == QLatin1String("next") || action == QLatin1String("back")) {
        const bool moved = action == QLatin1String("next") ? current.advance() : current.retreat();
        if (!moved) {
            return;
        }
        // The direction first, so the entering page picks its side.
        if (current.direction != direction_) {
            direction_ = current.direction;
            Q_EMIT changed();
        }
        Q_EMIT pageRequested(static_cast<int>(current.page));
    } else if (action == QLatin1String("finish")) {
        Q_EMIT finishRequested();
    } else if (action == QLatin1String("dismiss")) {
        if (hasDismiss_) {
            Q_EMIT dismissRequested();
        } else {
            Q_EMIT finishRequested();
        }
    }
}

}  // namespace corvana
