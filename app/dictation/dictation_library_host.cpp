/*
 * Builds the library, Insert Again, the windows and their models on first request and wires them
 * together. Asking for the windows makes the library at once, while each model waits until the
 * windows call its factory, and Insert Again until tracking starts or a text is inserted. These
 * closures hold a plain pointer to the host, so it must stay in place and outlive the windows and
 * models, which its destructor takes down first.
 */
#include "app/dictation/dictation_library_host.h"

#include "app/dictation/dictation_history_view_model.h"
#include "app/dictation/dictation_insert_again.h"
#include "app/dictation/dictation_library.h"
#include "app/dictation/dictation_library_windows.h"
#include "app/dictation/dictation_permission_link.h"
#include "app/dictation/dictionary_editor_model.h"
#include "kit/foundation/app_paths.h"
#include "platform/platform.h"

#include <QDir>

#include <unistd.h>

namespace orbly {

namespace {

// Gives the folder above the app's own, the level that dataHome also names; without an app folder
// it falls back to .local/share in the home directory.
std::filesystem::path standardDataHome() {
    if (const auto folder = appFolder()) {
        return folder->parent_path();
    }
    return std::filesystem::path(QDir::homePath().toStdString()) / ".local" / "share";
}

}  // namespace

DictationLibraryHost::DictationLibraryHost(Environment environment) : env_(std::move(environment)) {}

DictationLibraryHost::~DictationLibraryHost() {
    // The windows go before the models their views read, the models before the library.
    windows_.reset();
    // Insert Again and then the library follow by reverse member order, so the library goes after
    // everything that refers to it.
    historyModel_.reset();
    dictionaryModel_.reset();
}

DictationLibrary& DictationLibraryHost::library() {
    if (!library_) {
        platform::Platform& platform = env_.platform;
        // The shared pointer has an empty deleter: the clock is only borrowed and must outlive the
        // library.
        DictationLibrary::Environment environment{
            platform.settings(), DictationLibraryFiles::standard(env_.dataHome.value_or(standardDataHome())),
            std::shared_ptr<const Clock>(&env_.clock, [](const Clock*) {}), mainThreadTimerScheduler()};
        environment.systemEvents = &platform.systemEvents();
        environment.clockChanges = &platform.clockChanges();
        library_ = std::make_unique<DictationLibrary>(std::move(environment));
        // Passes on a handler that was set before the library existed.
        library_->insertHandler = insertHandler_;
    }
    return *library_;
}

void DictationLibraryHost::setInsertHandler(std::function<void(const QString&)> handler) {
    // Kept even when the library exists; without one, library() picks it up later, so setting a
    // handler never creates the library.
    insertHandler_ = std::move(handler);
    if (library_) {
        library_->insertHandler = insertHandler_;
    }
}

DictationInsertAgain& DictationLibraryHost::insertAgain() {
    if (!insertAgain_) {
        platform::Platform& platform = env_.platform;
        // Shared because both closures below hold it; it lives as long as either of them.
        auto permissions = std::make_shared<DictationPermissions>(
            dictationPermissionsOf(env_.permissions, mainThreadTimerScheduler()));
        DictationInsertAgain::Environment environment{platform.workspace(), platform.keyPoster(),
                                                      platform.clipboard(), platform.installedApps()};
        environment.ownPid = static_cast<std::int32_t>(::getpid());
        environment.accessibilityGranted = [permissions] {
            return permissions->status(SystemPermission::accessibility) == DictationPermissionState::granted;
        };
        environment.requestAccessibility = [permissions] {
            // The answer is ignored here, since accessibilityGranted asks for the status anew on
            // each call.
            permissions->request(SystemPermission::accessibility, [] {});
        };
        environment.beep = env_.beep;
        environment.scheduler = mainThreadTimerScheduler();
        insertAgain_ = std::make_unique<DictationInsertAgain>(std::move(environment));
    }
    return *insertAgain_;
}

DictationLibraryWindows& DictationLibraryHost::makeWindows() {
    if (!windows_) {
        // Calling library() here means that showing either window reads the dictation files if
        // nothing has done so before.
        DictationLibraryWindows::Environment environment{env_.platform.settings(), env_.engine, env_.shield,
                                                         library()};
        environment.startTrackingOtherApps = [this] { insertAgain().startTrackingOtherApps(); };
        // Creates the model on the first call and returns the same one afterwards. The host keeps
        // ownership and hands out a bare pointer.
        environment.historyModel = [this]() -> QObject* {
            if (!historyModel_) {
                DictationHistoryViewModel::Environment model{library(), env_.platform.settings(),
                                                             env_.platform.clipboard(),
                                                             std::shared_ptr<const Clock>(&env_.clock, [](const Clock*) {}),
                                                             [this](const QString& text) { insertAgain().insertAgain(text); }};
                historyModel_ = std::make_unique<DictationHistoryViewModel>(std::move(model));
            }
            return historyModel_.get();
        };
        environment.dictionaryModel = [this]() -> QObject* {
            if (!dictionaryModel_) {
                dictionaryModel_ = std::make_unique<DictionaryEditorModel>(DictionaryEditorModel::Environment{
                    library(), env_.clock, chooseDictionaryImportFile, chooseDictionaryExportFile});
            }
            return dictionaryModel_.get();
        };
        windows_ = std::make_unique<DictationLibraryWindows>(std::move(environment));
    }
    return *windows_;
}

void DictationLibraryHost::showHistoryWindow(std::optional<Uuid> correct) {
    makeWindows().showHistoryWindow(std::move(correct));
}

void DictationLibraryHost::showDictionaryWindow() {
    makeWindows().showDictionaryWindow();
}

}  // namespace orbly
