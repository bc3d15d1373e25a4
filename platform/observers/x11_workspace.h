#pragma once

#include "platform/observers/workspace.h"

#include <QByteArray>

#include <xcb/xcb.h>

#include <memory>

namespace orbly::platform {

class X11Connection;

// The workspace of an EWMH window manager, read on a connection of our own: the root
// window's _NET_ACTIVE_WINDOW and _NET_CURRENT_DESKTOP (watched for changes), the
// active window's _NET_WM_STATE (watched too: full screen on and off), and the window
// list from _NET_CLIENT_LIST_STACKING, or the root's mapped children where no window
// manager keeps that list. A window's owner is its _NET_WM_PID; windows without one are
// left out, as are desktop windows. Docks, "above" windows and override-redirect ones
// are on a higher layer than normal windows (layer 1); _NET_WM_WINDOW_OPACITY is the
// alpha. Sizes are in device-independent pixels, the desktop's points.
class X11Workspace final : public Workspace {
    Q_OBJECT
public:
    // An empty name means $DISPLAY.
    explicit X11Workspace(QByteArray displayName = {}, QObject* parent = nullptr);
    ~X11Workspace() override;

    std::expected<void, InputError> start() override;
    void stop() override;
    bool isRunning() const override { return connection_ != nullptr; }
    std::optional<RunningApplication> frontmostApplication() override;
    std::optional<std::vector<WindowInfo>> windowList() override;

private:
    void handleEvent(const xcb_generic_event_t& event);
    xcb_window_t activeWindow();
    void watchActiveWindow();
    std::optional<std::vector<std::uint32_t>> cardinals(xcb_window_t window, const char* property,
                                                        std::uint32_t maxItems = 1);
    QByteArray stringProperty(xcb_window_t window, const char* property);
    std::vector<xcb_window_t> stackedWindows();
    std::optional<WindowInfo> describe(xcb_window_t window, bool overrideRedirect);

    QByteArray displayName_;
    std::unique_ptr<X11Connection> connection_;
    xcb_window_t watched_ = 0;
    AppIdentityResolver resolver_;
    double scale_ = 1;
};

}  // namespace orbly::platform
