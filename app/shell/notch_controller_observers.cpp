// System observers (sleep, wake, full screen, menus, contrast) and the features' reports.
#include "app/shell/notch_controller.h"

#include "app/shell/morph_shape_item.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_panel.h"
#include "corvana/ui/desktop_appearance.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/log_categories.h"
#include "app/shell/capture_shield.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/app_hide_list.h"
#include "kit/notch/orbly_defaults.h"
#include "platform/input/drag_pasteboard.h"
#include "platform/input/pointer_monitor.h"
#include "platform/observers/menu_tracking.h"
#include "platform/observers/system_events.h"
#include "platform/observers/workspace.h"

#include <QQmlPropertyMap>
#include <QQuickItem>

#include <algorithm>
#include <climits>
#include <cmath>

namespace orbly {

// Three signals lead here (willSleep, screensDidSleep, sessionDidResignActive), and one sleep can
// raise more than one of them. The flag lets the first do the work and makes the rest return at
// once. It is set before anything else, and checkFullScreen does nothing while it is set.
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
    // dropTargeted_ combines the other two, so all three are cleared together; a drag cut off by
    // sleep leaves no stale target behind.
    rootDropTargeted_ = false;
    shelfDropTargeted_ = false;
    dropTargeted_ = false;
    if (services_.basket) {
        services_.basket->hide();
    }
}

// Also reached from three signals. The first one after a sleep runs the full catch-up; a further
// one, or a wake with no sleep before it, only restarts the rebuild timers.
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
    // A keep-awake whose end passed during sleep is turned off here.
    if (services_.keepAwake && services_.keepAwake->state().hasExpired(env_.clock.now())) {
        services_.keepAwake->turnOff();
    }
    if (services_.calendar) {
        services_.calendar->refresh();
    }
    // The ears go out last, after the activities and the reminder feed have been told to update.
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

// Takes seconds and rounds to whole milliseconds: 0.4 gives 400. A negative delay becomes 0, and
// so does NaN or infinity, which std::clamp and the int cast could not handle.
void NotchController::scheduleFullScreenCheck(double delay) {
    // Held to what a timer can take.
    const double ms = std::isfinite(delay) ? std::clamp(std::round(delay * 1000), 0.0, double(INT_MAX)) : 0.0;
    // Starting a running QTimer restarts it, so at most one check is pending and the latest delay
    // wins: an activation (0.1 s) right after a space change (0.4 s) brings the check forward.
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
        // The pointer may have left the notch while the menu held it open. Replaying a move judges
        // it where it is now, without waiting for the next real one.
        handlePointerEvent(platform::PointerEventType::mouseMoved);
    }
}

void NotchController::accessibilityOptionsChanged() {
    if (env_.appearance) {
        // Must come before the new view is built, so that its items read the new contrast from the
        // start.
        look().setIncreaseContrast(env_.appearance->increasedContrast());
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
    // Deleted at once, not later, so the old and new views never exist side by side over the same
    // models. The QPointer turns null by itself.
    if (rootView_) {
        delete rootView_.data();
    }
    // The card is kept across view rebuilds, so a contrast change does not lose its state. If the
    // maker returns null, it is asked again at the next install.
    if (!nowPlayingCard_ && env_.makeNowPlayingCard) {
        nowPlayingCard_ = env_.makeNowPlayingCard(services_.nowPlaying.get(), *model_);
    }
    QVariantMap properties{{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(model_.get())},
                           {QStringLiteral("overlay"), QVariant::fromValue<QObject*>(&env_.actions.overlay())},
                           {QStringLiteral("actions"), QVariant::fromValue<QObject*>(&env_.actions)}};
    if (nowPlayingCard_) {
        properties.insert(QStringLiteral("cardModel"), QVariant::fromValue<QObject*>(nowPlayingCard_.get()));
    }
    // Unlike the card, these models are made in a single pass: once the map exists, a maker that
    // gave nothing is not asked again.
    if (!panelModels_) {
        panelModels_ = std::make_unique<QQmlPropertyMap>();
        for (const auto& [name, make] : env_.makePanelModels) {
            // An unset maker is skipped, since calling an empty std::function throws. In that
            // case, or when the maker returns null, the name stays out of the map.
            if (auto made = make ? make(services_, *model_) : nullptr) {
                // The map holds only a bare pointer; panelModelObjects_ owns the model and must
                // keep it as long as a view can read it.
                panelModels_->insert(name, QVariant::fromValue<QObject*>(made.get()));
                panelModelObjects_.push_back(std::move(made));
            }
        }
        // No names can be added after this, so every model has to be inserted in the loop above.
        panelModels_->freeze();
    }
    properties.insert(QStringLiteral("panelModels"), QVariant::fromValue<QObject*>(panelModels_.get()));
    rootView_ = NotchHostingView::install(*panel_, *env_.engine, env_.rootView, properties);
    // Needed after every install, because the previous outline item went away with the old view.
    // Without a view, or without an item of that name, the panel gets null.
    panel_->setOutlineItem(rootView_ ? rootView_->findChild<MorphShapeItem*>(QStringLiteral("notchFinish")) : nullptr);
}

void NotchController::setActivity(ActivitySource source, const std::optional<LiveActivity>& activity) {
    if (services_.center && services_.center->setBoardActivity(activity, source)) {
        services_.center->publishEars();
    }
    if (source == ActivitySource::callTranscript) {
        const bool shown = activity.has_value();
        // Only appearing or disappearing matters here; an update to a running transcript skips the
        // check. The flag is stored first because checkFullScreen reads it.
        if (shown != transcriptIndicatorShown_) {
            transcriptIndicatorShown_ = shown;
            checkFullScreen();
        }
    }
}

void NotchController::peek(const LiveActivity& activity, std::optional<double> seconds) {
    // Without a duration from the feature, the activity's own applies. A peek from a disabled
    // source is dropped silently.
    const double duration = seconds.value_or(activity.peekDuration());
    if (services_.center && services_.center->isSourceEnabled(activity.source()) && services_.center->onPeek) {
        services_.center->onPeek(activity, duration);
    }
}

// MARK: observers

void NotchController::installEventMonitors() {
    // One monitor sees the pointer over every window, ours included.
    monitors_.push_back(connect(&env_.pointer, &platform::PointerMonitor::pointerEvent, this,
                                [this](const platform::PointerEvent& event) { handlePointerEvent(event.type); }));
    monitors_.push_back(connect(&env_.pointer, &platform::PointerMonitor::scrollEvent, this,
                                [this](const platform::ScrollEvent& event) { handleSwipe(event); }));
    if (!env_.pointer.start()) {
        qCWarning(lcNotch) << "the notch cannot follow the pointer on this desktop";
    } else {
        qCDebug(lcNotch) << "following the pointer";
    }
    if (env_.drags) {
        // Both signals go through one loop variable, so their signatures must stay identical.
        for (auto signal : {&platform::DragPasteboard::changed, &platform::DragPasteboard::typesChanged}) {
            monitors_.push_back(connect(env_.drags, signal, this, &NotchController::handleDragNews));
        }
        if (!env_.drags->start()) {
            qCWarning(lcNotch) << "the notch cannot tell what is being dragged on this desktop";
        }
    }
}

void NotchController::installObservers() {
    observers_.push_back(connect(&env_.screens, &platform::ScreenService::screensChanged, this,
                                 &NotchController::screenParametersChanged));
    // The changed keys are ignored: defaultsChanged compares whole snapshots to find out what
    // matters.
    observers_.push_back(
        connect(&env_.settings, &SettingsStore::changed, this, [this](const QStringList&) { defaultsChanged(); }));
    if (env_.systemEvents) {
        using E = platform::SystemEvents;
        for (auto signal : {&E::willSleep, &E::screensDidSleep, &E::sessionDidResignActive}) {
            observers_.push_back(connect(env_.systemEvents, signal, this, &NotchController::handleSleep));
        }
        for (auto signal : {&E::didWake, &E::screensDidWake, &E::sessionDidBecomeActive}) {
            observers_.push_back(connect(env_.systemEvents, signal, this, &NotchController::handleWake));
        }
        env_.systemEvents->start();
    }
    if (env_.workspace) {
        // Checked at once and again 0.4 s later, so a window list that is still changing during
        // the switch gets a second look.
        observers_.push_back(connect(env_.workspace, &platform::Workspace::activeSpaceDidChange, this, [this] {
            checkFullScreen();
            scheduleFullScreenCheck(0.4);
        }));
        observers_.push_back(connect(env_.workspace, &platform::Workspace::didActivateApplication, this,
                                     [this] { scheduleFullScreenCheck(0.1); }));
        if (!env_.workspace->start()) {
            qCWarning(lcNotch) << "the notch cannot see the windows in front on this desktop";
        }
    }
    if (env_.menus) {
        observers_.push_back(
            connect(env_.menus, &platform::MenuTracking::began, this, &NotchController::menuDidBeginTracking));
        observers_.push_back(
            connect(env_.menus, &platform::MenuTracking::ended, this, &NotchController::menuDidEndTracking));
        env_.menus->start();
    }
    if (env_.appearance) {
        // The signal reports only later changes, so the starting value is read here.
        look().setIncreaseContrast(env_.appearance->increasedContrast());
        observers_.push_back(connect(env_.appearance, &corvana::DesktopAppearance::changed, this, [this] {
            // Rebuilding the view is costly, so a change that leaves the contrast as it was is
            // ignored.
            if (env_.appearance->increasedContrast() != look().increaseContrast()) {
                accessibilityOptionsChanged();
            }
        }));
    }
}

// Nothing is rebuilt here. The cached descriptors are dropped so the next reader describes the
// current screens, and both timers restart, so a burst of changes keeps pushing the rebuild back.
void NotchController::screenParametersChanged() {
    displayDescriptors_.reset();
    pendingRebuild_.start();
    pendingLateRebuild_.start();
}

void NotchController::defaultsChanged() {
    const ControllerSettings fresh = readSettings();
    if (lastSettings_ && *lastSettings_ == fresh) {
        return;
    }
    const std::optional<ControllerSettings> previous = lastSettings_;
    // Stored before apply, so a settings change raised while applying is compared with the new
    // values instead of being applied twice.
    lastSettings_ = fresh;
    apply(fresh, previous);
    // Each block runs only for the settings it depends on: switching hideInFullScreen alone skips
    // the rebuild and goes to the full-screen check. With no previous settings, all three run. The
    // rebuild precedes the check, which needs a panel and its geometry.
    if (!previous || !(previous->displays == fresh.displays) || previous->panelSize != fresh.panelSize) {
        rebuildPanels();
    }
    if (!previous || previous->hideInFullScreen != fresh.hideInFullScreen ||
        !(previous->hiddenApps == fresh.hiddenApps)) {
        checkFullScreen();
    }
    if (!previous || previous->showInCaptures != fresh.showInCaptures) {
        env_.shield.refresh();
    }
}

void NotchController::checkFullScreen() {
    if (!panel_ || !model_->geometry() || isAsleep_) {
        return;
    }
    // A shown transcript overrides both the hide list and full screen: a hidden panel comes back,
    // and shouldHidePanel is not consulted.
    if (transcriptIndicatorShown_) {
        if (hiddenForFullScreen_) {
            hiddenForFullScreen_ = false;
            orderPanelFront();
            updateMousePassThrough(pointerLocation());
        } else {
            orderPanelFront();
        }
        return;
    }
    const bool hide = shouldHidePanel();
    qCDebug(lcNotch) << "full screen check:" << (hide ? "hide" : "show");
    // With no change of state, a visible panel is still brought to the front again, while a hidden
    // one is left alone.
    if (hide == hiddenForFullScreen_) {
        if (!hide) {
            orderPanelFront();
        }
        return;
    }
    hiddenForFullScreen_ = hide;
    if (hide) {
        switchMirrorOff();
        // The hover machine is reset before the panel goes, so the notch does not come back open
        // later.
        step(HoverEvent::reset());
        panel_->orderOut();
    } else {
        orderPanelFront();
        // The pointer may have moved while the panel was hidden, so pass-through is worked out
        // again from its current place.
        updateMousePassThrough(pointerLocation());
    }
}

// The hide list is asked first and applies even when hideInFullScreen is off. After that, anything
// unknown (no host screen, no workspace, no window list) means the panel stays visible.
bool NotchController::shouldHidePanel() {
    const AppHideList hidden = settingsNow().hiddenApps;
    const std::optional<platform::RunningApplication> front =
        env_.workspace ? env_.workspace->frontmostApplication() : std::nullopt;
    // An empty bundle ID counts as no ID, so it is not compared with the hide list as if it were a
    // name.
    const std::optional<QString> frontBundleID =
        front && !front->identity.bundleID.isEmpty() ? std::optional<QString>(front->identity.bundleID) : std::nullopt;
    if (NotchPanelVisibility::hidesFrontmostApp(frontBundleID, env_.bundleID, hidden)) {
        return true;
    }
    if (!env_.settings.boolValue(QString(OrblyDefaults::hideInFullScreen)) || !screen_ || !env_.workspace) {
        return false;
    }
    const auto windows = env_.workspace->windowList();
    if (!windows) {
        return false;
    }
    // A window covers the display in full screen when it asked the desktop for full
    // screen and its bounds say so: a maximised window on a desktop without a top panel
    // has the same bounds.
    std::vector<WindowSnapshot> snapshots;
    for (const auto& window : *windows) {
        if (window.fullScreen) {
            snapshots.push_back(window.snapshot);
        }
    }
    const std::vector<platform::ScreenInfo> screens = env_.screens.screens();
    const double primaryHeight = screens.empty() ? screen_->frame.height : screens.front().frame.height;
    const ScreenMetrics metrics = screenMetrics(*screen_);
    return FullScreenDetector::isFullScreen(snapshots, env_.processID, front ? front->pid : std::nullopt,
                                            screen_->frame, primaryHeight, metrics.safeAreaTop,
                                            metrics.menuBarHeight);
}

// MARK: host operations

void NotchController::open(std::optional<NotchTab> tab, bool focus) {
    if (!isUsable()) {
        env_.beep();
        return;
    }
    if (!machine_.isOpen()) {
        // Stored before the step, which can open the notch within the same call. A request without
        // a tab also overwrites one left from earlier.
        pendingTab_ = tab;
        step(HoverEvent::summon());
    } else if (tab) {
        // An alert gives way only when a tab was asked for; opening an already open notch without
        // one leaves the alert up.
        if (model_->timerAlert()) {
            model_->setTimerAlert(nullptr);
            model_->onDismissAlert();
        }
        model_->setTab(*tab);
    }
    // Asked again after the step, because a summon need not have opened the notch.
    if (focus && machine_.isOpen() && panel_) {
        panel_->makeKey();
        env_.actions.overlay().requestFocus();
    }
}

void NotchController::dismiss() {
    // The alert is cleared from the model before the callback runs, so the callback already sees
    // it gone.
    if (model_->timerAlert()) {
        model_->setTimerAlert(nullptr);
        model_->onDismissAlert();
    }
    step(HoverEvent::dismiss());
}

}  // namespace orbly
