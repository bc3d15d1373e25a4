/*
 * Builds, shows and tears down the welcome window, and records in the settings that it was shown.
 * Both the delayed and the direct path end in `present`, which stores the flag, then either raises
 * the open window or builds a new one around the supplied view. Closing is noticed by an event
 * filter, which queues the teardown, so the window is not destroyed inside its own close event.
 * Listeners hear of the window both when it is built and after it is gone.
 */
#include "corvana/ui/onboarding/onboarding_presenter.h"

#include "corvana/ui/corvana_environment.h"
#include "kit/foundation/settings_store.h"

#include <QEvent>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

namespace corvana {

CorvanaOnboardingPresenter::CorvanaOnboardingPresenter(orbly::SettingsStore& settings, QString defaultsKey,
                                                       QString title, QSize size, MakeView makeView,
                                                       Options options, QObject* parent)
    : QObject(parent),
      settings_(settings),
      defaultsKey_(std::move(defaultsKey)),
      title_(std::move(title)),
      size_(size),
      makeView_(std::move(makeView)),
      options_(std::move(options)) {
    if (!options_.schedule) {
        options_.schedule = orbly::mainThreadTimerScheduler();
    }
}

CorvanaOnboardingPresenter::~CorvanaOnboardingPresenter() {
    // The filter goes first, so no event of the dying window reaches a half-destroyed presenter.
    if (window_) {
        window_->removeEventFilter(this);
    }
    // The content hangs in the window only as a visual child, which does not make the window its
    // owner, so it is deleted here, before the window member goes. If it is already gone the
    // pointer is null and nothing happens.
    delete content_.data();
}

bool CorvanaOnboardingPresenter::hasBeenShown() const {
    return settings_.boolValue(defaultsKey_);
}

void CorvanaOnboardingPresenter::presentIfNeeded(double seconds) {
    if (hasBeenShown()) {
        return;
    }
    // The timer may fire after the presenter is destroyed; the guarded pointer then reads null.
    QPointer<CorvanaOnboardingPresenter> self(this);
    options_.schedule(seconds, [self] {
        // It may have been shown meanwhile (the menu, a second launch).
        if (self && !self->hasBeenShown()) {
            self->present();
        }
    });
}

void CorvanaOnboardingPresenter::present() {
    // Before anything shows: a window closed at once, or an app that quits before it is
    // drawn, still counts as shown.
    settings_.setValue(defaultsKey_, true);
    settings_.flush();
    if (window_) {
        bringForward();
        return;
    }
    window_ = std::make_unique<QQuickWindow>();
    QQuickWindow& window = *window_;
    window.setTitle(title_);
    window.setFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                    Qt::WindowMinimizeButtonHint);
    // Not resizable: the window managers take equal minimum and maximum sizes as fixed.
    window.setMinimumSize(size_);
    window.setMaximumSize(size_);
    window.resize(size_);
    window.installEventFilter(this);

    // The view may keep the close callback longer than the window lives, so it holds a guarded
    // pointer.
    QPointer<QQuickWindow> weak(&window);
    QQuickItem* content = makeView_ ? makeView_([weak] {
        if (weak) {
            weak->close();
        }
    })
                                    : nullptr;
    if (content) {
        content_ = content;
        content->setParentItem(window.contentItem());
        content->setSize(QSizeF(size_));
    }
    // The window's tree follows the chosen theme and appearance.
    if (CorvanaEnvironment* environment = CorvanaEnvironment::of(window.contentItem())) {
        environment->setThemed(true);
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centres on the area left free by panels. For 1920 by 1040 at the origin the centre is
        // (959, 519), so a 600 by 400 window goes to (659, 319).
        window.setPosition(area.center() - QPoint(size_.width() / 2, size_.height() / 2));
    }
    // Listeners find `window()` set here, though it is not yet visible.
    Q_EMIT windowChanged();
    bringForward();
}

void CorvanaOnboardingPresenter::bringForward() {
    window_->show();
    window_->raise();
    window_->requestActivate();
}

bool CorvanaOnboardingPresenter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && window_ && watched == window_.get()) {
        // After the close has been handled: the window and its content go on the next turn.
        QPointer<CorvanaOnboardingPresenter> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self) {
                    self->dropWindow();
                }
            },
            Qt::QueuedConnection);
    }
    // The close event is only observed, never consumed, so the window goes on to close normally.
    return QObject::eventFilter(watched, event);
}

void CorvanaOnboardingPresenter::dropWindow() {
    // The window may be visible again by the time the queued call runs, for example when `present`
    // was called in between; it is then kept.
    if (!window_ || window_->isVisible()) {
        return;
    }
    window_->removeEventFilter(this);
    delete content_.data();
    // Moving empties `window_` first, so `window()` already returns null while the window is being
    // destroyed.
    std::unique_ptr<QQuickWindow> gone = std::move(window_);
    gone.reset();
    Q_EMIT windowChanged();
}

}  // namespace corvana
