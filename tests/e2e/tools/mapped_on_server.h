#pragma once

// A tool's "ready" must mean that the X server has mapped its window: a first paint comes
// after the map request was written, not after the server carried it out, and a busy
// server may take a test's press (another client) first, which then lands beneath.

#include <QGuiApplication>
#include <QObject>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>

namespace orbly::e2e {

// A reply on the window's own connection comes after every request sent before it, its
// map request included.
inline bool mappedOnServer(const QWindow* window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || window == nullptr) {
        return true;
    }
    xcb_connection_t* c = x11->connection();
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        c, xcb_get_window_attributes(c, static_cast<xcb_window_t>(window->winId())), nullptr);
    const bool viewable = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

// Runs `then` once, as soon as `window` is mapped on the server (asked every 20 ms).
inline void whenMappedOnServer(QWindow* window, std::function<void()> then) {
    if (mappedOnServer(window)) {
        then();
        return;
    }
    auto* poll = new QTimer(window);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, window, [window, poll, then = std::move(then)] {
        if (mappedOnServer(window)) {
            poll->deleteLater();
            poll->stop();
            then();
        }
    });
    poll->start();
}

}  // namespace orbly::e2e
