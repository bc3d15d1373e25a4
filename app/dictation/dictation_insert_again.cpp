#include "app/dictation/dictation_insert_again.h"

#include "platform/clipboard/key_poster.h"
#include "platform/clipboard/system_clipboard.h"
#include "platform/observers/app_identity.h"

namespace orbly {

DictationInsertAgain::DictationInsertAgain(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)), alive_(std::make_shared<bool>(true)) {}

DictationInsertAgain::~DictationInsertAgain() {
    *alive_ = false;
}

void DictationInsertAgain::remember(const std::optional<platform::RunningApplication>& app) {
    if (app && app->pid && *app->pid != env_.ownPid) {
        lastOtherApp_ = app;
    }
}

void DictationInsertAgain::startTrackingOtherApps() {
    if (tracking_) {
        return;
    }
    tracking_ = true;
    remember(env_.workspace.frontmostApplication());
    connect(&env_.workspace, &platform::Workspace::didActivateApplication, this,
            [this] { remember(env_.workspace.frontmostApplication()); });
}

void DictationInsertAgain::insertAgain(const QString& text) {
    if (env_.accessibilityGranted && !env_.accessibilityGranted()) {
        if (env_.requestAccessibility) {
            env_.requestAccessibility();
        }
        return;
    }
    if (!lastOtherApp_ || !env_.keys.isRunning(*lastOtherApp_->pid)) {
        if (env_.beep) {
            env_.beep();
        }
        return;
    }
    const platform::RunningApplication target = *lastOtherApp_;
    env_.keys.activate(*target.pid);
    env_.scheduler(activationDelay, [this, alive = alive_, text, target] {
        if (*alive) {
            pasteText(text, target);
        }
    });
}

bool DictationInsertAgain::isTerminal(const platform::RunningApplication& app) const {
    if (app.identity.bundleID.isEmpty()) {
        return false;
    }
    const std::optional<platform::InstalledApp> installed = env_.apps.find(app.identity.bundleID);
    return installed && installed->terminalEmulator;
}

void DictationInsertAgain::pasteText(const QString& text, const platform::RunningApplication& target) {
    platform::SystemClipboard& clipboard = env_.clipboard;
    // None when the clipboard held more than a snapshot keeps: then it is not put back.
    const std::optional<platform::ClipboardSnapshot> saved = clipboard.snapshot();
    clipboard.writeText(text, true, true);
    const std::int64_t ours = clipboard.changeCount();
    env_.keys.postPaste(isTerminal(target));
    env_.scheduler(restoreDelay, [this, alive = alive_, saved, ours] {
        if (!*alive || env_.clipboard.changeCount() != ours) {
            // Something else was copied meanwhile: it stays.
            return;
        }
        if (!saved) {
            return;
        }
        if (saved->formats.isEmpty()) {
            env_.clipboard.clear();
        } else {
            env_.clipboard.restore(*saved);
        }
    });
}

}  // namespace orbly
