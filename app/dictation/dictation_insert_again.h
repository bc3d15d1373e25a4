#pragma once

#include "kit/foundation/main_thread.h"
#include "platform/clipboard/window_paster.h"
#include "platform/observers/workspace.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace orbly {

namespace platform {
class InstalledApps;
class KeyPoster;
class SystemClipboard;
}  // namespace platform

// Pastes an earlier dictation into the window the user last worked in (through the
// app's one paste path): the window gets the keyboard back, the text goes on the clipboard
// with the transient and concealed markers, the program's paste chord follows, and the
// user's clipboard comes back unless something else was copied meanwhile. A window that is
// gone or refuses the keyboard gets nothing: a beep. Main thread; the waits run on the
// scheduler and never block.
class DictationInsertAgain : public QObject {
    Q_OBJECT
public:
    struct Environment {
        platform::Workspace& workspace;
        platform::KeyPoster& keys;
        platform::SystemClipboard& clipboard;
        // Whether the app is a terminal, which pastes its own way.
        platform::InstalledApps& apps;
        std::int32_t ownPid = 0;
        std::function<bool()> accessibilityGranted = {};
        std::function<void()> requestAccessibility = {};
        std::function<void()> beep = {};
        MainThreadScheduler scheduler = {};
    };

    explicit DictationInsertAgain(Environment environment, QObject* parent = nullptr);
    ~DictationInsertAgain() override;

    // From the first call on, the last other app that became active is remembered.
    void startTrackingOtherApps();
    bool isTracking() const { return tracking_; }
    const std::optional<platform::RunningApplication>& lastOtherApp() const { return lastOtherApp_; }

    void insertAgain(const QString& text);

private:
    void remember(const std::optional<platform::RunningApplication>& app);

    Environment env_;
    platform::WindowPaster paster_;
    bool tracking_ = false;
    std::optional<platform::RunningApplication> lastOtherApp_;
    std::shared_ptr<bool> alive_;
};

}  // namespace orbly
