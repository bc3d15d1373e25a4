/*
 * Registers the productivity features on a feature context by storing functions in it; the
 * services, note windows and models are built when those functions are called. The service
 * functions fill NotchServices, and the panel functions later read the same object, so a panel
 * whose store or reminder service is absent comes out null. The notes part also shares one
 * NoteWindowsHolder between the store, its menus and the teardown hook. The stored functions keep
 * references to the context or its settings, so both have to outlive them.
 */
#include "app/productivity/productivity_install.h"

#include "app/productivity/focus_alert_setup.h"
#include "app/productivity/focus_settings_model.h"
#include "app/productivity/note_views_items.h"
#include "app/productivity/note_windows.h"
#include "app/productivity/scratchpad_tab_model.h"
#include "app/productivity/reminder_service.h"
#include "app/productivity/reminder_views.h"
#include "app/productivity/scratchpad_store.h"
#include "app/productivity/timer_service.h"
#include "app/productivity/timers_setup.h"
#include "app/shell/feature_context.h"
#include "app/shell/notch_controller.h"
#include "app/shell/notch_services.h"
#include "app/shell/notch_view_model.h"
#include "kit/foundation/app_paths.h"
#include "kit/foundation/clock.h"
#include "platform/platform.h"

#include <QApplication>
#include <QPointer>

namespace orbly::productivity {

namespace {

// The note windows of this app: made with the notes store, gone before it.
struct NoteWindowsHolder {
    // Null until the scratchpad function has run with an app folder, and null again after the
    // beforeNotchGoes hook resets it. The holder itself can outlive the windows, so a successful
    // lock is not enough and this pointer is checked too.
    std::unique_ptr<NoteWindows> windows;
};

// What the note menus act with: the shelf and its jar switch through the controller.
NoteActions::Environment noteActions(FeatureContext& context, AppScratchpadStore& store,
                                     const std::shared_ptr<NoteWindowsHolder>& holder) {
    // The store goes in as a plain pointer and the context by reference: whoever keeps these
    // actions must let go of them before either is destroyed.
    NoteActions::Environment actions;
    actions.store = &store;
    // The controller is looked up at each call, so the actions can be formed before there is one;
    // until then the shelf is null.
    actions.shelf = [&context]() -> ShelfStore* {
        NotchController* notch = context.notch();
        return notch ? notch->services().shelf.get() : nullptr;
    };
    actions.shelfJarEnabled = [&context] {
        NotchController* notch = context.notch();
        // Without a controller the jar counts as enabled although the shelf above is null, so an
        // enabled jar does not prove that there is a shelf to use.
        return !notch || notch->model().jars().isEnabled(Jar::shelf);
    };
    // Weak because the windows are given these actions: a strong pointer would let the holder own
    // the windows while the windows kept the holder alive.
    std::weak_ptr<NoteWindowsHolder> weak = holder;
    actions.openWindow = [weak](const Uuid& id) {
        if (const auto held = weak.lock(); held && held->windows) {
            held->windows->open(id);
        }
    };
    actions.beep = context.beep;
    return actions;
}

}  // namespace

// Calling this twice on one context would replace the entries stored under a key, but append the
// teardown hook and the QML registration a second time.
void install(FeatureContext& context) {
    auto noteWindows = std::make_shared<NoteWindowsHolder>();
    context.services[ServiceSlot::timers] = [&context](NotchServices& services) {
        platform::Platform& platform = context.platform;
        // The empty deleter makes this shared pointer a mere loan: the context still owns the
        // clock, and copies of the pointer do not prolong its life.
        AppTimerService::Environment timers{platform.settings(), platform.notifications(), platform.sounds(),
                                            std::shared_ptr<const Clock>(&context.clock, [](const Clock*) {})};
        timers.clockChanges = &platform.clockChanges();
        timers.systemEvents = &platform.systemEvents();
        // The data folder is one level above the app folder, so /a/b/c gives /a/b. With no app
        // folder the field keeps its default and the timer service is still made, unlike the notes
        // store below.
        if (const auto folder = appFolder()) {
            timers.dataFolder = folder->parent_path();
        }
        timers.beep = [] { QApplication::beep(); };
        services.timers = std::make_unique<AppTimerService>(std::move(timers));
    };
    context.services[ServiceSlot::scratchpad] = [&context, noteWindows](NotchServices& services) {
        const auto folder = appFolder();
        // No folder means no store and no windows: the slot stays as it was and the scratchpad
        // panel gives null for an empty one.
        if (!folder) {
            return;
        }
        AppScratchpadStore::Environment notes;
        notes.dataFolder = folder->parent_path();
        notes.clipboard = &context.platform.clipboard();
        notes.clock = std::shared_ptr<const Clock>(&context.clock, [](const Clock*) {});
        notes.showMessage = [&context](const NotchMessage& message) {
            if (NotchController* notch = context.notch()) {
                // What the store finds while loading comes before the notch can show it.
                QPointer<NotchActions> actions(&notch->actions());
                // The message is copied into the callback, and the actions are held by QPointer,
                // because the call may come after both the message reference and the actions are
                // gone.
                actions->whenReady([actions, message] {
                    if (actions) {
                        actions->showMessage(message);
                    }
                });
            }
        };
        std::weak_ptr<NoteWindowsHolder> weak = noteWindows;
        notes.closeWindow = [weak](const Uuid& id) {
            if (const auto held = weak.lock(); held && held->windows) {
                held->windows->closeWindow(id);
            }
        };
        // The store comes first because the windows and their actions take its raw address. Moving
        // the unique_ptr into the services afterwards hands over ownership without moving the
        // store, so that address stays good.
        auto store = std::make_unique<AppScratchpadStore>(std::move(notes));
        NoteWindows::Environment windows;
        windows.store = store.get();
        windows.settings = &context.platform.settings();
        windows.engine = context.engine;
        windows.actions = noteActions(context, *store, noteWindows);
        noteWindows->windows = std::make_unique<NoteWindows>(std::move(windows));
        services.scratchpad = std::move(store);
    };
    // The windows read the store: they go while it is still there.
    context.beforeNotchGoes.push_back([noteWindows] { noteWindows->windows.reset(); });
    context.qmlTypes.push_back(registerNotesQmlTypes);
    context.panelModels[QStringLiteral("scratchpad")] = [&context, noteWindows](
                                                            NotchServices& services,
                                                            NotchViewModel& notch) -> std::unique_ptr<QObject> {
        // The cast gives null for an empty slot as well as for a store of another class, and the
        // panel is left out in both cases.
        auto* store = dynamic_cast<AppScratchpadStore*>(services.scratchpad.get());
        if (!store) {
            return nullptr;
        }
        // The same function is also listed in qmlTypes, so it has to tolerate being called more
        // than once.
        registerNotesQmlTypes();
        NoteActions::Environment actions = noteActions(context, *store, noteWindows);
        QPointer<NotchViewModel> model(&notch);
        // These two replace the lookups through the context's controller with the services and
        // view model handed to this panel. The services are held by plain reference and must
        // outlive the model; the view model is guarded, and the jar counts as enabled once it is
        // gone.
        actions.shelf = [&services]() -> ShelfStore* { return services.shelf.get(); };
        actions.shelfJarEnabled = [model] { return !model || model->jars().isEnabled(Jar::shelf); };
        return std::make_unique<ScratchpadTabModel>(std::move(actions));
    };
    // The calendar service makes and owns the reminder service.
    context.makeReminders = [&context]() -> std::unique_ptr<ReminderService> {
        // The scheduler is left empty and the runner unset, so the service's constructor picks the
        // main-thread timer and the shared store queue.
        AppReminderService::Environment reminders{context.platform.tasks(),
                                                  std::shared_ptr<const Clock>(&context.clock, [](const Clock*) {}),
                                                  {}};
        reminders.beep = context.beep;
        return std::make_unique<AppReminderService>(std::move(reminders));
    };
    // The calendar tab's quick reminder field and reminder rows.
    const auto viewTime = [&context] {
        // Just the clock is swapped: the views then judge overdue and due times by the same clock
        // as the reminder service.
        ReminderViewTime time = ReminderViewTime::system();
        time.now = [&context] { return secondsSinceReferenceDate(context.clock.now()); };
        return time;
    };
    context.panelModels[QStringLiteral("reminderField")] = [viewTime](NotchServices& services,
                                                                      NotchViewModel&) -> std::unique_ptr<QObject> {
        // The reminder service is reached through the calendar service, so a missing calendar also
        // means no reminder panels.
        ReminderService* reminders = services.calendar ? services.calendar->reminders() : nullptr;
        if (!reminders) {
            return nullptr;
        }
        return std::make_unique<QuickReminderFieldModel>(*reminders, viewTime());
    };
    context.panelModels[QStringLiteral("reminderRows")] = [viewTime](NotchServices& services,
                                                                     NotchViewModel&) -> std::unique_ptr<QObject> {
        ReminderService* reminders = services.calendar ? services.calendar->reminders() : nullptr;
        if (!reminders) {
            return nullptr;
        }
        return std::make_unique<ReminderRowsModel>(*reminders, viewTime());
    };
    SettingsStore& settings = context.platform.settings();
    context.panelModels[QStringLiteral("focus")] = [&settings](NotchServices& services, NotchViewModel&) {
        return makeFocusPanelModel(services, settings);
    };
    // The Jars tab's focus cycle section.
    context.settingsSections[QStringLiteral("focus")] = [&settings]() -> std::unique_ptr<QObject> {
        return std::make_unique<FocusSettingsModel>(settings);
    };
    context.panelModels[QStringLiteral("timerAlert")] = [](NotchServices& services, NotchViewModel& notch) {
        return makeTimerAlertModel(services, notch);
    };
    context.panelModels[QStringLiteral("timers")] = [&context](NotchServices& services, NotchViewModel& notch) {
        return std::unique_ptr<QObject>(
            makeTimersTabModel(services, context.platform.settings(), context.clock, &notch.look()));
    };
}

}  // namespace orbly::productivity
