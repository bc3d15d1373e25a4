#pragma once

#include "kit/notch/full_screen_detector.h"
#include "platform/input/input_error.h"
#include "platform/observers/app_identity.h"

#include <QObject>

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

namespace orbly::platform {

// The application in front: the owner of the active window.
struct RunningApplication {
    // Absent for windows that do not name their process (Tk, some Java and older X
    // programs).
    std::optional<std::int32_t> pid;
    AppIdentity identity;
    // The active window itself (an X11 window id); absent where the desktop does not say.
    std::optional<std::uint32_t> window = std::nullopt;

    bool operator==(const RunningApplication&) const = default;
};

// One on-screen window. `snapshot.bounds` is in the window list's coordinates: global
// points with the origin at the top-left of the primary display, y down.
struct WindowInfo {
    WindowSnapshot snapshot;
    // The window asked the desktop to show it full screen.
    bool fullScreen = false;

    bool operator==(const WindowInfo&) const = default;
};

// The desktop around the app: which application is in front, the windows on screen, and
// when either changes. Signals come on the main thread.
class Workspace : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starting a running workspace changes nothing.
    virtual std::expected<void, InputError> start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

    // Nothing when no window is active.
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    // The windows on screen, desktop elements left out; nothing when the list cannot be
    // read.
    virtual std::optional<std::vector<WindowInfo>> windowList() = 0;

Q_SIGNALS:
    // Another window (and so possibly another application) became active.
    void didActivateApplication();
    // The current workspace changed, or the front window entered or left full screen
    // (which on other desktops is a move to a space of its own).
    void activeSpaceDidChange();
};

// For tests: the front application and the windows set by hand.
class FakeWorkspace final : public Workspace {
    Q_OBJECT
public:
    using Workspace::Workspace;

    std::expected<void, InputError> start() override {
        running_ = true;
        return {};
    }
    void stop() override { running_ = false; }
    bool isRunning() const override { return running_; }
    std::optional<RunningApplication> frontmostApplication() override { return front; }
    std::optional<std::vector<WindowInfo>> windowList() override {
        ++windowListReads;
        return windows;
    }

    std::optional<RunningApplication> front;
    std::optional<std::vector<WindowInfo>> windows = std::vector<WindowInfo>();
    int windowListReads = 0;

private:
    bool running_ = false;
};

}  // namespace orbly::platform
