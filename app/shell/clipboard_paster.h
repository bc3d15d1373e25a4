#pragma once

#include "platform/clipboard/key_poster.h"
#include "platform/observers/workspace.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>

namespace orbly {

// Delivers what is on the clipboard into the application the user was working in: finds
// it, brings it back to the front when the app's own panel took the focus, and sends it
// Control+V (Command on the desktops the app's texts come from). Without the right to
// synthesise keys it does nothing, silently. Main thread only.
class ClipboardPaster : public QObject {
    Q_OBJECT
public:
    // Runs a call after a delay in milliseconds (a single-shot timer by default).
    using Schedule = std::function<void(int milliseconds, std::function<void()> call)>;

    ClipboardPaster(platform::Workspace& workspace, platform::KeyPoster& keys, std::int32_t ownPid,
                    Schedule schedule = {}, QObject* parent = nullptr);

    // Whether keys can be synthesised.
    bool isTrusted() const { return keys_.canPost(); }
    // Fire and forget, after the caller put the item on the clipboard.
    void paste();
    // One Control+V at once.
    static void postCommandV(platform::KeyPoster& keys);

    // The application most recently active that is not this process, with the window
    // that was active.
    const std::optional<platform::RunningApplication>& lastOtherApp() const { return lastOtherApp_; }

    static constexpr int kInFrontDelay = 80;
    static constexpr int kActivatedDelay = 150;

private:
    bool isOther(const platform::RunningApplication& app) const;
    void noteFrontmost();

    platform::Workspace& workspace_;
    platform::KeyPoster& keys_;
    std::int32_t ownPid_;
    Schedule schedule_;
    std::optional<platform::RunningApplication> lastOtherApp_;
};

}  // namespace orbly
