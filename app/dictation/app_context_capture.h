#pragma once

#include "app/dictation/dictation_target.h"
#include "kit/dictation/dictation_app_categories.h"
#include "kit/dictation/dictation_context.h"
#include "platform/accessibility/accessibility_client.h"
#include "platform/observers/workspace.h"

#include <QMetaObject>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace orbly {

namespace platform {
class InstalledApps;
class KeyPoster;
}  // namespace platform

// Which app a dictation serves: the app in front, or, while this process is in front, the
// last other app that was; and the run's context built from it. One per app; main thread.
class AppContextCapture : public QObject {
    Q_OBJECT
public:
    struct Services {
        platform::Workspace& workspace;
        platform::AccessibilityClient& accessibility;
        // Whether a process still runs.
        platform::KeyPoster& keys;
        platform::InstalledApps& apps;
        // Accessibility granted, as the permission centre shows it.
        std::function<bool()> accessibilityTrusted;
        std::int32_t ownPid;
    };

    // Each read of a page's elements waits at most this long.
    static constexpr std::chrono::milliseconds readTimeout{50};
    // The focused element and its ancestors read for a page address.
    static constexpr int hostWalkLimit = 24;

    explicit AppContextCapture(Services services, QObject* parent = nullptr);

    // The user's per-app categories, asked for afresh by every context().
    std::function<DictationCategoryOverrides()> overrides = [] { return DictationCategoryOverrides{}; };

    void start();
    // Stops observing and forgets the remembered app.
    void stop();
    bool isStarted() const { return static_cast<bool>(observer_); }
    const std::optional<platform::RunningApplication>& lastOtherApp() const { return lastOtherApp_; }

    std::optional<platform::RunningApplication> targetApplication();
    DictationContext context();
    // The target application with its window, and the context built from it, read once.
    DictationTarget target();
    // The normalised host of the page in front in that process.
    std::optional<QString> browserHost(std::int32_t pid);
    // The element's page address, parsed; none when it has none or it does not parse.
    std::optional<QUrl> urlAttribute(const platform::AccessibleElement& element);

private:
    bool isOwn(const platform::RunningApplication& app) const;
    DictationContext contextOf(const std::optional<platform::RunningApplication>& app);
    void activated();

    Services services_;
    QMetaObject::Connection observer_;
    std::optional<platform::RunningApplication> lastOtherApp_;
};

}  // namespace orbly
