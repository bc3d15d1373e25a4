#pragma once

#include "platform/input/input_error.h"

#include <QByteArray>
#include <QString>

#include <xcb/xcb.h>

#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

class QSocketNotifier;
class QObject;

namespace orbly::platform {

// Frees what xcb allocates (replies, events, errors).
struct FreeDeleter {
    void operator()(void* pointer) const;
};
template <typename T>
using XcbPointer = std::unique_ptr<T, FreeDeleter>;

// One connection of our own to the X server, apart from the toolkit's. Events are read on
// the main thread when the socket turns readable: no thread, no timer, nothing while idle.
class X11Connection {
public:
    // An empty name means $DISPLAY.
    static std::expected<std::unique_ptr<X11Connection>, InputError> open(const QByteArray& displayName);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    xcb_connection_t* get() const { return connection_; }
    xcb_screen_t* screen() const { return screen_; }
    xcb_window_t root() const { return screen_->root; }
    // The name the connection was opened with, for a second connection to the same server.
    const QByteArray& displayName() const { return displayName_; }
    bool hasError() const;

    // Interned on first use and cached.
    xcb_atom_t atom(const std::string& name);
    // Names of atoms, asked for in one batch; unknown atoms give empty names.
    std::vector<QString> atomNames(std::span<const xcb_atom_t> atoms);

    // The first event code of a present extension; nothing when it is absent.
    std::optional<std::uint8_t> extensionFirstEvent(xcb_extension_t* extension) const;

    // Called on the main thread for every event and for the errors of unchecked requests
    // (response type 0). Starts watching the socket. The handler may destroy the
    // connection.
    void setEventHandler(std::function<void(const xcb_generic_event_t&)> handler);
    // Handles events that a round trip pulled off the socket into xcb's queue, where the
    // socket watch cannot see them. Queued: never runs inside the caller.
    void dispatchSoon();

    // A server round trip: everything sent before it has been processed when it returns.
    void sync();

private:
    X11Connection(xcb_connection_t* connection, xcb_screen_t* screen, QByteArray displayName);
    void dispatch();

    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    QByteArray displayName_;
    std::unordered_map<std::string, xcb_atom_t> atoms_;
    std::unordered_map<xcb_atom_t, QString> names_;
    std::function<void(const xcb_generic_event_t&)> handler_;
    std::unique_ptr<QSocketNotifier> notifier_;
    // Expires with the connection, so that a handler may end it.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace orbly::platform
