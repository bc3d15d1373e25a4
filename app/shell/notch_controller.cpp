/*
 * Runs the notch by feeding events to a hover state machine and carrying each change of
 * presentation to the view model, the panel and the services. step() is the centre: it passes an
 * event and the uptime to machine_, rearms the one deadline timer and lets applyPresentation() act
 * on the difference. start() connects the callbacks before it starts services, panels and
 * monitors; teardown() silences the inputs first and saves the stores last. Settings come in as
 * snapshots through apply(), sleep and lock state through applyActivityGate(), and both decide
 * whether the clipboard is captured. Services may be absent, hence the many null checks.
 */
#include "app/shell/notch_controller.h"

#include "app/shell/activity_hit_zones.h"
#include "app/shell/capture_shield.h"
#include "app/shell/feature_bus.h"
#include "app/shell/feature_hub.h"
#include "app/shell/hot_key_center.h"
#include "app/shell/notch_panel.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/app_hide_list.h"
#include "kit/notch/orbly_defaults.h"
#include "kit/notch/panel_appearance.h"
#include "platform/panel/panel_window_system.h"
#include "platform/input/drag_pasteboard.h"
#include "platform/input/pointer_monitor.h"
#include "platform/observers/menu_tracking.h"
#include "platform/observers/system_events.h"
#include "platform/observers/workspace.h"
#include "app/shell/notch_look.h"
#include "corvana/ui/desktop_appearance.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMetaObject>
#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QQuickItem>

#include <algorithm>
#include <climits>
#include <cmath>
#include <unistd.h>

namespace orbly {

namespace {

// Delays given to the state machine are in seconds, like the uptime it is driven with; the names
// ending in Ms are QTimer milliseconds.
constexpr double collapseDelay = 0.12;
constexpr double earPeekDelay = 0.08;
constexpr int rebuildDelayMs = 200;
constexpr int lateRebuildDelayMs = 1500;
constexpr double timerAlertSeconds = 6;

}  // namespace

// One provider for the whole process, created on first use and returned by reference so that it
// can be replaced. Until a controller starts it answers null, so callers must expect that.
std::function<QQuickItem*()>& notchHostViewProvider() {
    static std::function<QQuickItem*()> provider = [] { return static_cast<QQuickItem*>(nullptr); };
    return provider;
}

QQuickItem* NotchController::rootView() const {
    return rootView_;
}

// A look given in the environment wins over the one belonging to the QML engine.
NotchLook& NotchController::look() const {
    return env_.look ? *env_.look : NotchLook::of(env_.engine);
}

// Builds the model and fills in missing parts of the environment, but connects no service
// callbacks; that waits for start(). The timing given to machine_ in the initializer list is
// replaced from the settings further down.
NotchController::NotchController(NotchEnvironment environment, NotchServices services, QObject* parent)
    : QObject(parent),
      env_(std::move(environment)),
      services_(std::move(services)),
      machine_(HoverTiming(0.15, collapseDelay, true, earPeekDelay)),
      intent_(0.12),
      swipe_(36, 1.4),
      jiggle_(4, 24, 0.7) {
    // The model gets plain pointers and does not own the services, so services_ must keep them
    // alive for as long as the model uses them.
    NotchViewModel::Services tabsServices;
    tabsServices.shelf = services_.shelf.get();
    tabsServices.battery = services_.battery.get();
    tabsServices.nowPlaying = services_.nowPlaying.get();
    tabsServices.calendar = services_.calendar.get();
    tabsServices.timers = services_.timers.get();
    tabsServices.mirror = services_.mirror.get();
    tabsServices.clipboard = services_.clipboard.get();
    tabsServices.scratchpad = services_.scratchpad.get();
    tabsServices.look = &look();
    model_ = std::make_unique<NotchViewModel>(tabsServices);
    if (services_.center) {
        services_.center->attachModel(*model_);
    }
    // A feature hub exists after this block in any case. ownBus_ is filled exactly when the
    // environment brings no bus, which is when the fallback below dereferences it.
    if (!services_.features) {
        if (!env_.bus) {
            ownBus_ = std::make_unique<FeatureBus>();
        }
        services_.features = std::make_unique<FeatureHub>(FeatureHub::makeFeatures(env_.featureTypes), env_.bus ? *env_.bus : *ownBus_);
    }

    const SettingsStore& s = env_.settings;
    // Minimal mode is passed inverted, in the same way as apply() does on later changes.
    machine_ = HoverStateMachine(HoverTiming(s.doubleValue(QString(OrblyDefaults::hoverDelay)), collapseDelay,
                                             !s.boolValue(QString(OrblyDefaults::minimalMode)), earPeekDelay));

    // Single shot, because scheduleDeadline() arms it anew after every step. Precise, because the
    // waits are short: 0.08 s for an ear peek and 0.12 s for a collapse.
    deadlineTimer_.setSingleShot(true);
    deadlineTimer_.setTimerType(Qt::PreciseTimer);
    connect(&deadlineTimer_, &QTimer::timeout, this, &NotchController::deadlineFired);
    // Both timers end in rebuildPanels(), 200 ms and 1500 ms after being started. As separate
    // timers, either can be restarted without moving the other.
    for (auto [timer, ms] : {std::pair{&pendingRebuild_, rebuildDelayMs}, {&pendingLateRebuild_, lateRebuildDelayMs}}) {
        timer->setSingleShot(true);
        timer->setInterval(ms);
        connect(timer, &QTimer::timeout, this, &NotchController::rebuildPanels);
    }
    // The watchdog may run 50 ms late.
    watchdog_.setTimerType(Qt::CoarseTimer);
    connect(&watchdog_, &QTimer::timeout, this, &NotchController::watchdogFired);
    pendingFullScreenCheck_.setSingleShot(true);
    connect(&pendingFullScreenCheck_, &QTimer::timeout, this, &NotchController::checkFullScreen);
    if (!env_.openURL) {
        env_.openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    }
    // Zero stands for "not given" and is replaced by the id of the running process.
    if (env_.processID == 0) {
        env_.processID = std::int32_t(::getpid());
    }
}

NotchController::~NotchController() {
    // Only a started controller has installed a provider, so one that never started leaves the
    // current provider alone.
    if (notchHostViewProvider() && started_) {
        notchHostViewProvider() = [] { return static_cast<QQuickItem*>(nullptr); };
    }
    // Without a teardown the center stops as it is destroyed, after the view model, which its
    // companions (the mail-code card) still read while they stop.
    if (started_ && teardownCount_ == 0 && services_.center) {
        services_.center->stop();
    }
}

// MARK: start and teardown

void NotchController::start() {
    // A second call must not connect and start everything again. teardown() leaves the flag set,
    // so a start() after it returns here as well.
    if (started_) {
        return;
    }
    started_ = true;
    QPointer<NotchController> self(this);
    // Wraps a callback so that it does nothing once the controller is gone; the services that hold
    // it may be kept alive longer. The wrapper returns nothing, so it suits only callbacks without
    // a result.
    const auto weak = [self](auto fn) {
        return [self, fn](auto&&... args) {
            if (self) {
                fn(*self, std::forward<decltype(args)>(args)...);
            }
        };
    };

    model_->onDropTargetChanged = weak([](NotchController& c, bool v) { c.setRootDropTargeted(v); });
    if (services_.shelf) {
        services_.shelf->onDropTargetChanged = weak([](NotchController& c, bool v) { c.setShelfDropTargeted(v); });
    }
    // Pinning goes through the state machine like any other event, so the deadline and the
    // presentation follow from step().
    model_->onPinChanged = weak([](NotchController& c, bool pinned) {
        c.step(pinned ? HoverEvent::pin() : HoverEvent::unpin());
    });
    model_->onDismissAlert = weak([](NotchController& c) { c.step(HoverEvent::dismissAlert()); });
    model_->onOpenPanelAction = weak([](NotchController& c) { c.env_.actions.perform(NotchCommand::openPanel(std::nullopt)); });
    model_->onClosePanelAction = weak([](NotchController& c) {
        // Readiness is tested here because dismiss() is called directly; the open action above
        // gets the same test inside perform().
        if (c.env_.actions.isReady()) {
            c.dismiss();
        }
    });
    // "Quick Palette" toggles the palette as its hot key does.
    model_->onQuickPaletteAction = weak([](NotchController& c) { c.handleHotKey(HotKeyTarget::palette()); });
    if (services_.clipboard) {
        services_.clipboard->onRequestCollapse = weak([](NotchController& c) { c.step(HoverEvent::dismiss()); });
    }
    if (services_.timers) {
        services_.timers->onFinished = weak([](NotchController& c, std::shared_ptr<const CountdownTimer> timer) {
            c.handleTimerFinished(std::move(timer));
        });
    }
    if (services_.shelf) {
        services_.shelf->onAdded = weak([](NotchController& c, const std::vector<QUuid>& added) {
            // With several items added at once the last one gets the focus; an empty list leaves
            // the focus where it was.
            if (!added.empty()) {
                c.model_->setShelfFocus(added.back());
            }
        });
    }
    notchHostViewProvider() = [self]() -> QQuickItem* {
        // Looks at panel_ on each call, so it follows whatever panel exists at that moment and
        // gives null when there is none.
        return self && self->panel_ ? self->panel_->contentItem() : nullptr;
    };
    if (services_.center) {
        services_.center->onEarsChanged = weak([](NotchController& c, const EarLayout& ears) {
            c.handleEarsChanged(ears);
        });
        services_.center->onPeek = weak([](NotchController& c, const LiveActivity& a, double seconds) {
            c.showPeek(a, seconds);
        });
        // Written out because weak() cannot return a value. Without a controller the answer is
        // yes.
        services_.center->allowsPeek = [self](const LiveActivity& a) { return !self || self->peekAllowed(a); };
    }
    if (services_.battery) {
        services_.battery->onTransition = weak([](NotchController& c, const PowerTransitionEvent& event) {
            if (c.services_.center) {
                c.services_.center->handlePowerTransition(event);
            }
        });
    }
    if (env_.hotKeys) {
        env_.hotKeys->onPress = weak([](NotchController& c, const HotKeyTarget& target) { c.handleHotKey(target); });
    }
    attachActions();
    // The callbacks above are set before the battery and the center start, so a change reported
    // during their start already reaches the controller. The activity gate below keeps the same
    // order.
    if (services_.battery) {
        services_.battery->start();
    }
    if (services_.center) {
        services_.center->start();
    }
    if (services_.activityGate) {
        services_.activityGate->onChange = weak([](NotchController& c) { c.applyActivityGate(); });
        services_.activityGate->start();
    }
    if (services_.keepAwake) {
        services_.keepAwake->onStateChanged = weak([](NotchController& c) {
            const bool on = c.services_.keepAwake->state().isOn;
            // The state can change without switching between on and off; only a switch matters to
            // the ears.
            if (c.keepAwakeOn_ == on) {
                return;
            }
            c.keepAwakeOn_ = on;
            // Runs after the current event and is dropped if the controller is destroyed first.
            // updateEarsVisible() reads the state again, so two quick switches settle on the last
            // one.
            QMetaObject::invokeMethod(
                &c, [&c] { c.updateEarsVisible(); }, Qt::QueuedConnection);
        });
    }

    lastSettings_ = readSettings();
    // Without a previous snapshot, the hot keys and ear sources count as changed and are set. The
    // feature hub is skipped, since it is only told about a difference between two snapshots.
    apply(*lastSettings_, std::nullopt);
    applyActivityGate();
    // The default tab is known only after apply() has handed the tabs to the model, and it is set
    // before the panels are built.
    model_->assignTab(model_->tabs().defaultTab);
    rebuildPanels();
    installEventMonitors();
    installObservers();
    if (services_.screenshots) {
        services_.screenshots->start();
    }
    startFeatures();
}

// Inputs go first: monitors, observers and timers are silenced before the services stop, so none
// of them can start a step halfway through. The count tells the destructor that the center has
// already been stopped.
void NotchController::teardown() {
    ++teardownCount_;
    for (const auto& connection : monitors_) {
        disconnect(connection);
    }
    monitors_.clear();
    env_.pointer.stop();
    for (const auto& connection : observers_) {
        disconnect(connection);
    }
    observers_.clear();
    deadlineTimer_.stop();
    pendingRebuild_.stop();
    pendingLateRebuild_.stop();
    watchdog_.stop();
    pendingFullScreenCheck_.stop();
    if (env_.systemEvents) {
        env_.systemEvents->stop();
    }
    if (env_.workspace) {
        env_.workspace->stop();
    }
    if (env_.menus) {
        env_.menus->stop();
    }
    if (env_.drags) {
        env_.drags->stop();
    }
    switchMirrorOff();
    if (services_.features) {
        services_.features->stop();
    }
    if (services_.nowPlaying) {
        services_.nowPlaying->stop();
    }
    if (services_.activityGate) {
        services_.activityGate->stop();
    }
    if (services_.keepAwake) {
        services_.keepAwake->turnOff();
        // Cleared after turnOff(), so the switch to off can still reach the callback.
        services_.keepAwake->onStateChanged = nullptr;
    }
    disconnect(callModeSink_);
    if (services_.center) {
        services_.center->stop();
    }
    if (services_.basket) {
        services_.basket->hide();
    }
    if (services_.screenshots) {
        services_.screenshots->stop();
    }
    // Saving comes last, when the sources that could still change these stores have been stopped.
    if (services_.shelf) {
        services_.shelf->save();
    }
    if (services_.clipboard) {
        services_.clipboard->shutdown();
    }
    if (services_.scratchpad) {
        services_.scratchpad->flush();
    }
    if (services_.timers) {
        services_.timers->flush();
    }
}

// MARK: settings

const ControllerSettings& NotchController::settingsNow() {
    // Normally the snapshot applied last. Before the first apply(), the settings are read into a
    // member so that the returned reference stays valid; the next such call overwrites it.
    if (lastSettings_) {
        return *lastSettings_;
    }
    freshSettings_ = readSettings();
    return *freshSettings_;
}

ControllerSettings NotchController::readSettings() {
    return ControllerSettings::read(env_.settings, currentDisplayPreferences());
}

void NotchController::apply(const ControllerSettings& s, const std::optional<ControllerSettings>& previous) {
    // The collapse delay is carried over from the running machine; only the hover delay and
    // minimal mode come from the settings.
    machine_.setTiming(HoverTiming(s.delay, machine_.timing().collapseDelay(), !s.minimal, earPeekDelay));

    // The panel shows the tabs in the user's jar order.
    const TabPreferences tabs = s.jars.tabPreferences(s.defaultTab.value_or(NotchTab::home));
    model_->setTabs(tabs);
    model_->setJars(s.jars);
    // The tab being shown may just have been hidden by the new settings; the default tab then
    // takes its place.
    if (!contains(tabs.visible, model_->tab())) {
        model_->setTab(tabs.defaultTab);
    }

    const bool mirrorShown = s.jars.isEnabled(Jar::mirror);
    model_->setShowMirrorButton(mirrorShown);
    // Without the jar there is no button left to switch the mirror off, so it must not stay on.
    if (!mirrorShown) {
        switchMirrorOff();
    }

    const ActivityGateState gate = services_.activityGate ? services_.activityGate->state() : ActivityGateState();
    if (services_.clipboard) {
        // Capture needs the clipboard tab and all four pause flags clear. applyActivityGate()
        // computes the same condition; the two must stay alike, or the result would depend on
        // which ran last.
        const bool capture = s.jars.showsTab(NotchTab::clipboard) && !gate.systemAsleep && !gate.screenLocked &&
                             !gate.displayAsleep && !gate.sessionInactive;
        services_.clipboard->applyPreferences(s.clipboardHistory, s.clipboardPersist, s.clipboardRetention, capture);
    }

    const bool wanted = ActivityGateState::wantsNowPlaying(s.jars);
    if (services_.activityGate) {
        // Only records the wish. Starting and stopping now playing is left to applyActivityGate(),
        // which weighs it against sleep and lock.
        services_.activityGate->update([wanted](ActivityGateState& state) { state.nowPlayingWanted = wanted; });
    }

    if (services_.center) {
        // Compared before the new value is set; afterwards the two would always be equal and the
        // ears would not be published again.
        const bool changed = services_.center->minimal() != s.minimal;
        services_.center->setMinimal(s.minimal);
        if (changed) {
            services_.center->publishEars();
        }
        if (!previous || previous->jars.earSources() != s.jars.earSources()) {
            services_.center->setJarSources(s.jars.earSources());
            services_.center->applySettings();
        }
    }

    if (previous && !(previous->jars == s.jars) && services_.features) {
        services_.features->apply(s.jars);
    }

    if (env_.hotKeys && (!previous || !(previous->hotKeys == s.hotKeys))) {
        // The new map is stored even while the hot keys are suspended, but apply() is left out, so
        // a suspension is not ended by a settings change.
        env_.hotKeys->map = s.hotKeys;
        if (!env_.hotKeys->suspended) {
            env_.hotKeys->apply();
        }
    }

    if (!s.jiggleBasket && services_.basket) {
        services_.basket->hide();
    }
}

// MARK: hover step

void NotchController::step(HoverEvent event) {
    ++stepCount_;
    // Read before the event is handled, since applyPresentation() needs the old value to see
    // whether anything changed.
    const NotchPresentation previous = machine_.presentation();
    machine_.handle(event, env_.clock.uptime());
    scheduleDeadline();
    applyPresentation(previous);
}

// One timer serves all deadlines: it is stopped first, and it stays stopped when the machine has
// nothing to wait for.
void NotchController::scheduleDeadline() {
    deadlineTimer_.stop();
    const std::optional<double> deadline = machine_.nextDeadline();
    if (!deadline) {
        return;
    }
    double interval = *deadline - env_.clock.uptime();
    // A deadline already past, or a NaN, becomes 1 ms. The tick then arrives through the event
    // loop and not from inside the current step.
    if (!(interval > 0.001)) {
        interval = 0.001;
    }
    // Held to what a timer can take, so a far or infinite deadline cannot overflow it.
    const double ms = std::min(std::ceil(interval * 1000), double(INT_MAX));
    // The interval was rounded up so that the tick does not come before its deadline: 0.1192 s
    // left gives 120 ms.
    deadlineTimer_.start(int(ms));
}

// The pointer is evaluated before the tick, so the machine has heard about its present position
// when the deadline takes effect.
void NotchController::deadlineFired() {
    handlePointerMoved();
    step(HoverEvent::tick());
}

// Acts only on a real change. Opening and leaving the expanded state have their own branches;
// other changes, such as collapsed to live activity, touch just the model, the watchdog and the
// mouse pass-through.
void NotchController::applyPresentation(NotchPresentation previous) {
    const NotchPresentation current = machine_.presentation();
    if (current == previous) {
        return;
    }
    // The peek is cleared before the presentation is set, so whoever reacts to the new
    // presentation does not find an old peek. showPeek() is the counterpart and sets its peek
    // before the step.
    if (current != NotchPresentation::liveActivity) {
        model_->setPeek(std::nullopt);
    }
    model_->setPresentation(current);
    qCDebug(lcNotch).noquote() << "presentation" << model_->presentationName();
    // Skipped while now playing is not running; applyActivityGate() makes up for it if the service
    // starts with the panel already open.
    if (nowPlayingRunning_ && services_.nowPlaying) {
        services_.nowPlaying->setActive(current == NotchPresentation::expanded);
    }
    updateWatchdog();
    if (current == NotchPresentation::expanded) {
        // Above whatever was stacked over the notch meanwhile.
        if (!hiddenForFullScreen_) {
            orderPanelFront();
        }
        const TabPreferences& tabs = model_->tabs();
        // A drag comes first and shows the shelf. A timer alert comes next, and leaves the tab
        // alone when the Timers tab is hidden. Only then does a requested tab count, or else the
        // default.
        if (machine_.dragInside()) {
            model_->setTab(NotchTab::shelf);
        } else if (model_->timerAlert()) {
            if (contains(tabs.visible, NotchTab::timers)) {
                model_->setTab(NotchTab::timers);
            }
        } else {
            model_->setTab(pendingTab_.value_or(tabs.defaultTab));
        }
        // Cleared in every case, so a request overruled by a drag or an alert does not surface at
        // the next opening.
        pendingTab_.reset();
        intent_.reset();
        qCDebug(lcNotch).noquote() << "opened on tab" << model_->tabName() << "of" << TabPreferences::visibleText(tabs.visible);
        if (services_.calendar) {
            services_.calendar->setPanelVisible(contains(tabs.visible, NotchTab::calendar));
        }
        look().performHaptic(platform::HapticPattern::alignment);
        if (services_.activityGate) {
            // An opened panel is taken as a sign that someone is using the session: the four pause
            // flags are cleared, so they no longer hold back now playing or clipboard capture. The
            // wish for now playing itself is left as it is.
            services_.activityGate->update([](ActivityGateState& gate) {
                gate.systemAsleep = gate.displayAsleep = gate.screenLocked = gate.sessionInactive = false;
            });
        }
    } else if (previous == NotchPresentation::expanded) {
        if (panel_) {
            panel_->resignKey();
        }
        switchMirrorOff();
        // Left in place, the alert would send the next opening to the Timers tab again.
        model_->setTimerAlert(nullptr);
        if (services_.calendar) {
            services_.calendar->stopRefreshTimer();
        }
        if (services_.shelf) {
            services_.shelf->schedulePrune();
        }
        if (services_.clipboard) {
            services_.clipboard->resetFilter();
        }
    }
    // The presentation has changed under a pointer that may not have moved, so the pass-through is
    // worked out again for its current position.
    updateMousePassThrough(pointerLocation());
}

// Stands in for a real mouse event, so the pointer can be evaluated when nothing has moved.
void NotchController::handlePointerMoved() {
    handlePointerEvent(platform::PointerEventType::mouseMoved);
}

// MARK: callbacks

void NotchController::setRootDropTargeted(bool value) {
    rootDropTargeted_ = value;
    // The two drop areas count as one target. If a drag enters the shelf area before the root
    // reports its exit, the combined value stays true and nothing is sent.
    const bool any = rootDropTargeted_ || shelfDropTargeted_;
    if (any != dropTargeted_) {
        setDropTargeted(any);
    }
}

void NotchController::setShelfDropTargeted(bool value) {
    shelfDropTargeted_ = value;
    const bool any = rootDropTargeted_ || shelfDropTargeted_;
    if (any != dropTargeted_) {
        setDropTargeted(any);
    }
}

// Alerts and peeks that arrive while this is false are dropped, not kept for later.
bool NotchController::isUsable() const {
    return model_->geometry().has_value() && !hiddenForFullScreen_ && !isAsleep_;
}

void NotchController::handleTimerFinished(std::shared_ptr<const CountdownTimer> timer) {
    if (!isUsable()) {
        return;
    }
    // Set before the step, because applyPresentation() reads the alert to choose the tab when the
    // panel opens.
    model_->setTimerAlert(std::move(timer));
    // An open panel may see no change of presentation, and applyPresentation() would then return
    // early, so the tab is switched here.
    if (contains(model_->tabs().visible, NotchTab::timers) && machine_.isOpen()) {
        model_->setTab(NotchTab::timers);
    }
    step(HoverEvent::alert(timerAlertSeconds));
}

void NotchController::handleEarsChanged(const EarLayout& ears) {
    // The features may alter the ears first. The geometry below is computed from the model's ears,
    // not from the argument, so both agree.
    model_->setEars(services_.features ? services_.features->adjustEars(ears) : ears);
    if (const auto& geometry = model_->geometry()) {
        const NotchGeometry next = geometry->withEars(model_->ears(), settingsNow().layout());
        if (next != *geometry) {
            model_->setGeometry(next);
            updateMousePassThrough(pointerLocation());
        }
    }
    // An ear peek has nothing left to show once now playing leaves the ears; it is ended as if the
    // pointer had gone.
    if (machine_.presentation() == NotchPresentation::earPeek && !model_->ears().containsNowPlaying()) {
        step(HoverEvent::pointerExited());
    }
    updateEarsVisible();
}

bool NotchController::peekAllowed(const LiveActivity& activity) const {
    return !services_.features || services_.features->allowsPeek(activity);
}

void NotchController::showPeek(const LiveActivity& activity, double seconds) {
    // An open panel wins over a peek. The features are asked again here, whether or not the caller
    // already did.
    if (!isUsable() || machine_.isOpen() || !peekAllowed(activity)) {
        return;
    }
    model_->setPeek(activity);
    step(HoverEvent::liveActivity(seconds));
}

// Compares what the gate allows with nowPlayingRunning_ and acts on the difference, so repeated
// notices do not start the service twice.
void NotchController::applyActivityGate() {
    if (!services_.activityGate) {
        return;
    }
    const ActivityGateState gate = services_.activityGate->state();
    const auto stopNowPlaying = [this] {
        if (services_.nowPlaying) {
            services_.nowPlaying->markInactive();
            services_.nowPlaying->applyProviderState();
            services_.nowPlaying->updateResyncTimer();
            services_.nowPlaying->stop();
        }
    };
    // Sleep stops now playing whatever the user wants; the wish stays in the gate and is used
    // after waking.
    if (gate.systemAsleep || gate.displayAsleep) {
        if (nowPlayingRunning_) {
            nowPlayingRunning_ = false;
            stopNowPlaying();
        }
    } else {
        const bool blocked = gate.screenLocked || gate.sessionInactive;
        const bool wanted = gate.nowPlayingWanted;
        // With now playing wanted and the session unlocked, true differs from a stopped state and
        // starts it. Locking the screen makes the left side false, which differs from running and
        // stops it; unlocking starts it again.
        if ((wanted && !blocked) != nowPlayingRunning_) {
            if (blocked) {
                nowPlayingRunning_ = false;
                stopNowPlaying();
            } else {
                nowPlayingRunning_ = wanted;
                if (nowPlayingRunning_ && services_.nowPlaying) {
                    services_.nowPlaying->start();
                    // The panel may have opened while the service was stopped, when
                    // applyPresentation() skipped setActive().
                    if (machine_.presentation() == NotchPresentation::expanded) {
                        services_.nowPlaying->setActive(true);
                    }
                } else if (!nowPlayingRunning_) {
                    stopNowPlaying();
                }
            }
        }
    }
    if (services_.clipboard) {
        const ControllerSettings& s = settingsNow();
        const bool capture = s.jars.showsTab(NotchTab::clipboard) && !gate.systemAsleep && !gate.screenLocked &&
                             !gate.displayAsleep && !gate.sessionInactive;
        services_.clipboard->applyPreferences(s.clipboardHistory, s.clipboardPersist, s.clipboardRetention, capture);
    }
}

void NotchController::updateEarsVisible() {
    // Keep-awake makes the ears visible even when they are otherwise empty. Its state is read
    // afresh here, which the queued call from start() relies on.
    const bool keepAwakeOn = services_.keepAwake && services_.keepAwake->state().isOn;
    const bool visible = !model_->ears().isEmpty() || keepAwakeOn;
    if (visible != model_->earsVisible()) {
        model_->setEarsVisible(visible);
        updateMousePassThrough(pointerLocation());
    }
}

// The old value is read before the switch and passed on, so the model can tell a real switch-off
// from a call with the mirror already off. Callers need not check first.
void NotchController::switchMirrorOff() {
    const bool previous = model_->mirrorOn();
    model_->setMirrorOn(false);
    model_->mirrorOnDidChange(previous);
}

}  // namespace orbly
