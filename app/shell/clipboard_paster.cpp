#include "app/shell/clipboard_paster.h"

#include "platform/clipboard/paste_method.h"

#include <QPointer>
#include <QTimer>

#include <cmath>

namespace orbly {

namespace {

MainThreadScheduler schedulerOf(const ClipboardPaster::Schedule& schedule) {
    return [schedule](double seconds, std::function<void()> task) {
        schedule(static_cast<int>(std::lround(seconds * 1000)), std::move(task));
    };
}

}  // namespace

ClipboardPaster::ClipboardPaster(platform::Workspace& workspace, platform::KeyPoster& keys,
                                 platform::SystemClipboard& clipboard, std::int32_t ownPid, Schedule schedule,
                                 platform::InstalledApps* apps, QObject* parent)
    : QObject(parent),
      workspace_(workspace),
      keys_(keys),
      ownPid_(ownPid),
      schedule_(schedule ? std::move(schedule)
                         : Schedule([this](int milliseconds, std::function<void()> call) {
                               QTimer::singleShot(milliseconds, this, std::move(call));
                           })),
      apps_(apps),
      paster_({keys, clipboard, schedulerOf(schedule_)}) {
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
    const std::optional<platform::RunningApplication> app = front && isOther(*front) ? front : lastOtherApp_;
    if (!app || (app->pid && !keys_.isRunning(*app->pid))) {
        return;
    }
    // The window the user typed in is what counts, whether or not it names its process.
    const std::optional<platform::PasteTarget> target = platform::pasteTargetOf(*app, apps_);
    if (!target || !keys_.windowExists(target->window)) {
        return;
    }
    schedule_(kSettleDelay, [this, target = *target] { paster_.pasteClipboard(target, [](auto) {}); });
}

}  // namespace orbly
