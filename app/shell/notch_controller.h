#pragma once

#include "app/shell/controller_settings.h"
#include "app/shell/notch_actions.h"
#include "app/shell/notch_services.h"
#include "app/shell/notch_view_model.h"
#include "kit/notch/display_preferences.h"
#include "kit/notch/hot_key_map.h"
#include "kit/notch/hover_event.h"
#include "kit/notch/hover_intent.h"
#include "kit/notch/hover_state_machine.h"
#include "kit/notch/jiggle_detector.h"
#include "kit/notch/swipe_interpreter.h"
#include "kit/shelf/drag_payload.h"
#include "platform/input/pointer_monitor.h"
#include "platform/screens/screen_service.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QQmlEngine;
class QQmlPropertyMap;
class QQuickItem;

namespace corvana {
class DesktopAppearance;
}

namespace orbly {

class ActivityHitZones;
class CaptureShield;
class Clock;
class FeatureBus;
class HotKeyCenter;
class NotchLook;
class NotchPanel;
class SettingsStore;
namespace platform {
class DragPasteboard;
class MenuTracking;
class PanelWindowSystem;
class PointerMonitor;
class SystemEvents;
class Workspace;
}  // namespace platform

// What the controller works with besides its services.
struct NotchEnvironment {
    SettingsStore& settings;
    platform::ScreenService& screens;
    platform::PointerMonitor& pointer;
    platform::PanelWindowSystem& panels;
    CaptureShield& shield;
    // Uptime for the hover machine.
    const Clock& clock;
    NotchActions& actions;
    // Null: the panel gets no view (tests of the logic).
    QQmlEngine* engine = nullptr;
    std::function<void()> beep = [] {};
    QUrl rootView = QUrl(QStringLiteral("qrc:/Orbly/App/shell/qml/NotchRootView.qml"));

    // Pointer, drags and system observers. A null one is not followed.
    platform::DragPasteboard* drags = nullptr;
    platform::Workspace* workspace = nullptr;
    platform::SystemEvents* systemEvents = nullptr;
    platform::MenuTracking* menus = nullptr;
    corvana::DesktopAppearance* appearance = nullptr;
    // The app's look (its finish and haptics); null: the engine's, else the shared one.
    NotchLook* look = nullptr;
    // Opens a meeting's join address (the desktop's URL handler by default).
    std::function<void(const QUrl&)> openURL = {};
    // This process and this app, as the window list and the hide list name them; 0 is
    // the running process.
    std::int32_t processID = 0;
    QString bundleID = QStringLiteral("app.corvana.orbly");
    // Notch actions, hot keys and features.
    // The global shortcuts; null: none are registered.
    HotKeyCenter* hotKeys = nullptr;
    // The state the features share, the app's own; null: the controller keeps one.
    FeatureBus* bus = nullptr;
    // Makes the home tab's now-playing card over the now-playing service and the view
    // model (the panel view gets it); unset or none: Home shows no card.
    std::function<std::unique_ptr<QObject>(NowPlayingService*, const NotchViewModel&)> makeNowPlayingCard = {};
    // Makes the models of the panel's other views (a tab, the timer alert, the mirror) over
    // the services and the view model; the views read each as `panelModels.<name>`. One
    // that makes none leaves its view without a model.
    using PanelModelMaker = std::function<std::unique_ptr<QObject>(NotchServices&, NotchViewModel&)>;
    std::map<QString, PanelModelMaker> makePanelModels = {};
    // The app's feature types, in hub order: the controller makes one feature of each unless
    // its services bring a hub.
    std::vector<FeatureType> featureTypes = {};
};

// Answers the content of the notch panel, or null when there is none (the shelf's menus
// and the agent overlay anchor to it). Set by the controller's start.
std::function<QQuickItem*()>& notchHostViewProvider();

// The one owner of the notch surface: the view model and the services behind it, the
// hover machine, the panel on the host display and the observers. Made once the app has
// launched, started once, torn down when the app quits. Main thread only.
class NotchController : public QObject, public NotchHost {
    Q_OBJECT
public:
    NotchController(NotchEnvironment environment, NotchServices services, QObject* parent = nullptr);
    ~NotchController() override;

    void start();
    void teardown();

    NotchViewModel& model() { return *model_; }
    const HoverStateMachine& machine() const { return machine_; }
    NotchServices& services() { return services_; }
    NotchActions& actions() { return env_.actions; }
    // The app's look: the environment's, else its engine's, else the shared one.
    NotchLook& look() const;
    // Where the ears' and peeks' buttons sit: the engine's registry, or the controller's own
    // without an engine.
    ActivityHitZones& hitZones();

    // Settings.
    ControllerSettings readSettings();
    void apply(const ControllerSettings& settings, const std::optional<ControllerSettings>& previous);
    const std::optional<ControllerSettings>& lastSettings() const { return lastSettings_; }

    // Placement on the host display.
    void rebuildPanels();
    DisplayPreferences currentDisplayPreferences();
    void followPointerToScreen(Point point);
    DisplayDescriptor displayDescriptor(const platform::ScreenInfo& screen) const;
    ScreenMetrics screenMetrics(const platform::ScreenInfo& screen) const;
    // The stored (not registered) "enableOnNonNotchDisplays" when it is a boolean.
    std::optional<bool> enableOnNonNotchOverride() const;
    const std::optional<QString>& hostDisplayID() const { return hostDisplayID_; }
    std::optional<std::uint32_t> lastPointerScreenNumber() const { return lastPointerScreenNumber_; }
    bool hiddenForFullScreen() const { return hiddenForFullScreen_; }

    // The hover step every input goes through.
    void step(HoverEvent event);
    void updateMousePassThrough(Point point);
    // A pointer move anywhere on the desktop.
    void handlePointerMoved();

    // Callbacks (wired at start).
    void setRootDropTargeted(bool value);
    void setShelfDropTargeted(bool value);
    bool dropTargeted() const { return dropTargeted_; }
    void handleTimerFinished(std::shared_ptr<const CountdownTimer> timer);
    void handleEarsChanged(const EarLayout& ears);
    void showPeek(const LiveActivity& activity, double seconds);
    bool peekAllowed(const LiveActivity& activity) const;
    void handleHotKey(const HotKeyTarget& target);
    void applyActivityGate();
    void updateEarsVisible();

    // System observers.
    void screenParametersChanged();
    void defaultsChanged();
    void checkFullScreen();
    bool shouldHidePanel();

    // NotchHost.
    bool isOpen() const override { return machine_.isOpen(); }
    NotchPanel* panel() const override { return panel_.get(); }
    void open(std::optional<NotchTab> tab, bool focus) override;
    void dismiss() override;
    bool showMessage(const NotchMessage& message) override;

    // Notch actions, hot keys and features.
    // Hands the shared notch actions the model and this controller, once at start.
    void attachActions();
    FeatureHub& features() { return *services_.features; }

    bool isUsable() const;
    int teardownCount() const { return teardownCount_; }

    // Pointer input, swipes, clicks and drags.
    void handlePointerEvent(platform::PointerEventType type);
    void handleSwipe(const platform::ScrollEvent& event);
    void updateHoverZone(const NotchGeometry& geometry, bool inside, Point point);
    void sampleHoverIntent(const NotchGeometry& geometry, Point point);
    const HoverIntent& intent() const { return intent_; }
    DragPayload currentDragPayload();
    bool dragBeganSincePress() const;
    void clearShelfDragPayload();
    // A drag began or its types became known: judged where the pointer is now.
    void handleDragNews();
    // The combined drop-target state of the root view and the shelf.
    void setDropTargeted(bool targeted);
    // Hover steps so far (a far-away pointer makes none).
    int stepCount() const { return stepCount_; }

    // System observers and feature reports.
    void handleSleep();
    void handleWake();
    void scheduleFullScreenCheck(double delay);
    void menuDidBeginTracking();
    void menuDidEndTracking();
    void accessibilityOptionsChanged();
    // What the features report: a live activity of theirs, or a peek they ask for.
    void setActivity(ActivitySource source, const std::optional<LiveActivity>& activity);
    void peek(const LiveActivity& activity, std::optional<double> seconds);
    bool isAsleep() const { return isAsleep_; }
    bool transcriptIndicatorShown() const { return transcriptIndicatorShown_; }
    QQuickItem* rootView() const;

    // For tests: the watchdog and the pending full-screen check.
    const QTimer& watchdog() const { return watchdog_; }
    const QTimer& pendingFullScreenCheck() const { return pendingFullScreenCheck_; }
    void fireWatchdog() { watchdogFired(); }

    // For tests: the debounced rebuilds and the deadline timer.
    const QTimer& pendingRebuild() const { return pendingRebuild_; }
    const QTimer& pendingLateRebuild() const { return pendingLateRebuild_; }
    const QTimer& deadlineTimer() const { return deadlineTimer_; }
    void fireDeadline() { deadlineFired(); }

private:
    // Pointer input, swipes, clicks and drags.
    Point pointerLocation() const;
    void handlePress(const NotchGeometry& geometry, bool inside, Point point);
    void handleRelease(const NotchGeometry& geometry, bool inside, Point point);
    void handleDrag(bool inside, Point point);
    void enterCentre();
    DragPayload shelfDragPayload() const;
    void updateWatchdog();
    void watchdogFired();
    void installRootView();

    void scheduleDeadline();
    void deadlineFired();
    void applyPresentation(NotchPresentation previous);
    void switchMirrorOff();
    const ControllerSettings& settingsNow();
    std::vector<DisplayDescriptor> describe(const std::vector<platform::ScreenInfo>& screens) const;
    void noHost();
    void orderPanelFront();
    void installEventMonitors();
    void installObservers();
    void startFeatures();
    // Notch actions, hot keys and features.
    void migratePaletteHotKey();

    NotchEnvironment env_;
    // Without the app's: outlive the services, whose feature hub reads the bus.
    std::unique_ptr<FeatureBus> ownBus_;
    std::unique_ptr<ActivityHitZones> ownHitZones_;
    NotchServices services_;
    std::unique_ptr<NotchViewModel> model_;
    // Outlives the panel and its views, which read it.
    std::unique_ptr<QObject> nowPlayingCard_;
    // The models of the panel's other views by name, and their owners.
    std::unique_ptr<QQmlPropertyMap> panelModels_;
    std::vector<std::unique_ptr<QObject>> panelModelObjects_;
    std::unique_ptr<NotchPanel> panel_;
    HoverStateMachine machine_;
    QTimer deadlineTimer_;
    std::vector<QMetaObject::Connection> monitors_;
    std::vector<QMetaObject::Connection> observers_;
    bool dropTargeted_ = false;
    bool rootDropTargeted_ = false;
    bool shelfDropTargeted_ = false;
    std::optional<ControllerSettings> lastSettings_;
    std::optional<ControllerSettings> freshSettings_;
    std::optional<QString> hostDisplayID_;
    std::optional<platform::ScreenInfo> screen_;
    std::optional<std::uint32_t> lastPointerScreenNumber_;
    bool hiddenForFullScreen_ = false;
    bool isAsleep_ = false;
    QTimer pendingRebuild_;
    QTimer pendingLateRebuild_;
    std::optional<std::vector<DisplayDescriptor>> displayDescriptors_;
    DisplayPreferencesCache displayPreferencesCache_;
    bool transcriptIndicatorShown_ = false;
    std::optional<NotchTab> pendingTab_;
    bool nowPlayingRunning_ = false;
    std::optional<bool> keepAwakeOn_;
    HoverIntent intent_;
    SwipeInterpreter swipe_;
    JiggleDetector jiggle_;
    // Pointer input, swipes, clicks and drags; system observers.
    QTimer watchdog_;
    QTimer pendingFullScreenCheck_;
    std::int64_t dragChangeCountAtMouseDown_ = 0;
    std::uint32_t dragPressTime_ = 0;
    std::optional<DragPayload> dragPayload_;
    int stepCount_ = 0;
    QPointer<QQuickItem> rootView_;
    // Notch actions, hot keys and features.
    QMetaObject::Connection callModeSink_;
    bool started_ = false;
    bool featuresStarted_ = false;
    int teardownCount_ = 0;
};

}  // namespace orbly
