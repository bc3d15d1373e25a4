// System observers (sleep, wake, full screen, menus, contrast) and the features' reports.
#include "app/shell/notch_controller.h"

#include "app/shell/morph_shape_item.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_panel.h"
#include "corvana/ui/desktop_appearance.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/log_categories.h"

#include <QQuickItem>

#include <algorithm>
#include <climits>
#include <cmath>

namespace orbly {

void NotchController::handleSleep() {
    if (isAsleep_) {
        return;
    }
    isAsleep_ = true;
    qCDebug(lcNotch) << "asleep";
    switchMirrorOff();
    if (featuresStarted_ && services_.features) {
        services_.features->systemWillSleep();
    }
    step(HoverEvent::reset());
    rootDropTargeted_ = false;
    shelfDropTargeted_ = false;
    dropTargeted_ = false;
    if (services_.basket) {
        services_.basket->hide();
    }
}

void NotchController::handleWake() {
    if (!isAsleep_) {
        screenParametersChanged();
        return;
    }
    isAsleep_ = false;
    qCDebug(lcNotch) << "awake";
    if (services_.timers) {
        services_.timers->checkDue();
    }
    if (services_.keepAwake && services_.keepAwake->state().hasExpired(env_.clock.now())) {
        services_.keepAwake->turnOff();
    }
    if (services_.calendar) {
        services_.calendar->refresh();
    }
    if (services_.center) {
        services_.center->syncModelActivities();
        services_.center->refreshReminderFeed(true);
        services_.center->publishEars();
    }
    if (featuresStarted_ && services_.features) {
        services_.features->systemDidWake();
    }
    screenParametersChanged();
}

void NotchController::scheduleFullScreenCheck(double delay) {
    // Held to what a timer can take.
    const double ms = std::isfinite(delay) ? std::clamp(std::round(delay * 1000), 0.0, double(INT_MAX)) : 0.0;
    pendingFullScreenCheck_.start(int(ms));
}

void NotchController::menuDidBeginTracking() {
    if (machine_.isOpen() && !machine_.pinned()) {
        step(HoverEvent::pin());
    }
}

void NotchController::menuDidEndTracking() {
    if (machine_.pinned()) {
        step(HoverEvent::unpin());
        handlePointerEvent(platform::PointerEventType::mouseMoved);
    }
}

void NotchController::accessibilityOptionsChanged() {
    if (env_.appearance) {
        NotchLook::shared().setIncreaseContrast(env_.appearance->increasedContrast());
    }
    if (panel_) {
        installRootView();
    }
}

// A new root view over the same view model: every colour is built anew.
void NotchController::installRootView() {
    if (!panel_ || !env_.engine) {
        return;
    }
    if (rootView_) {
        delete rootView_.data();
    }
    if (!nowPlayingCard_ && env_.makeNowPlayingCard) {
        nowPlayingCard_ = env_.makeNowPlayingCard(services_.nowPlaying.get(), *model_);
    }
    QVariantMap properties{{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(model_.get())},
                           {QStringLiteral("overlay"), QVariant::fromValue<QObject*>(&env_.actions.overlay())},
                           {QStringLiteral("actions"), QVariant::fromValue<QObject*>(&env_.actions)}};
    if (nowPlayingCard_) {
        properties.insert(QStringLiteral("cardModel"), QVariant::fromValue<QObject*>(nowPlayingCard_.get()));
    }
    if (!panelModels_) {
        panelModels_ = std::make_unique<QQmlPropertyMap>();
        for (const auto& [name, make] : env_.makePanelModels) {
            if (auto made = make ? make(services_, *model_) : nullptr) {
                panelModels_->insert(name, QVariant::fromValue<QObject*>(made.get()));
                panelModelObjects_.push_back(std::move(made));
            }
        }
        panelModels_->freeze();
    }
    properties.insert(QStringLiteral("panelModels"), QVariant::fromValue<QObject*>(panelModels_.get()));
    rootView_ = NotchHostingView::install(*panel_, *env_.engine, env_.rootView, properties);
    panel_->setOutlineItem(rootView_ ? rootView_->findChild<MorphShapeItem*>(QStringLiteral("notchFinish")) : nullptr);
}

void NotchController::setActivity(ActivitySource source, const std::optional<LiveActivity>& activity) {
    if (services_.center && services_.center->setBoardActivity(activity, source)) {
        services_.center->publishEars();
    }
    if (source == ActivitySource::callTranscript) {
        const bool shown = activity.has_value();
        if (shown != transcriptIndicatorShown_) {
            transcriptIndicatorShown_ = shown;
            checkFullScreen();
        }
    }
}

void NotchController::peek(const LiveActivity& activity, std::optional<double> seconds) {
    const double duration = seconds.value_or(activity.peekDuration());
    if (services_.center && services_.center->isSourceEnabled(activity.source()) && services_.center->onPeek) {
        services_.center->onPeek(activity, duration);
    }
}

}  // namespace orbly
