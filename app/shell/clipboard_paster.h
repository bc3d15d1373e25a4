#pragma once

#include "platform/clipboard/key_poster.h"
#include "platform/clipboard/system_clipboard.h"
#include "platform/clipboard/window_paster.h"
#include "platform/observers/workspace.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>

namespace orbly {

namespace platform {
class InstalledApps;
}

// Delivers what is on the clipboard into the window the user was working in, through the
// app's one paste path: finds it, gives it the keyboard back when the app's own panel took
// it, reads back that it has it and sends it the paste chord that program takes. A window
// that is gone or refuses the keyboard gets nothing. Without the right to synthesise keys
// it does nothing, silently. Main thread only.
class ClipboardPaster : public QObject {
    Q_OBJECT
public:
    // Runs a call after a delay in milliseconds (a single-shot timer by default).
    using Schedule = std::function<void(int milliseconds, std::function<void()> call)>;

    // `apps` tells terminals by their desktop entries (else by their window class alone).
    ClipboardPaster(platform::Workspace& workspace, platform::KeyPoster& keys, platform::SystemClipboard& clipboard,
                    std::int32_t ownPid, Schedule schedule = {}, platform::InstalledApps* apps = nullptr,
                    QObject* parent = nullptr);

    // Whether keys can be synthesised.
    bool isTrusted() const { return keys_.canPost(); }
    // Fire and forget, after the caller put the item on the clipboard.
    void paste();

    // The application most recently active that is not this process, with the window
    // that was active.
    const std::optional<platform::RunningApplication>& lastOtherApp() const { return lastOtherApp_; }

    // The click that chose the item ends before the keys go.
    static constexpr int kSettleDelay = 80;

private:
    bool isOther(const platform::RunningApplication& app) const;
    void noteFrontmost();

    platform::Workspace& workspace_;
    platform::KeyPoster& keys_;
    std::int32_t ownPid_;
    Schedule schedule_;
    platform::InstalledApps* apps_;
    platform::WindowPaster paster_;
    std::optional<platform::RunningApplication> lastOtherApp_;
};

}  // namespace orbly
