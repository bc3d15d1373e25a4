#pragma once

#include <QByteArray>
#include <QObject>

#include <xcb/xcb.h>

#include <memory>
#include <string>

namespace orbly::platform {

class X11Connection;

// Follows who owns one X selection, such as a screen's compositing manager
// ("_NET_WM_CM_S<screen>") or its tray ("_NET_SYSTEM_TRAY_S<screen>"): XFIXES tells of
// every new owner and of an owner going away, on a connection of our own. "%1" in the
// name is replaced by the connection's screen number.
class X11SelectionOwner : public QObject {
    Q_OBJECT
public:
    // An empty display name means $DISPLAY.
    explicit X11SelectionOwner(std::string selection, QByteArray displayName = {}, QObject* parent = nullptr);
    ~X11SelectionOwner() override;

    // Opens the connection; false when there is no X display or no XFIXES there, in
    // which case the selection counts as unowned.
    bool start();
    bool isRunning() const { return connection_ != nullptr; }
    bool owned() const { return owned_; }

Q_SIGNALS:
    void ownedChanged(bool owned);

private:
    void handleEvent(const xcb_generic_event_t& event);
    void update(bool owned);

    std::string selection_;
    QByteArray displayName_;
    std::unique_ptr<X11Connection> connection_;
    xcb_window_t window_ = 0;
    std::uint8_t xfixesFirstEvent_ = 0;
    bool owned_ = false;
};

}  // namespace orbly::platform
