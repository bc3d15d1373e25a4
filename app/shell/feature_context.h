#pragma once

#include "app/shell/feature_hub.h"
#include "kit/dictation/app_category.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QObject;
class QQmlEngine;

namespace orbly {

class ActivityCompanion;
class DictationEngine;
class CaptureShield;
class Clock;
class FeatureBus;
class HotKeyCenter;
class NotchController;
class NotchLook;
class NotchViewModel;
class NowPlayingService;
class PermissionCenter;
class ReminderService;
struct NotchServices;
namespace platform {
class Platform;
}

// The notch's service slots in the order the app makes them when the controller is made.
// A slot no area fills stays empty.
// The shelf's store comes first: everything that parks files reaches it. The coach marks
// come last: they only observe.
enum class ServiceSlot {
    shelf, center, activityGate, battery, nowPlaying, calendar, clipboard, timers, mirror, keepAwake, scratchpad,
    coach
};

// What the composition root hands each feature area's `install` and what the area hands
// back. Areas install in the root's order; nothing in here is a process-wide global, so two
// apps can run side by side. Main thread only.
struct FeatureContext {
    using ServiceMaker = std::function<void(NotchServices&)>;
    using CompanionMaker = std::function<std::unique_ptr<ActivityCompanion>(NotchViewModel&)>;
    using PanelModelMaker = std::function<std::unique_ptr<QObject>(NotchServices&, NotchViewModel&)>;
    using CardMaker = std::function<std::unique_ptr<QObject>(NowPlayingService*, const NotchViewModel&)>;
    using SettingsSectionMaker = std::function<std::unique_ptr<QObject>()>;

    FeatureContext(platform::Platform& platform, const Clock& clock) : platform(platform), clock(clock) {}

    // What the root gives.
    platform::Platform& platform;
    // Outlives everything an area makes.
    const Clock& clock;
    // Null: no views (tests of the logic).
    QQmlEngine* engine = nullptr;
    CaptureShield* shield = nullptr;
    HotKeyCenter* hotKeys = nullptr;
    PermissionCenter* permissions = nullptr;
    // The same centre as the object its rows bind to, for areas that cannot include its header.
    QObject* permissionsObject = nullptr;
    // The state the areas share with each other and with the shell.
    FeatureBus* bus = nullptr;
    // The app's look (its finish and haptics follow the app's settings).
    NotchLook* look = nullptr;
    std::function<void()> beep;
    // The controller once launching has finished; null before and in tests without one.
    std::function<NotchController*()> notch = [] { return static_cast<NotchController*>(nullptr); };

    // What the areas hand back.
    // Each slot's maker, run in slot order with the services made so far.
    std::map<ServiceSlot, ServiceMaker> services;
    // The live-activity centre's companions, made with the centre.
    CompanionMaker agentsCompanion;
    CompanionMaker mailCodesCompanion;
    // The models of the panel's views by name (`panelModels.<name>`), and the home tab's card.
    std::map<QString, PanelModelMaker> panelModels;
    CardMaker nowPlayingCard;
    // The app's large features in hub order; the notch controller makes one of each. An area
    // adds its type with `addFeatureType`.
    std::vector<FeatureType> featureTypes;
    // In its hub place (an unknown name goes last), replacing a type of the same name.
    void addFeatureType(FeatureType type) { FeatureHub::addType(featureTypes, std::move(type)); }
    // The app's one reminder service, made by the calendar service that owns it; unset: none.
    std::function<std::unique_ptr<ReminderService>()> makeReminders;
    // The models of the settings window's sections an area owns, by name ("activities",
    // "nowPlaying", "agents", "focus"), made when the window is built. A name no area fills
    // leaves its section without a model.
    std::map<QString, SettingsSectionMaker> settingsSections;
    // Registers the area's QML types; run once, in install order, before any view loads.
    std::vector<std::function<void()>> qmlTypes;
    // Run at launch, in install order, right before the controller is made.
    std::vector<std::function<void()>> launching;
    // Run once the controller is made, before it starts, in install order.
    std::vector<std::function<void(NotchController&)>> controllerMade;
    // Run at the end of launching, once the controller has started, in install order.
    std::vector<std::function<void()>> launched;
    // Run when the app goes, in reverse install order: before the controller goes and after.
    std::vector<std::function<void()>> beforeNotchGoes;
    std::vector<std::function<void()>> afterNotchGoes;
    // The settings window (the tray's entry, a second launch, Ctrl+comma), and its build
    // ahead of time once the notch is up. Unset: nothing happens.
    std::function<void()> showSettings;
    std::function<void()> prepareSettings;
    // The window's presenter while it lives (the root's tests look into it); unset: none.
    std::function<QObject*()> settingsWindow;
    // The tray menu's keep-awake submenu.
    std::function<void(QMenu&)> fillKeepAwakeMenu;
    // The About window (the tray's entry). Unset: the entry stays disabled.
    std::function<void()> showAbout;
    // Shows the welcome window again (the tray's Help entry). Unset: the entry is hidden.
    std::function<void()> presentOnboarding;
    // A new recognition engine on the microphone for one run of the purpose, over the backend
    // the stored engine choice resolves to for it (call transcripts never get the external
    // engine); the dictation area fills it, other areas listen through it. Unset: no
    // recognition.
    std::function<std::unique_ptr<DictationEngine>(DictationPurpose)> makeDictationEngine;
    // The call-notes panel's extra tabs, which the calls area fills and other areas add to.
    // Unset: the panel has no extra tabs.
    struct CallNotesTabs {
        struct Tab {
            QString id;
            QString title;
            QString symbol;
            // The tab's view and its initial properties.
            QUrl content;
            QVariantMap properties;
        };
        // Replaces a tab with the same id.
        std::function<void(const Tab&)> setTab;
        std::function<void(const QString& id)> removeTab;
        // Turns the panel back to its note.
        std::function<void()> showNotes;
        // The tab with this id, while the panel has it.
        std::function<std::optional<Tab>(const QString& id)> tab;
        // The id of the tab the panel shows; none for its note.
        std::function<std::optional<QString>()> visibleTabID;
        // Calls `changed` on each change of the visible tab while `receiver` lives.
        std::function<QMetaObject::Connection(QObject* receiver, std::function<void()> changed)> observeVisibleTab;
    };
    CallNotesTabs callNotesTabs;
};

}  // namespace orbly
