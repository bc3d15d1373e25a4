/*
 * Pastes into the application the user was working in. It remembers the last front application
 * that is not this one, and on paste picks a target, brings it forward if needed and sends the
 * paste key after a short delay.
 */
#include "app/clipboard/clipboard_paster.h"

#include <QPointer>
#include <QTimer>

namespace orbly {

ClipboardPaster::ClipboardPaster(platform::Workspace& workspace, platform::KeyPoster& keys, std::int32_t ownPid,
                                 Schedule schedule, QObject* parent)
    : QObject(parent), workspace_(workspace), keys_(keys), ownPid_(ownPid), schedule_(std::move(schedule)) {
    if (!schedule_) {
        // The timer has this object as its context, so destroying the paster drops a key press
        // still waiting.
        schedule_ = [this](int milliseconds, std::function<void()> call) {
            QTimer::singleShot(milliseconds, this, std::move(call));
        };
    }
    // Records the application in front right now, since the signal below reports only later
    // changes.
    noteFrontmost();
    connect(&workspace_, &platform::Workspace::didActivateApplication, this, &ClipboardPaster::noteFrontmost);
}

// An application without a process id is skipped too, as it could be neither activated nor checked
// later.
void ClipboardPaster::noteFrontmost() {
    std::optional<platform::RunningApplication> front = workspace_.frontmostApplication();
    // Activating this app itself (clicking into the panel) never replaces the memory.
    if (front && front->pid && *front->pid != ownPid_) {
        lastOtherApp_ = std::move(front);
    }
}

void ClipboardPaster::paste() {
    if (!keys_.canPost()) {
        return;
    }
    const std::optional<platform::RunningApplication> front = workspace_.frontmostApplication();
    // Another application in front is the target itself; the remembered one serves only when this
    // app, or nothing usable, is in front.
    const bool otherInFront = front && front->pid && *front->pid != ownPid_;
    const std::optional<platform::RunningApplication> target = otherInFront ? front : lastOtherApp_;
    // The remembered application may have quit since it was noted, in which case no key is sent.
    if (!target || !target->pid || !keys_.isRunning(*target->pid)) {
        return;
    }
    const std::int32_t pid = *target->pid;
    // The callback holds the key poster and not this object, so a schedule passed in from outside
    // may run it after the paster is gone, as long as the poster still exists.
    platform::KeyPoster* keys = &keys_;
    const auto post = [keys] { postCommandV(*keys); };
    // A target already in front needs no activation, only the delay before the key.
    if (front && front->pid == pid) {
        schedule_(kInFrontDelay, post);
        return;
    }
    // X11 reports no completion of an activation: the key follows the request.
    schedule_(keys_.activate(pid) ? kActivatedDelay : kInFrontDelay, post);
}

// Sends Control+V, the paste key on this platform, despite the method's name.
void ClipboardPaster::postCommandV(platform::KeyPoster& keys) {
    keys.postControlV();
}

}  // namespace orbly
