#pragma once

#include "kit/foundation/main_thread.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QQuickItem;
class QQuickWindow;

namespace orbly {
class SettingsStore;
}

namespace corvana {

// Shows the welcome window once per user: a flag in the settings store remembers that it
// was shown. It shows it after a delay at launch when it never was, again on request, and
// raises an open window instead of making a second. Closing drops the window and its
// content; the next showing builds both anew. Main thread only.
class CorvanaOnboardingPresenter : public QObject {
    Q_OBJECT
public:
    // Builds the window's content; `close` closes the window as its close button does
    // (nothing once it is gone). The presenter owns the returned item.
    using MakeView = std::function<QQuickItem*(std::function<void()> close)>;

    struct Options {
        // Runs the delayed showing; by default a precise single-shot timer.
        orbly::MainThreadScheduler schedule;
    };

    CorvanaOnboardingPresenter(orbly::SettingsStore& settings, QString defaultsKey, QString title, QSize size,
                               MakeView makeView, Options options = {}, QObject* parent = nullptr);
    ~CorvanaOnboardingPresenter() override;

    // The stored flag; a missing value counts as false.
    bool hasBeenShown() const;
    // After `seconds`, shows the window when it was never shown (asked again then).
    void presentIfNeeded(double seconds);
    // Sets the flag first, then shows the window or brings the open one forward.
    void present();

    // The window while it exists.
    QQuickWindow* window() const { return window_.get(); }
    const QString& defaultsKey() const { return defaultsKey_; }

Q_SIGNALS:
    // The window appeared or went.
    void windowChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bringForward();
    void dropWindow();

    orbly::SettingsStore& settings_;
    QString defaultsKey_;
    QString title_;
    QSize size_;
    MakeView makeView_;
    Options options_;
    std::unique_ptr<QQuickWindow> window_;
    QPointer<QQuickItem> content_;
};

}  // namespace corvana
