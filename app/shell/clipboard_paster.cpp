#include "app/shell/clipboard_paster.h"

#include <QPointer>
#include <QTimer>

namespace orbly {

ClipboardPaster::ClipboardPaster(platform::Workspace& workspace, platform::KeyPoster& keys, std::int32_t ownPid,
                                 Schedule schedule, QObject* parent)
    : QObject(parent), workspace_(workspace), keys_(keys), ownPid_(ownPid), schedule_(std::move(schedule)) {
    if (!schedule_) {
        schedule_ = [this](int milliseconds, std::function<void()> call) {
            QTimer::singleShot(milliseconds, this, std::move(call));
        };
    }
    noteFrontmost();
    connect(&workspace_, &platform::Workspace::didActivateApplication, this, &ClipboardPaster::noteFrontmost);
}

bool ClipboardPaster::isOther(const platform::RunningApplication& app) const {
    if (app.pid) {
        return *app.pid != ownPid_;
    }
    // A window that names no process (Tk, some Java and older X programs) is another
    // app's: this app's windows all name it.
    return app.window.has_value();
}

void ClipboardPaster::noteFrontmost() {
    std::optional<platform::RunningApplication> front = workspace_.frontmostApplication();
    // Activating this app itself (clicking into the panel) never replaces the memory.
    if (front && isOther(*front)) {
        lastOtherApp_ = std::move(front);
    }
}

void ClipboardPaster::paste() {
    if (!keys_.canPost()) {
        return;
    }
    const std::optional<platform::RunningApplication> front = workspace_.frontmostApplication();
    const std::optional<platform::RunningApplication> target = front && isOther(*front) ? front : lastOtherApp_;
    if (!target) {
        return;
    }
    platform::KeyPoster* keys = &keys_;
    const auto post = [keys] { postCommandV(*keys); };
    // The keys go to whatever holds the keyboard: the window the user typed in is what
    // counts, whether or not it names its process.
    if (const std::optional<std::uint32_t> window = target->window) {
        if (!keys_.windowExists(*window)) {
            return;
        }
        if (front && front->window == window) {
            schedule_(kInFrontDelay, post);
            return;
        }
        // X11 reports no completion of an activation: the key follows the request.
        schedule_(keys_.activateWindow(*window) ? kActivatedDelay : kInFrontDelay, post);
        return;
    }
    // A desktop that names only processes.
    if (!target->pid || !keys_.isRunning(*target->pid)) {
        return;
    }
    const std::int32_t pid = *target->pid;
    if (front && front->pid == pid) {
        schedule_(kInFrontDelay, post);
        return;
    }
    schedule_(keys_.activate(pid) ? kActivatedDelay : kInFrontDelay, post);
}

void ClipboardPaster::postCommandV(platform::KeyPoster& keys) {
    keys.postControlV();
}

}  // namespace orbly
