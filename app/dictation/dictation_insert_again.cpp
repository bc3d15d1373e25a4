/*
 * Remembers the last active window of another program and pastes a given text into it. Tracking
 * feeds remember() from the workspace; insertAgain() checks the permission, then the remembered
 * program, and hands the text to the paster. The outcome may come after this object is gone, so
 * the callback shares a flag that the destructor clears.
 */
#include "app/dictation/dictation_insert_again.h"

#include "platform/clipboard/key_poster.h"
#include "platform/clipboard/paste_method.h"
#include "platform/clipboard/system_clipboard.h"
#include "platform/observers/app_identity.h"

namespace orbly {

DictationInsertAgain::DictationInsertAgain(Environment environment, QObject* parent)
    : QObject(parent),
      env_(std::move(environment)),
      paster_({env_.keys, env_.clipboard, env_.scheduler}),
      alive_(std::make_shared<bool>(true)) {}

DictationInsertAgain::~DictationInsertAgain() {
    *alive_ = false;
}

void DictationInsertAgain::remember(const std::optional<platform::RunningApplication>& app) {
    // A window that names no process (Tk) is another program's: this app's all name it.
    if (app && app->window && (!app->pid || *app->pid != env_.ownPid)) {
        // An activation that fails the test leaves the old value, so coming to this app's own
        // window keeps the previous target.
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
    // An unset check counts as granted; a denied one asks for the permission and drops the text
    // without a beep.
    if (env_.accessibilityGranted && !env_.accessibilityGranted()) {
        if (env_.requestAccessibility) {
            env_.requestAccessibility();
        }
        return;
    }
    const auto beep = [this] {
        if (env_.beep) {
            env_.beep();
        }
    };
    const std::optional<platform::PasteTarget> target =
        lastOtherApp_ && (!lastOtherApp_->pid || env_.keys.isRunning(*lastOtherApp_->pid))
            ? platform::pasteTargetOf(*lastOtherApp_, &env_.apps)
            : std::nullopt;
    if (!target) {
        beep();
        return;
    }
    paster_.pasteText(*target, {text, true, true}, [alive = alive_, beep](platform::WindowPaster::Outcome outcome) {
        // The beep captures this, so the flag has to be read first.
        if (*alive && (outcome == platform::WindowPaster::Outcome::notFocused ||
                       outcome == platform::WindowPaster::Outcome::unavailable)) {
            beep();
        }
    });
}

}  // namespace orbly
