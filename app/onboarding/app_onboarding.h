#pragma once

#include "app/onboarding/onboarding_content.h"
#include "kit/foundation/main_thread.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QQmlEngine;
class QQuickItem;

namespace corvana {
class CorvanaOnboardingPresenter;
}

namespace orbly {

namespace platform {
class EdsReachability;
class Platform;
}

namespace onboarding {

// The app's welcome window: one presenter for the app's life under "orbly.onboardingShown",
// whose content is CorvanaUI's welcome view over the app's texts and permission rows.
// Main thread only.
class AppOnboarding : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Without an engine the window gets an empty content item (tests of the logic).
        QQmlEngine* engine = nullptr;
        // Runs the delayed showing; by default a precise single-shot timer.
        MainThreadScheduler schedule;
        // Whether Evolution Data Server answers; by default its registry pinged on the
        // session bus, asked when this is made before a first showing (so the answer is in
        // by the window) and at every probe of the rows.
        std::shared_ptr<platform::EdsReachability> eds;
    };

    AppOnboarding(platform::Platform& platform, Options options, QObject* parent = nullptr);
    ~AppOnboarding() override;

    corvana::CorvanaOnboardingPresenter& presenter() { return *presenter_; }
    // What the view's model reads on every probe.
    PermissionSources sources() const;

private:
    QQuickItem* makeView(std::function<void()> close);

    platform::Platform& platform_;
    Options options_;
    std::unique_ptr<corvana::CorvanaOnboardingPresenter> presenter_;
};

// Runs the presenter's close when the view asks to finish.
class FinishRelay : public QObject {
    Q_OBJECT
public:
    FinishRelay(std::function<void()> close, QObject* parent) : QObject(parent), close_(std::move(close)) {}
public Q_SLOTS:
    void finish() {
        if (close_) {
            close_();
        }
    }

private:
    std::function<void()> close_;
};

}  // namespace onboarding
}  // namespace orbly
