#include "app/shell/notch_controller.h"

#include "app/shell/capture_shield.h"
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
#include <QQuickItem>

#include <algorithm>
#include <climits>
#include <cmath>
#include <unistd.h>

namespace orbly {

namespace {

constexpr double collapseDelay = 0.12;
constexpr double earPeekDelay = 0.08;
constexpr int rebuildDelayMs = 200;
constexpr int lateRebuildDelayMs = 1500;
constexpr double timerAlertSeconds = 6;

bool containsClosed(const Rect& r, Point p) {
    return r.minX() <= p.x && p.x <= r.maxX() && r.minY() <= p.y && p.y <= r.maxY();
}


}  // namespace

std::function<QQuickItem*()>& notchHostViewProvider() {
    static std::function<QQuickItem*()> provider = [] { return static_cast<QQuickItem*>(nullptr); };
    return provider;
}

NotchController::NotchController(NotchEnvironment environment, NotchServices services, QObject* parent)
    : QObject(parent),
      env_(std::move(environment)),
      services_(std::move(services)),
      machine_(HoverTiming(0.15, collapseDelay, true, earPeekDelay)),
      intent_(0.12),
      swipe_(36, 1.4),
      jiggle_(4, 24, 0.7) {
    NotchViewModel::Services tabsServices;
    tabsServices.shelf = services_.shelf.get();
    tabsServices.battery = services_.battery.get();
    tabsServices.nowPlaying = services_.nowPlaying.get();
    tabsServices.calendar = services_.calendar.get();
    tabsServices.timers = services_.timers.get();
    tabsServices.mirror = services_.mirror.get();
    tabsServices.clipboard = services_.clipboard.get();
    tabsServices.scratchpad = services_.scratchpad.get();
    model_ = std::make_unique<NotchViewModel>(tabsServices);
    if (services_.center) {
        services_.center->attachModel(*model_);
    }
    if (!services_.features) {
        services_.features = std::make_unique<FeatureHub>(FeatureHub::makeFeatures(), FeatureBus::shared());
    }

    const SettingsStore& s = env_.settings;
    machine_ = HoverStateMachine(HoverTiming(s.doubleValue(QString(OrblyDefaults::hoverDelay)), collapseDelay,
                                             !s.boolValue(QString(OrblyDefaults::minimalMode)), earPeekDelay));

    deadlineTimer_.setSingleShot(true);
    deadlineTimer_.setTimerType(Qt::PreciseTimer);
    connect(&deadlineTimer_, &QTimer::timeout, this, &NotchController::deadlineFired);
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
    if (env_.processID == 0) {
        env_.processID = std::int32_t(::getpid());
    }
}

NotchController::~NotchController() {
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
    if (started_) {
        return;
    }
    started_ = true;
    QPointer<NotchController> self(this);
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
    model_->onPinChanged = weak([](NotchController& c, bool pinned) {
        c.step(pinned ? HoverEvent::pin() : HoverEvent::unpin());
    });
    model_->onDismissAlert = weak([](NotchController& c) { c.step(HoverEvent::dismissAlert()); });
    model_->onOpenPanelAction = weak([](NotchController& c) { c.env_.actions.perform(NotchCommand::openPanel(std::nullopt)); });
    model_->onClosePanelAction = weak([](NotchController& c) {
        if (c.env_.actions.isReady()) {
            c.dismiss();
        }
    });
    // The command palette answers "Quick Palette" once it lands.
    model_->onQuickPaletteAction = [] {};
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
            if (!added.empty()) {
                c.model_->setShelfFocus(added.back());
            }
        });
    }
    notchHostViewProvider() = [self]() -> QQuickItem* {
        return self && self->panel_ ? self->panel_->contentItem() : nullptr;
    };
    if (services_.center) {
        services_.center->onEarsChanged = weak([](NotchController& c, const EarLayout& ears) {
            c.handleEarsChanged(ears);
        });
        services_.center->onPeek = weak([](NotchController& c, const LiveActivity& a, double seconds) {
            c.showPeek(a, seconds);
        });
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
            if (c.keepAwakeOn_ == on) {
                return;
            }
            c.keepAwakeOn_ = on;
            QMetaObject::invokeMethod(
                &c, [&c] { c.updateEarsVisible(); }, Qt::QueuedConnection);
        });
    }

    lastSettings_ = readSettings();
    apply(*lastSettings_, std::nullopt);
    applyActivityGate();
    model_->assignTab(model_->tabs().defaultTab);
    rebuildPanels();
    installEventMonitors();
    installObservers();
    // The shelf output is pruned here once the shelf lands.
    if (services_.screenshots) {
        services_.screenshots->start();
    }
    startFeatures();
}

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
    machine_.setTiming(HoverTiming(s.delay, machine_.timing().collapseDelay(), !s.minimal, earPeekDelay));

    // The panel shows the tabs in the user's jar order.
    const TabPreferences tabs = s.jars.tabPreferences(s.defaultTab.value_or(NotchTab::home));
    model_->setTabs(tabs);
    model_->setJars(s.jars);
    if (!contains(tabs.visible, model_->tab())) {
        model_->setTab(tabs.defaultTab);
    }

    const bool mirrorShown = s.jars.isEnabled(Jar::mirror);
    model_->setShowMirrorButton(mirrorShown);
    if (!mirrorShown) {
        switchMirrorOff();
    }

    const ActivityGateState gate = services_.activityGate ? services_.activityGate->state() : ActivityGateState();
    if (services_.clipboard) {
        const bool capture = s.jars.showsTab(NotchTab::clipboard) && !gate.systemAsleep && !gate.screenLocked &&
                             !gate.displayAsleep && !gate.sessionInactive;
        services_.clipboard->applyPreferences(s.clipboardHistory, s.clipboardPersist, s.clipboardRetention, capture);
    }

    const bool wanted = ActivityGateState::wantsNowPlaying(s.jars);
    if (services_.activityGate) {
        services_.activityGate->update([wanted](ActivityGateState& state) { state.nowPlayingWanted = wanted; });
    }

    if (services_.center) {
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
        env_.hotKeys->map = s.hotKeys;
        if (!env_.hotKeys->suspended) {
            env_.hotKeys->apply();
        }
    }

    if (!s.jiggleBasket && services_.basket) {
        services_.basket->hide();
    }
}

// MARK: placement

std::optional<bool> NotchController::enableOnNonNotchOverride() const {
    return DisplayPreferences::storedPillDefault(env_.settings);
}

DisplayDescriptor NotchController::displayDescriptor(const platform::ScreenInfo& screen) const {
    return {screen.id, screen.name, screenMetrics(screen).hasNotch(), screen.isBuiltIn};
}

ScreenMetrics NotchController::screenMetrics(const platform::ScreenInfo& screen) const {
    ScreenMetrics m;
    m.frame = screen.frame;
    // No display here reports a camera housing: no safe area, no strips beside it.
    m.menuBarHeight = std::max(0.0, screen.frame.maxY() - screen.visibleFrame.maxY());
    return m;
}

std::vector<DisplayDescriptor> NotchController::describe(const std::vector<platform::ScreenInfo>& screens) const {
    std::vector<DisplayDescriptor> result;
    result.reserve(screens.size());
    for (const auto& screen : screens) {
        result.push_back(displayDescriptor(screen));
    }
    return result;
}

DisplayPreferences NotchController::currentDisplayPreferences() {
    if (!displayDescriptors_) {
        displayDescriptors_ = describe(env_.screens.screens());
    }
    const auto modes = env_.settings.stringValue(QString(OrblyDefaults::displayModes));
    const bool flag = env_.settings.boolValue(QString(OrblyDefaults::enableOnNonNotchDisplays));
    return displayPreferencesCache_.preferences(modes, flag, *displayDescriptors_,
                                                [this] { return enableOnNonNotchOverride(); });
}

void NotchController::rebuildPanels() {
    if (isAsleep_) {
        return;
    }
    const std::vector<platform::ScreenInfo> screens = env_.screens.screens();
    const std::vector<DisplayDescriptor> descriptors = describe(screens);
    displayDescriptors_ = descriptors;

    const auto modes = env_.settings.stringValue(QString(OrblyDefaults::displayModes));
    const bool pillDefault = DisplayPreferences::effectivePillDefault(enableOnNonNotchOverride(), descriptors);
    const DisplayPreferences prefs = DisplayPreferences::fromStorageString(modes, pillDefault);

    // The desktop's pointer: a rebuild may come long after the last pointer event.
    const Point pointer = env_.screens.pointerLocation();
    std::optional<std::size_t> pointerIndex;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        if (containsClosed(screens[i].frame, pointer)) {
            pointerIndex = i;
            break;
        }
    }
    const std::optional<QString> pointerID =
        pointerIndex ? std::optional<QString>(descriptors[*pointerIndex].id) : std::nullopt;
    const std::optional<DisplayDescriptor> chosen = prefs.activeDisplay(descriptors, pointerID, hostDisplayID_);

    std::optional<std::size_t> index;
    if (chosen) {
        const auto it = std::find(descriptors.begin(), descriptors.end(), *chosen);
        if (it != descriptors.end()) {
            index = std::size_t(it - descriptors.begin());
        }
    }
    const DisplayMode mode = index ? prefs.resolvedMode(descriptors[*index]) : DisplayMode::off;
    if (!index || mode == DisplayMode::off) {
        noHost();
        return;
    }

    const platform::ScreenInfo& screen = screens[*index];
    const NotchLayout layout = settingsNow().layout();
    const auto built = NotchGeometry::build(screenMetrics(screen),
                                            mode == DisplayMode::pill ? NotchStyle::pill : NotchStyle::notch, layout);
    if (!built) {
        noHost();
        return;
    }
    const NotchGeometry placed = built->withEars(model_->ears(), layout);

    screen_ = screen;
    hostDisplayID_ = chosen->id;
    lastPointerScreenNumber_ =
        pointerIndex ? std::optional<std::uint32_t>(screens[*pointerIndex].number) : std::nullopt;

    const bool geometryChanged = model_->geometry() != placed;
    if (geometryChanged) {
        model_->setGeometry(placed);
        step(HoverEvent::reset());
    }

    const QRect frame = env_.screens.coordinates().toDesktopPixels(placed.windowFrame);
    if (!panel_) {
        panel_ = std::make_unique<NotchPanel>(frame, env_.panels, env_.shield);
        installRootView();
    }
    if (geometryChanged || panel_->geometry() != frame) {
        panel_->setGeometry(frame);
    }
    if (transcriptIndicatorShown_) {
        hiddenForFullScreen_ = false;
        orderPanelFront();
    } else {
        hiddenForFullScreen_ = shouldHidePanel();
        if (hiddenForFullScreen_) {
            panel_->orderOut();
        } else {
            orderPanelFront();
        }
    }
    qCDebug(lcNotch).noquote() << "panel placed on" << screen.id << "at" << frame.x() << frame.y() << frame.width()
                               << frame.height();
    updateMousePassThrough(pointerLocation());
}

void NotchController::orderPanelFront() {
    if (panel_) {
        panel_->orderFront();
    }
}

void NotchController::noHost() {
    screen_.reset();
    hostDisplayID_.reset();
    if (panel_) {
        panel_->orderOut();
    }
    model_->setGeometry(std::nullopt);
    step(HoverEvent::reset());
    qCDebug(lcNotch) << "no display hosts the notch";
}

void NotchController::followPointerToScreen(Point point) {
    if (machine_.isOpen() || machine_.dragInside()) {
        return;
    }
    // Cheap tests first: describing the displays costs a query and a UUID each.
    if (env_.screens.screenCount() < 2) {
        return;
    }
    if (screen_ && containsClosed(screen_->frame, point)) {
        lastPointerScreenNumber_ = screen_->number;
        return;
    }
    const std::vector<platform::ScreenInfo> screens = env_.screens.screens();
    const auto it = std::find_if(screens.begin(), screens.end(),
                                 [point](const platform::ScreenInfo& s) { return containsClosed(s.frame, point); });
    if (it == screens.end() || lastPointerScreenNumber_ == it->number) {
        return;
    }
    lastPointerScreenNumber_ = it->number;
    const std::vector<DisplayDescriptor> descriptors = describe(screens);
    const bool pillDefault = DisplayPreferences::effectivePillDefault(enableOnNonNotchOverride(), descriptors);
    const DisplayPreferences prefs = DisplayPreferences::fromStorageString(
        env_.settings.stringValue(QString(OrblyDefaults::displayModes)), pillDefault);
    if (prefs.resolvedMode(displayDescriptor(*it)) != DisplayMode::off) {
        rebuildPanels();
    }
}

// MARK: hover step

void NotchController::step(HoverEvent event) {
    ++stepCount_;
    const NotchPresentation previous = machine_.presentation();
    machine_.handle(event, env_.clock.uptime());
    scheduleDeadline();
    applyPresentation(previous);
}

void NotchController::scheduleDeadline() {
    deadlineTimer_.stop();
    const std::optional<double> deadline = machine_.nextDeadline();
    if (!deadline) {
        return;
    }
    double interval = *deadline - env_.clock.uptime();
    if (!(interval > 0.001)) {
        interval = 0.001;
    }
    // Held to what a timer can take, so a far or infinite deadline cannot overflow it.
    const double ms = std::min(std::ceil(interval * 1000), double(INT_MAX));
    deadlineTimer_.start(int(ms));
}

void NotchController::deadlineFired() {
    handlePointerMoved();
    step(HoverEvent::tick());
}

void NotchController::applyPresentation(NotchPresentation previous) {
    const NotchPresentation current = machine_.presentation();
    if (current == previous) {
        return;
    }
    if (current != NotchPresentation::liveActivity) {
        model_->setPeek(std::nullopt);
    }
    model_->setPresentation(current);
    qCDebug(lcNotch).noquote() << "presentation" << model_->presentationName();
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
        if (machine_.dragInside()) {
            model_->setTab(NotchTab::shelf);
        } else if (model_->timerAlert()) {
            if (contains(tabs.visible, NotchTab::timers)) {
                model_->setTab(NotchTab::timers);
            }
        } else {
            model_->setTab(pendingTab_.value_or(tabs.defaultTab));
        }
        pendingTab_.reset();
        intent_.reset();
        qCDebug(lcNotch).noquote() << "opened on tab" << model_->tabName() << "of" << TabPreferences::visibleText(tabs.visible);
        if (services_.calendar) {
            services_.calendar->setPanelVisible(contains(tabs.visible, NotchTab::calendar));
        }
        performHaptic(platform::HapticPattern::alignment);
        if (services_.activityGate) {
            services_.activityGate->update([](ActivityGateState& gate) {
                gate.systemAsleep = gate.displayAsleep = gate.screenLocked = gate.sessionInactive = false;
            });
        }
    } else if (previous == NotchPresentation::expanded) {
        if (panel_) {
            panel_->resignKey();
        }
        switchMirrorOff();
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
    updateMousePassThrough(pointerLocation());
}

void NotchController::handlePointerMoved() {
    handlePointerEvent(platform::PointerEventType::mouseMoved);
}

// MARK: callbacks

void NotchController::setRootDropTargeted(bool value) {
    rootDropTargeted_ = value;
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

bool NotchController::isUsable() const {
    return model_->geometry().has_value() && !hiddenForFullScreen_ && !isAsleep_;
}

void NotchController::handleTimerFinished(std::shared_ptr<const CountdownTimer> timer) {
    if (!isUsable()) {
        return;
    }
    model_->setTimerAlert(std::move(timer));
    if (contains(model_->tabs().visible, NotchTab::timers) && machine_.isOpen()) {
        model_->setTab(NotchTab::timers);
    }
    step(HoverEvent::alert(timerAlertSeconds));
}

void NotchController::handleEarsChanged(const EarLayout& ears) {
    model_->setEars(services_.features ? services_.features->adjustEars(ears) : ears);
    if (const auto& geometry = model_->geometry()) {
        const NotchGeometry next = geometry->withEars(model_->ears(), settingsNow().layout());
        if (next != *geometry) {
            model_->setGeometry(next);
            updateMousePassThrough(pointerLocation());
        }
    }
    if (machine_.presentation() == NotchPresentation::earPeek && !model_->ears().containsNowPlaying()) {
        step(HoverEvent::pointerExited());
    }
    updateEarsVisible();
}

bool NotchController::peekAllowed(const LiveActivity& activity) const {
    return !services_.features || services_.features->allowsPeek(activity);
}

void NotchController::showPeek(const LiveActivity& activity, double seconds) {
    if (!isUsable() || machine_.isOpen() || !peekAllowed(activity)) {
        return;
    }
    model_->setPeek(activity);
    step(HoverEvent::liveActivity(seconds));
}

void NotchController::handleHotKey(const HotKeyTarget& target) {
    if (target.kind == HotKeyTarget::Kind::palette) {
        PaletteController* palette = env_.actions.collaborators().palette;
        if (env_.actions.isReady() && palette) {
            if (palette->isVisible()) {
                palette->hide();
            } else {
                palette->show();
            }
        }
        return;
    }
    if (!isUsable()) {
        return;
    }
    if (target.kind == HotKeyTarget::Kind::togglePanel) {
        step(machine_.isOpen() ? HoverEvent::dismiss() : HoverEvent::summon());
    } else {
        const std::optional<NotchTab> tab = notchTabForJar(target.jar);
        if (!tab || !contains(model_->tabs().visible, *tab)) {
            env_.beep();
            return;
        }
        if (machine_.isOpen() && model_->tab() == *tab) {
            step(HoverEvent::dismiss());
        } else if (machine_.isOpen()) {
            model_->setTab(*tab);
        } else {
            pendingTab_ = tab;
            step(HoverEvent::summon());
        }
    }
    if (machine_.isOpen() && panel_) {
        panel_->makeKey();
        env_.actions.overlay().requestFocus();
    }
}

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
    if (gate.systemAsleep || gate.displayAsleep) {
        if (nowPlayingRunning_) {
            nowPlayingRunning_ = false;
            stopNowPlaying();
        }
    } else {
        const bool blocked = gate.screenLocked || gate.sessionInactive;
        const bool wanted = gate.nowPlayingWanted;
        if ((wanted && !blocked) != nowPlayingRunning_) {
            if (blocked) {
                nowPlayingRunning_ = false;
                stopNowPlaying();
            } else {
                nowPlayingRunning_ = wanted;
                if (nowPlayingRunning_ && services_.nowPlaying) {
                    services_.nowPlaying->start();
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
    const bool keepAwakeOn = services_.keepAwake && services_.keepAwake->state().isOn;
    const bool visible = !model_->ears().isEmpty() || keepAwakeOn;
    if (visible != model_->earsVisible()) {
        model_->setEarsVisible(visible);
        updateMousePassThrough(pointerLocation());
    }
}

void NotchController::switchMirrorOff() {
    const bool previous = model_->mirrorOn();
    model_->setMirrorOn(false);
    model_->mirrorOnDidChange(previous);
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
        NotchLook::shared().setIncreaseContrast(env_.appearance->increasedContrast());
        observers_.push_back(connect(env_.appearance, &corvana::DesktopAppearance::changed, this, [this] {
            if (env_.appearance->increasedContrast() != NotchLook::shared().increaseContrast()) {
                accessibilityOptionsChanged();
            }
        }));
    }
}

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
    lastSettings_ = fresh;
    apply(fresh, previous);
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
    if (hide == hiddenForFullScreen_) {
        if (!hide) {
            orderPanelFront();
        }
        return;
    }
    hiddenForFullScreen_ = hide;
    if (hide) {
        switchMirrorOff();
        step(HoverEvent::reset());
        panel_->orderOut();
    } else {
        orderPanelFront();
        updateMousePassThrough(pointerLocation());
    }
}

bool NotchController::shouldHidePanel() {
    const AppHideList hidden = settingsNow().hiddenApps;
    const std::optional<platform::RunningApplication> front =
        env_.workspace ? env_.workspace->frontmostApplication() : std::nullopt;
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
        pendingTab_ = tab;
        step(HoverEvent::summon());
    } else if (tab) {
        if (model_->timerAlert()) {
            model_->setTimerAlert(nullptr);
            model_->onDismissAlert();
        }
        model_->setTab(*tab);
    }
    if (focus && machine_.isOpen() && panel_) {
        panel_->makeKey();
        env_.actions.overlay().requestFocus();
    }
}

void NotchController::dismiss() {
    if (model_->timerAlert()) {
        model_->setTimerAlert(nullptr);
        model_->onDismissAlert();
    }
    step(HoverEvent::dismiss());
}

}  // namespace orbly
