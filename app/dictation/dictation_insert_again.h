#pragma once

#include "kit/foundation/main_thread.h"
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

// Pastes an earlier dictation into the app the user last worked in: the app is activated,
// the text goes on the clipboard with the transient and concealed markers, the paste chord
// follows, and the user's clipboard comes back unless something else was copied meanwhile.
// Main thread; the waits run on the scheduler and never block.
class DictationInsertAgain : public QObject {
    Q_OBJECT
public:
    static constexpr double activationDelay = 0.25;
    static constexpr double restoreDelay = 0.6;

    struct Environment {
        platform::Workspace& workspace;
        platform::KeyPoster& keys;
        platform::SystemClipboard& clipboard;
        // Whether the app is a terminal (pasted with Ctrl+Shift+V).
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
    void pasteText(const QString& text, const platform::RunningApplication& target);
    bool isTerminal(const platform::RunningApplication& app) const;

    Environment env_;
    bool tracking_ = false;
    std::optional<platform::RunningApplication> lastOtherApp_;
    std::shared_ptr<bool> alive_;
};

}  // namespace orbly
