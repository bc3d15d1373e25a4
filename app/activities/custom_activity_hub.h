#pragma once

#include "kit/activities/custom_activity.h"
#include "kit/activities/custom_activity_command.h"
#include "kit/activities/custom_activity_store.h"
#include "kit/foundation/app_paths.h"
#include "kit/foundation/clock.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace orbly {

class ActivitySocketListener;

// The app's side of the scripts-and-builds channel: serves the activity socket, keeps the
// reported activities, watches the processes that own them, expires stale ones and tells
// its owner which activity the ears should show and which one has just ended. Main thread
// only.
class CustomActivityHub : public QObject {
    Q_OBJECT
public:
    static constexpr double staleAfter = 1800;
    // The zsh hook reports commands that run this long or longer.
    static constexpr std::int64_t hookThresholdSeconds = 10;
    // The expiry check runs this long after the earliest expiry, never sooner than the
    // shortest delay.
    static constexpr double expiryMargin = 0.5;
    static constexpr double shortestExpiryDelay = 1.0;

    // Wall time and the listener's deadlines come from `clock` (the system clock when
    // null); the socket and tool paths from `paths`.
    explicit CustomActivityHub(std::shared_ptr<const Clock> clock = nullptr,
                               PathEnvironment paths = PathEnvironment::system(), QObject* parent = nullptr);
    ~CustomActivityHub() override;

    // Set by the owner before start.
    std::function<void(const std::optional<CustomActivity>&)> onCurrent = [](const std::optional<CustomActivity>&) {};
    std::function<void(const CustomActivity&)> onEnded = [](const CustomActivity&) {};

    bool isRunning() const { return running_; }
    // Why the last start failed; cleared by one that works.
    const std::optional<QString>& lastError() const { return lastError_; }

    // Opens the socket and serves it; nothing while running. A failure goes to lastError.
    void start();
    // Closes the socket (its file goes) and drops every activity, watch and timer;
    // publishes none. Nothing while stopped.
    void stop();
    // Runs one parsed request and answers its reply line (without newline).
    QString handle(const CustomActivityCommand& command);

    // Makes sure the tool file holds this version's script, and removes the temporaries
    // of installs cut short; its path, or nothing when anything fails.
    static std::optional<std::filesystem::path> installTool(const PathEnvironment& paths = PathEnvironment::system());
    // Installs the tool and answers the lines for ~/.zshrc: the PATH export, and with
    // includeHook an empty line and the hook; nothing when the tool cannot be installed.
    static std::optional<QString> shellSetup(bool includeHook, const PathEnvironment& paths = PathEnvironment::system());

    // True when kill(pid, 0) finds the process, also one of another user.
    static bool isProcessAlive(std::int32_t pid);

    // For tests.
    const CustomActivityStore& store() const { return store_; }
    std::set<std::int32_t> watchedOwners() const;
    const QTimer& expiryTimer() const { return expiryTimer_; }
    // What the expiry timer does when it fires.
    void fireExpiry() { sweepExpired(); }

private:
    struct ExitSource;

    double now() const;
    void publishCurrent();
    void watchOwners();
    void ownerExited(std::int32_t pid);
    void scheduleExpiry();
    void sweepExpired();

    std::shared_ptr<const Clock> clock_;
    PathEnvironment paths_;
    bool running_ = false;
    std::optional<QString> lastError_;
    std::unique_ptr<ActivitySocketListener> listener_;
    CustomActivityStore store_{staleAfter};
    std::map<std::int32_t, std::unique_ptr<ExitSource>> exitSources_;
    QTimer expiryTimer_;
    // Nothing was published yet while false; then lastCurrent_ is what was.
    bool published_ = false;
    std::optional<CustomActivity> lastCurrent_;
};

}  // namespace orbly
