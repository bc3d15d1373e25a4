#pragma once

#include "app/shell/notch_services.h"
#include "kit/foundation/main_thread.h"
#include "kit/notch/coach_mark.h"
#include "kit/notch/notch_message.h"
#include "kit/notch/notch_presentation.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace orbly {

class FeatureBus;
class NotchViewModel;
class SettingsStore;

namespace onboarding {

// The first-use tour of the notch: feeds the tour's reducer with what happens in the notch,
// stores the reached step and shows the step's tips as notch messages. Nothing shows before
// the welcome window was shown, while it is open, or while call mode is on. One per app
// (the notch's `coach` slot); main thread only.
class CoachController : public QObject, public orbly::CoachController {
    Q_OBJECT
public:
    struct Environment {
        SettingsStore* settings = nullptr;
        // Call mode and the shelf's item count; null: neither is ever seen.
        FeatureBus* bus = nullptr;
        // Every wait; by default precise single-shot timers.
        MainThreadScheduler schedule;
        // The welcome window: whether it was ever shown, and whether it is on screen now.
        std::function<bool()> hasBeenShown;
        std::function<bool()> isOnboardingVisible;
        // The notch: shows a message, and pulses the outline once.
        std::function<void(const NotchMessage&)> showMessage;
        std::function<void()> pulse;
    };

    static constexpr double startDelay = 1.5;
    static constexpr double windowClosedDelay = 0.8;
    static constexpr double collapsedDelay = 0.6;
    static constexpr double secondGestureTipDelay = 4.8;
    static constexpr double hoverTipSeconds = 8;
    static constexpr double firstGestureTipSeconds = 4.5;
    static constexpr double secondGestureTipSeconds = 4;

    explicit CoachController(Environment environment, QObject* parent = nullptr);
    ~CoachController() override;

    // Starts the tour for the notch's view model, once; later calls do nothing.
    void start(NotchViewModel& model);
    // Feeds one event to the tour (ignored once it is done, and before start).
    void send(CoachEvent event) override;
    // Decides whether the tour runs and shows the current step's tip.
    void evaluate();

    const CoachState& state() const { return state_; }
    bool isRunning() const { return isRunning_; }
    bool tipPending() const { return tipPending_; }
    bool hasStarted() const { return started_; }

    // The empty shelf's drop card: shown while the tour runs at its drop step and the shelf
    // has no items; its hint is the drop step's tip.
    bool showsDropCard() const;
    QString dropHint() const;

Q_SIGNALS:
    void stateChanged();
    void isRunningChanged();
    void showsDropCardChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void observe();
    void stopObserving();
    void presentationChanged();
    void shelfCountChanged(int count);
    void showShelfTab();
    void showHoverTip();
    void showGestureTips();
    void setRunning(bool running);
    void writeStep();
    bool callModeActive() const;
    bool isCollapsed() const;
    void later(double seconds, void (CoachController::*task)());
    void refreshDropCard();

    Environment env_;
    QPointer<NotchViewModel> model_;
    bool started_ = false;
    CoachState state_{CoachStep::done, 0, true};
    bool isRunning_ = false;
    int shelfCount_ = 0;
    bool shownHoverPeek_ = false;
    bool tipPending_ = false;
    // The last values seen, so repeats are ignored.
    NotchPresentation lastPresentation_ = NotchPresentation::collapsed;
    bool lastShelfEnabled_ = true;
    std::vector<QMetaObject::Connection> observations_;
    bool watchingWindows_ = false;
    bool showsDropCard_ = false;
};

}  // namespace onboarding
}  // namespace orbly
