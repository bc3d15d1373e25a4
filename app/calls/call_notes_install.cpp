/*
 * Wires call notes into the app by filling the context with defaults, QML types, a settings
 * section, tab callbacks and a factory for the controller. One AppShared, held by the stored
 * closures, joins these parts. The controllerMade hook fills in its actions and makeController its
 * controller, and the closures look both up when called, so each copes with a null. The tab
 * callbacks and the controller work on the same CallNotesPanelTabs inside it.
 */
#include "app/calls/call_notes_install.h"

#include "app/calls/call_note_editor.h"
#include "app/calls/call_notes_controller.h"
#include "app/calls/call_notes_panel_tabs.h"
#include "app/calls/call_notes_settings_model.h"
#include "app/calls/call_notes_panel_view_model.h"
#include "app/calls/call_notes_window.h"
#include "app/shell/capture_shield.h"
#include "app/shell/feature_context.h"
#include "app/shell/notch_actions.h"
#include "app/shell/notch_controller.h"
#include "app/shell/notch_services.h"
#include "app/shell/palette_extension_registry.h"
#include "app/shell/reveal_in_file_manager.h"
#include "kit/foundation/app_paths.h"
#include "platform/permissions/permission_probes.h"
#include "platform/platform.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

#include <memory>

namespace orbly::calls {

namespace {

// What the app's call-notes feature learns once the app's controller is made.
struct AppShared {
    // Null until the controllerMade hook runs, and null again once the actions object is
    // destroyed.
    QPointer<NotchActions> actions;
    // The jar's controller once made.
    QPointer<CallNotesController> controller;
    // The panel's extra tabs, which other areas fill through the context.
    CallNotesPanelTabs tabs;
};

// Gathers the services, moves them into the new controller, and only then fills the slot that the
// panel factory reads.
std::unique_ptr<CallNotesController> makeController(FeatureContext& context, const std::shared_ptr<AppShared>& shared) {
    platform::Platform& platform = context.platform;
    std::optional<CallNoteStore> store;
    // With no app folder the store stays empty, and the controller then skips its loads and saves.
    if (const auto folder = appFolder()) {
        store = CallNoteStore::standard(folder->parent_path());
        // The empty deleter lets the store hold a clock it does not own, so the context's clock
        // must outlive the store.
        store->clock = std::shared_ptr<const Clock>(&context.clock, [](const Clock*) {});
    }
    std::weak_ptr<AppShared> weak = shared;
    CallNotesController::Services services(platform, context.clock);
    services.store = std::move(store);
    services.detector = std::make_unique<CallDetector>(CallAppCatalog::standard(), platform);
    services.bus = context.bus;
    // Without this pointer the controller would make a tab set of its own, and tabs added through
    // the context would not reach it.
    services.tabs = &shared->tabs;
    // Gives null while the actions are unknown, and after they or the shared state are gone.
    services.extensions = [weak]() -> PaletteExtensionRegistry* {
        const auto link = weak.lock();
        return link && link->actions ? &PaletteExtensionRegistry::of(*link->actions) : nullptr;
    };
    services.openSettings = [weak] {
        const auto link = weak.lock();
        if (link && link->actions && link->actions->collaborators().showSettings) {
            link->actions->collaborators().showSettings();
        }
    };
    CaptureShield* shield = context.shield;
    services.captureProtected = [shield] { return shield && shield->protects(); };
    services.revealFile = [](const QString& file) { revealInFileManager(file); };
    services.openFolder = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    // The context is captured by reference here and in makePanel, so it has to outlive the
    // controller.
    services.makeDictationEngine = [&context]() -> std::unique_ptr<DictationEngine> {
        return context.makeDictationEngine ? context.makeDictationEngine(DictationPurpose::dictation) : nullptr;
    };
    // The window reads the controller's UI model, so it is made once the controller is.
    auto made = std::make_shared<QPointer<CallNotesController>>();
    // Without a shield makePanel stays unset, so the controller's own makePanel returns early and
    // no notes window is created.
    if (context.shield) {
        services.makePanel = [made, &context, shared]() -> std::unique_ptr<CallNotesPanel> {
            // Empty until the controller is stored at the end of this function, and null again
            // after its destruction. A call in either state yields no panel.
            CallNotesController* controller = *made;
            if (!controller) {
                return nullptr;
            }
            CaptureShield* shield = context.shield;
            CallNotesPanelViewModel::Environment look;
            look.captureProtected = [shield] { return shield->protects(); };
            look.captureNote = shield->settingNote();
            ScratchpadStore* notes = controller->ui().scratchpad;
            // The view model reads and writes the jar straight through the scratchpad store, by
            // raw pointer, so the store must outlive it. With no scratchpad these callbacks stay
            // unset.
            if (notes) {
                look.notesJar.book = [notes] { return notes->notes(); };
                look.notesJar.setBook = [notes](NoteBook book) { notes->setNotes(std::move(book)); };
            }
            auto view = std::make_unique<CallNotesPanelViewModel>(controller->ui(), shared->tabs,
                                                                  std::move(look));
            if (notes) {
                // This pointer stays valid when the view moves into the window below: moving a
                // unique_ptr passes on ownership and leaves the object where it is.
                CallNotesPanelViewModel* shown = view.get();
                notes->observeNotes(shown, [shown] { shown->notesJarChanged(); });
            }
            CallNotesWindow::Environment environment{&context.platform.panels(), &context.platform.screens(), shield,
                                                     context.engine};
            return std::make_unique<CallNotesWindow>(environment, std::move(view));
        };
    }
    auto controller = std::make_unique<CallNotesController>(std::move(services));
    *made = controller.get();
    shared->controller = controller.get();
    return controller;
}

}  // namespace

void installCallNotes(FeatureContext& context) {
    // The app registered the hub's defaults before the areas installed.
    context.platform.settings().registerDefaults(CallNotesPreferences::registrationDefaults());
    context.qmlTypes.push_back(registerCallNotesQmlTypes);
    auto shared = std::make_shared<AppShared>();
    // Each call builds a new model with a store object of its own. The live controller is reached
    // only through shared.
    context.settingsSections[QStringLiteral("callNotes")] = [&context, shared]() -> std::unique_ptr<QObject> {
        platform::Platform& platform = context.platform;
        CallNotesSettingsModel::Environment section;
        section.settings = &platform.settings();
        if (const auto folder = appFolder()) {
            // The same path as in makeController, so the settings section and the controller work
            // on one set of files.
            section.store = CallNoteStore::standard(folder->parent_path());
        }
        platform::MicrophoneProbe* microphone = platform.permissions().microphone.get();
        // A missing probe counts as a working sound server; only an explicit noServer answer makes
        // this false.
        section.soundServer = !microphone || microphone->soundInput() != platform::SoundInput::noServer;
        section.captureProtected = context.shield && context.shield->protects();
        section.captureNote = context.shield ? context.shield->settingNote() : QString();
        section.permissions = context.permissionsObject;
        section.openFolder = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
        // The live controller comes first because it drops its open note and pending save before
        // deleting, so nothing writes the note back. The section's own store serves when there is
        // no controller.
        section.deleteAllNotes = [weak = std::weak_ptr<AppShared>(shared), store = section.store] {
            const auto link = weak.lock();
            if (link && link->controller) {
                link->controller->deleteAllNotes();
            } else if (store) {
                store->deleteAll();
            }
        };
        return std::make_unique<CallNotesSettingsModel>(std::move(section));
    };
    // Other areas' tabs go into the panel's tabs through the context.
    CallNotesPanelTabs* tabs = &shared->tabs;
    // These callbacks hold a raw pointer. The tabs stay alive because the settings and feature
    // closures in the same context own shared.
    context.callNotesTabs.setTab = [tabs](const FeatureContext::CallNotesTabs::Tab& tab) {
        tabs->setTab({tab.id, tab.title, tab.symbol, tab.content, tab.properties});
    };
    context.callNotesTabs.removeTab = [tabs](const QString& id) { tabs->removeTab(id); };
    context.callNotesTabs.showNotes = [tabs] { tabs->showNotes(); };
    context.callNotesTabs.visibleTabID = [tabs] { return tabs->visibleTabID(); };
    context.callNotesTabs.observeVisibleTab = [tabs](QObject* receiver, std::function<void()> changed) {
        // Qt ends the connection when receiver is destroyed, so changed does not run after that.
        return QObject::connect(tabs, &CallNotesPanelTabs::visibleTabIDChanged, receiver, std::move(changed));
    };
    // Returns a copy, so a later setTab under the same id does not alter what the caller holds.
    context.callNotesTabs.tab = [tabs](const QString& id) -> std::optional<FeatureContext::CallNotesTabs::Tab> {
        for (const CallNotesPanelTabs::Tab& tab : tabs->tabs()) {
            if (tab.id == id) {
                return FeatureContext::CallNotesTabs::Tab{tab.id, tab.title, tab.symbol, tab.content, tab.properties};
            }
        }
        return std::nullopt;
    };
    // Made when the hub attaches it, once the controller's actions are known.
    context.addFeatureType({QStringLiteral("callNotes"), [] { return CallNotesPreferences::registrationDefaults(); },
                            [&context, shared] {
                                // Hands over a factory, not a finished controller; makeController
                                // runs when the feature calls it.
                                return std::make_unique<DeferredFeature>(
                                    Jar::callNotes, [&context, shared] { return makeController(context, shared); });
                            }});
    context.controllerMade.push_back([shared](NotchController& notch) {
        shared->actions = &notch.actions();
        PaletteExtensionRegistry::of(notch.actions());
    });
}

}  // namespace orbly::calls
